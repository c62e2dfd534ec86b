#pragma once
// Addresses on the maker's web service and site.

#include <QString>
#include <QUrl>
#include <initializer_list>
#include <utility>

namespace ServiceUrl {
// The path (starting with "/") under base, always over https whatever scheme
// base names; trailing slashes of base's path are dropped.
QUrl Under(const QString& base, const QString& path);
// The base address the program was built with (main sets it once at start;
// tests set their own). Empty: this build has no service and asks no server.
void SetBase(const QString& base);
QString Base();
bool HasService();
// The path under the service's base address; an empty URL without a service.
QUrl MakerServiceURL(const QString& path);
// The path under the service's base address with a query of key=value pairs
// in the order given, each value percent-encoded as UTF-8; empty without a
// service.
QString MakerServiceQuery(const QString& path,
                          std::initializer_list<std::pair<const char*, QString>> query);
// A whole https address with a host: the only kind handed to the desktop's
// opener, since another scheme could start any program mapped to it.
bool IsHttpsAddress(const QString& address);
}  // namespace ServiceUrl
