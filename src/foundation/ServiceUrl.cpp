/*
 * Joins paths onto a base address and forces https, with one base held for the whole process;
 * SetBase has to run before the service functions, which read the stored base on each call.
 */
#include "foundation/ServiceUrl.h"

#include <QStringList>

namespace ServiceUrl {
QUrl Under(const QString& base, const QString& path) {
  QUrl url(base);
  url.setScheme(QStringLiteral("https"));
  // A base path of "/api//" shrinks to "/api", so adding "/v1" gives "/api/v1".
  QString prefix = url.path();
  while (prefix.endsWith(u'/')) prefix.chop(1);
  url.setPath(prefix + path);
  return url;
}

namespace {
// Created on first use, so a caller during static initialization already finds a constructed
// string.
QString& StoredBase() {
  static QString base;
  return base;
}
}  // namespace

void SetBase(const QString& base) { StoredBase() = base; }

QString Base() { return StoredBase(); }

bool HasService() { return !StoredBase().isEmpty(); }

QUrl MakerServiceURL(const QString& path) {
  if (!HasService()) return {};
  return Under(StoredBase(), path);
}

QString MakerServiceQuery(const QString& path,
                          std::initializer_list<std::pair<const char*, QString>> query) {
  if (!HasService()) return {};
  QStringList pairs;
  for (const auto& [key, value] : query)
    pairs << QString::fromLatin1(key) + QLatin1Char('=') +
                 QString::fromLatin1(value.toUtf8().toPercentEncoding());
  return MakerServiceURL(path).toString() + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

bool IsHttpsAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // A relative address has an empty scheme and fails here.
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}
}  // namespace ServiceUrl
