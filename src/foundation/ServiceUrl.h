#pragma once
// Addresses on the maker's web service and site.

#include <QString>
#include <QUrl>

namespace ServiceUrl {
// The path (starting with "/") under the service's base address, always
// over https whatever scheme the base was configured with.
QUrl MakerServiceURL(const QString& path);
}  // namespace ServiceUrl
