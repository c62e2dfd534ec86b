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
// The path under the service's configured base address.
QUrl MakerServiceURL(const QString& path);
// The path under the service's base address with a query of key=value pairs
// in the order given, each value percent-encoded as UTF-8.
QString MakerServiceQuery(const QString& path,
                          std::initializer_list<std::pair<const char*, QString>> query);
// A whole https address with a host: the only kind handed to the desktop's
// opener, since another scheme could start any program mapped to it.
bool IsHttpsAddress(const QString& address);
}  // namespace ServiceUrl
