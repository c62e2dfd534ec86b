#pragma once
// Code loaded when it is first needed: a shared module beside the
// executable, so that the libraries only it uses (the network's TLS, proxy
// and Kerberos stack; speech) cost a start nothing. A module is looked up in
// the running executable's own folder only: never on a search path, in the
// working folder or where the environment points. Once loaded it stays.

#include <QString>
#include <memory>

namespace ProgramModule {
// The running executable's folder, from /proc/self/exe; empty when it
// cannot be read.
QString ExecutableFolder();
// The function `entry` of the module `file` in `folder` (an absolute path),
// loaded at the first call; null with the reason in *why when the module or
// its function is missing or cannot be loaded.
void* Entry(const QString& folder, const char* file, const char* entry, QString* why);
// What the module's entry, a function Made* (), makes (the caller owns it);
// null with the reason in *why when the module cannot give one.
template <typename Made>
std::unique_ptr<Made> Make(const QString& folder, const char* file, const char* entry,
                           QString* why) {
  const auto make = reinterpret_cast<Made* (*)()>(Entry(folder, file, entry, why));
  return std::unique_ptr<Made>(make ? make() : nullptr);
}
}  // namespace ProgramModule
