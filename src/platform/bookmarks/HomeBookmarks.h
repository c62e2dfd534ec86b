#pragma once
// Lasting references to a folder the user granted access to, and the scoped
// access a confined process needs to use it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

struct ResolvedBookmark {
  QUrl url;            // empty when none came back
  bool stale = false;  // the data should be made again
  QString error;       // the last error of the bookmark services; empty: none
};

class HomeBookmarks {
 public:
  virtual ~HomeBookmarks() = default;
  virtual ResolvedBookmark Resolve(const QByteArray& data) = 0;
  // Bookmark data for a folder; on failure empty data or an error text.
  virtual QByteArray Create(const QString& folderPath, QString* error) = 0;
  virtual bool StartAccessing(const QUrl& url) = 0;
  virtual void StopAccessing(const QUrl& url) = 0;
};

// Linux has no scoped access: a bookmark is the folder's path, and access is
// always granted.
class LinuxHomeBookmarks : public HomeBookmarks {
 public:
  ResolvedBookmark Resolve(const QByteArray& data) override;
  QByteArray Create(const QString& folderPath, QString* error) override;
  bool StartAccessing(const QUrl&) override { return true; }
  void StopAccessing(const QUrl&) override {}
};

// The same bookmarks, with failures tests switch on and every call recorded.
class SimulatedHomeBookmarks : public LinuxHomeBookmarks {
 public:
  ResolvedBookmark Resolve(const QByteArray& data) override;
  QByteArray Create(const QString& folderPath, QString* error) override;
  bool StartAccessing(const QUrl& url) override;
  void StopAccessing(const QUrl& url) override;

  QString resolveError;  // non-empty: every resolution fails with it
  bool resolveStale = false;
  QString createError;  // non-empty: every creation fails with it
  bool accessGranted = true;
  QStringList createdFor;
  QList<QUrl> started;
  QList<QUrl> stopped;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
HomeBookmarks& homeBookmarks();
void SetHomeBookmarks(std::unique_ptr<HomeBookmarks> bookmarks);
}  // namespace Platform
