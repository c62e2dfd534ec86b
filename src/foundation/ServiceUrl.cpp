#include "foundation/ServiceUrl.h"

#include "BuildInfo.h"

namespace ServiceUrl {
QUrl MakerServiceURL(const QString& path) {
  QUrl url(QString::fromUtf8(BuildInfo::kServiceBaseUrl));
  url.setScheme(QStringLiteral("https"));
  QString base = url.path();
  while (base.endsWith(u'/')) base.chop(1);
  url.setPath(base + path);
  return url;
}
}  // namespace ServiceUrl
