/*
 * Finds the desktop entry that belongs to a program's folder and turns its main group into a
 * dictionary. InfoDictionary looks the path up through InfoFilePath on each call and keeps
 * nothing, so an entry installed or changed later shows at the next call.
 */
#include "io/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "BuildInfo.h"
#include "platform/OwnFiles.h"
#include "platform/loginitem/DesktopEntry.h"

namespace {
// Desktop entries are a few hundred bytes; a larger file is not one.
constexpr qint64 kLargestEntry = 1 << 20;
}  // namespace

QString Bundle::InfoFilePath() const {
  if (mFolder.IsNone()) return {};
  const QString name = QString::fromLatin1(BuildInfo::kBundleIdentifier) + ".desktop";
  const QDir folder(mFolder.NativePath());
  // The installed place wins over the build tree. For the folder /usr/bin the first candidate runs
  // through /usr/bin/../share/applications, which cleanPath shortens to /usr/share/applications.
  for (const QString& candidate : {folder.filePath(QStringLiteral("../share/applications/") + name),
                                   folder.filePath(QStringLiteral("share/") + name)}) {
    const QFileInfo info(candidate);
    if (info.isFile()) return QDir::cleanPath(info.absoluteFilePath());
  }
  return {};
}

QVariantMap Bundle::InfoDictionary() const {
  const QString path = InfoFilePath();
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray content = OwnFiles::ReadAtMost(file, kLargestEntry);
  if (content.size() > kLargestEntry) return {};
  const std::optional<QMap<QString, QString>> keys =
      DesktopEntry::ReadGroup(content, QStringLiteral("Desktop Entry"));
  QVariantMap dictionary;
  // No group gives the same empty map as no file, so callers cannot tell the two apart.
  if (!keys) return dictionary;
  for (auto key = keys->cbegin(); key != keys->cend(); ++key)
    dictionary.insert(key.key(), DesktopEntry::UnescapeValue(key.value()));
  return dictionary;
}
