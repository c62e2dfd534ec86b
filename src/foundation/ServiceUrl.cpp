#include "foundation/ServiceUrl.h"

#include "BuildInfo.h"

namespace ServiceUrl {
QUrl Under(const QString& base, const QString& path) {
  QUrl url(base);
  url.setScheme(QStringLiteral("https"));
  QString prefix = url.path();
  while (prefix.endsWith(u'/')) prefix.chop(1);
  url.setPath(prefix + path);
  return url;
}

QUrl MakerServiceURL(const QString& path) {
  return Under(QString::fromUtf8(BuildInfo::kServiceBaseUrl), path);
}
}  // namespace ServiceUrl
