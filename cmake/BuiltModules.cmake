# cmake -DOUTPUT=<header> -DMODULES=<file>,<file>... -P BuiltModules.cmake
# Records each module's size and SHA-256 into a header the program is built
# with, so that it loads only these very files. Run after the modules link;
# the header is written only when it changes.
string(REPLACE "," ";" modules "${MODULES}")
set(content "// Generated at build time from the modules as built; do not edit.\n")
string(APPEND content "#pragma once\n\n#include \"platform/ProgramModule.h\"\n\nnamespace BuiltModules {\n")
foreach(module ${modules})
  get_filename_component(file ${module} NAME)
  # lumetra_network.so: kNetwork
  string(REGEX REPLACE "^lumetra_|\\.so$" "" name ${file})
  string(SUBSTRING ${name} 0 1 first)
  string(SUBSTRING ${name} 1 -1 rest)
  string(TOUPPER ${first} first)
  file(SIZE ${module} size)
  file(SHA256 ${module} sha256)
  string(APPEND content "inline constexpr ProgramModule::Built k${first}${rest}{\"${file}\", ${size},\n"
                        "                                                 \"${sha256}\"};\n")
endforeach()
string(APPEND content "}  // namespace BuiltModules\n")
file(WRITE ${OUTPUT}.new "${content}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
