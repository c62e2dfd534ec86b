#include "foundation/ServiceUrl.h"

#include <QStringList>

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

QString MakerServiceQuery(const QString& path,
                          std::initializer_list<std::pair<const char*, QString>> query) {
  QStringList pairs;
  for (const auto& [key, value] : query)
    pairs << QString::fromLatin1(key) + QLatin1Char('=') +
                 QString::fromLatin1(value.toUtf8().toPercentEncoding());
  return MakerServiceURL(path).toString() + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

bool IsHttpsAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}
}  // namespace ServiceUrl
