/*
 * Checks how service addresses are built from a base and which addresses pass as https ones. The
 * base is a process-wide setting that the last test replaces and then puts back.
 */
#include <gtest/gtest.h>

#include "foundation/ServiceUrl.h"

namespace {

// Only the scheme is forced: http on port 8443 becomes https on the same port. Slashes at the end
// of the base are dropped, so /base// and /products/manual.php join with a single slash.
TEST(ServiceUrlTest, PathsGoUnderTheBaseAlwaysOverHttps) {
  const struct {
    const char* base;
    const char* expected;
  } rows[] = {
      {"https://service.example", "https://service.example/products/manual.php"},
      {"http://service.example", "https://service.example/products/manual.php"},
      {"http://service.example:8443/", "https://service.example:8443/products/manual.php"},
      {"https://service.example/base//", "https://service.example/base/products/manual.php"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ServiceUrl::Under(row.base, "/products/manual.php").toString(), row.expected)
        << row.base;
}

TEST(ServiceUrlTest, OnlyAWholeHttpsAddressWithAHostIsOne) {
  const struct {
    const char* address;
    bool https;
  } rows[] = {
      {"https://service.example/download/1.zip", true},
      {"HTTPS://service.example", true},
      {"http://service.example/download/1.zip", false},
      {"file:///etc/passwd", false},
      {"https:///no-host", false},
      {"https:service.example", false},
      {"service.example/download", false},
      {"https://service example/", false},
      {"", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ServiceUrl::IsHttpsAddress(row.address), row.https) << row.address;
}

TEST(ServiceUrlTest, WithoutABaseThereIsNoServiceAndNoAddressOnIt) {
  // Kept so that the setting can be restored at the end.
  const QString base = ServiceUrl::Base();
  ServiceUrl::SetBase(QString());
  EXPECT_FALSE(ServiceUrl::HasService());
  EXPECT_TRUE(ServiceUrl::MakerServiceURL("/products/lumetra/manual.php").isEmpty());
  EXPECT_TRUE(ServiceUrl::MakerServiceQuery("/postback/versioncheck.php", {{"a", "b"}}).isEmpty());
  ServiceUrl::SetBase("https://service.example:8443/base");
  EXPECT_TRUE(ServiceUrl::HasService());
  // The base keeps its port and path, and the space in the value is written as %20, not as a plus
  // sign.
  EXPECT_EQ(ServiceUrl::MakerServiceQuery("/postback/versioncheck.php", {{"a", "b c"}}),
            "https://service.example:8443/base/postback/versioncheck.php?a=b%20c");
  ServiceUrl::SetBase(base);
}

}  // namespace
