# Read by ctest before it runs the tests: one test for each suite of the test
# program, which then runs that suite's tests in one process. Starting Qt,
# and the sanitizers in their build, takes longer than most single tests.
# TEST_PROGRAM is the program's path.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${TEST_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  # A test of that name fails and says why, rather than no test at all.
  add_test(lumetra_tests.listing "${CMAKE_COMMAND}" -E false)
  message(WARNING "${TEST_PROGRAM} --gtest_list_tests failed (${status}): ${errors}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line ends with its dot, or has a comment of its type after it.
  if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${TEST_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endforeach()
