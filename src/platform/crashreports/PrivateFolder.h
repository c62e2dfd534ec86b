#pragma once
// A folder the program keeps to itself, held open for the run: its files are
// reached through the open folder, never through a path that a link could
// redirect, and nothing is ever opened or written through a link.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class PrivateFolder {
 public:
  // What one entry is, without following a link.
  struct Entry {
    bool exists = false;
    bool isFolder = false;
    bool isLink = false;
    bool isRegular = false;
    bool ownedByUser = false;
    qint64 size = 0;
  };

  // Opens the folder at path: not a link, a folder, owned by this user; one
  // that others may read is made owner-only (0700). Null when it is none of
  // that or cannot be opened.
  static std::unique_ptr<PrivateFolder> Open(const QString& path);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  QString Path() const { return mPath; }
  int Descriptor() const { return mFd; }

  Entry Stat(const QString& name) const;
  // The names of its entries in the order the system lists them, without "."
  // and "..".
  QStringList Names() const;
  // The whole content of a regular file of at most limit bytes; nothing for
  // a link, a folder, anything else, a larger file or a failed read.
  std::optional<QByteArray> Read(const QString& name, qint64 limit) const;
  // Creates the file owner-only (0600) or truncates it, in place, and writes
  // bytes; refuses a link or a folder. False on any failure (what was written
  // stays).
  bool Write(const QString& name, const QByteArray& bytes) const;
  // Opens the file for writing as Write does, and hands the descriptor over
  // (close-on-exec); -1 on failure.
  int OpenForWriting(const QString& name) const;
  // Removes a file or a link (never what it points to); false on failure.
  bool Remove(const QString& name) const;

 private:
  PrivateFolder(QString path, int fd) : mPath(std::move(path)), mFd(fd) {}
  QString mPath;
  int mFd = -1;
};

namespace PrivateFiles {
// Writes all of bytes to fd, going on after interruptions; false when the
// system refuses (a full disk, say). Async-signal-safe.
bool WriteAll(int fd, const char* bytes, size_t length);

// Flushes fd to its disk: fsync, or what a test put in its place.
// Async-signal-safe.
int Sync(int fd);
using SyncCall = int (*)(int fd);
// Puts call in fsync's place (fsync again for nullptr); the one before.
SyncCall SetSync(SyncCall call);
}  // namespace PrivateFiles
