#pragma once
// Addresses on the maker's web service and site.

#include <QString>
#include <QUrl>

namespace ServiceUrl {
// The path (starting with "/") under base, always over https whatever scheme
// base names; trailing slashes of base's path are dropped.
QUrl Under(const QString& base, const QString& path);
// The path under the service's configured base address.
QUrl MakerServiceURL(const QString& path);
}  // namespace ServiceUrl
