// Every parameterised test prints its parameter readably: gtest shows it in
// failure reports and ctest puts it into each test's name.
#include <gtest/gtest.h>

namespace {

TEST(ParameterNamesTest, NoParameterPrintsAsRawBytes) {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& test = *suite.GetTestInfo(t);
      if (!test.value_param()) continue;
      EXPECT_EQ(std::string(test.value_param()).find("-byte object <"), std::string::npos)
          << suite.name() << "." << test.name() << ": " << test.value_param();
    }
  }
}

}  // namespace
