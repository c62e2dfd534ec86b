/*
 * Turns a folder path into bookmark data and back: the data is a fixed prefix followed by the path
 * in UTF-8. The simulated variant goes through the same conversion unless a preset error stops it,
 * so its successful results match the Linux ones.
 */
#include "platform/bookmarks/HomeBookmarks.h"

#include "platform/ServiceSlot.h"

namespace {
const QByteArray kMagic = QByteArrayLiteral("lumetra-bookmark:");
}

ResolvedBookmark LinuxHomeBookmarks::Resolve(const QByteArray& data) {
  ResolvedBookmark result;
  if (!data.startsWith(kMagic) || data.size() == kMagic.size()) {
    result.error = QStringLiteral("The bookmark data is not valid.");
    return result;
  }
  result.url = QUrl::fromLocalFile(QString::fromUtf8(data.mid(kMagic.size())));
  return result;
}

QByteArray LinuxHomeBookmarks::Create(const QString& folderPath, QString* error) {
  if (folderPath.isEmpty()) {
    if (error) *error = QStringLiteral("No folder to bookmark.");
    return {};
  }
  // The folder is not looked up, so a path that does not exist also gets a bookmark.
  return kMagic + folderPath.toUtf8();
}

ResolvedBookmark SimulatedHomeBookmarks::Resolve(const QByteArray& data) {
  if (!resolveError.isEmpty()) return {{}, false, resolveError};
  ResolvedBookmark result = LinuxHomeBookmarks::Resolve(data);
  result.stale = resolveStale;
  return result;
}

QByteArray SimulatedHomeBookmarks::Create(const QString& folderPath, QString* error) {
  // Recorded before the error check, so failed attempts are listed too.
  createdFor << folderPath;
  if (!createError.isEmpty()) {
    if (error) *error = createError;
    return {};
  }
  return LinuxHomeBookmarks::Create(folderPath, error);
}

bool SimulatedHomeBookmarks::StartAccessing(const QUrl& url) {
  started << url;
  return accessGranted;
}

void SimulatedHomeBookmarks::StopAccessing(const QUrl& url) { stopped << url; }

namespace Platform {
HomeBookmarks& homeBookmarks() { return *ServiceSlot<HomeBookmarks, SimulatedHomeBookmarks>(); }
void SetHomeBookmarks(std::unique_ptr<HomeBookmarks> bookmarks) {
  ServiceSlot<HomeBookmarks, SimulatedHomeBookmarks>() = std::move(bookmarks);
}
}  // namespace Platform
