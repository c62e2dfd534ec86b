#include "platform/OwnFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace OwnFiles {

QString SystemError(int error) {
  return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

namespace {

int WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    left -= n;
  }
  return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// flock(2) without being cut short by a signal: 0 or its errno.
int Lock(int fd, int operation) {
  while (::flock(fd, operation) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// Calls remove for this user's entries directly in folder whose names
// match, with their status (links not followed); the names it removed.
QStringList RemoveMatching(
    const QString& folder, const NameTest& names,
    const std::function<bool(int, const char*, const struct stat&)>& remove) {
  QStringList removed;
  const int dfd = ::open(QFile::encodeName(folder).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return removed;
  DIR* dir = ::fdopendir(dfd);
  if (!dir) {
    ::close(dfd);
    return removed;
  }
  const uid_t user = Owner()();
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!names(name)) continue;
    struct stat st;
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != user) continue;
    if (remove(dfd, entry->d_name, st)) removed << name;
  }
  ::closedir(dir);
  return removed;
}

// Removes the files in the folder open as fd, then the folder, named name in
// dfd. A folder in it is left, and so the folder too.
bool RemoveFolder(int dfd, const char* name, int fd) {
  const int listing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st;
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
        ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
  return ::unlinkat(dfd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

int ReplaceFile(const QString& path, const QByteArray& bytes, mode_t mode, struct stat* written) {
  const QFileInfo info(path);
  const QByteArray pattern = QFile::encodeName(info.path() + QStringLiteral("/.") +
                                               info.fileName() + QStringLiteral(".XXXXXX"));
  QByteArray temp;
  int fd = -1;
  // Another copy's start may sweep the new file before it is held.
  for (int attempt = 0; fd < 0; ++attempt) {
    if (attempt == 3) return EAGAIN;
    temp = pattern;
    // mkostemp creates the file exclusively with mode 0600.
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    if (!Hold(fd, temp)) {
      ::close(fd);
      fd = -1;
    }
  }
  int error = (mode & 07777) == 0600 || ::fchmod(fd, mode & 07777) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  struct stat st {};
  if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
  if (error == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    error = errno;
  if (error != 0) ::unlink(temp.constData());
  // Closed after the rename, which its lock keeps a sweep away from; fsync
  // has already told of any failure to write.
  ::close(fd);
  if (error != 0) return error;
  if (written) *written = st;
  // The rename itself is only durable once the folder is. The new file is in
  // place either way, so a failure here does not undo the replacement.
  SyncFolder(info.path());
  return 0;
}

NameTest TemporaryNamesFor(NameTest fileNames) {
  // "." + the file's name + "." + six letters or digits.
  return [fileNames = std::move(fileNames)](QStringView name) {
    constexpr qsizetype kRandom = 6;
    if (name.size() < kRandom + 3 || name.front() != u'.' ||
        name[name.size() - kRandom - 1] != u'.')
      return false;
    return IsMadeNamePart(name.last(kRandom)) &&
           fileNames(name.sliced(1, name.size() - kRandom - 2));
  };
}

bool IsMadeNamePart(QStringView text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) {
           return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
         });
}

bool Hold(int fd, const QByteArray& path) {
  if (Lock(fd, LOCK_EX) != 0) return true;
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
         SameFile(opened, named);
}

int MakePrivateFolder(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  struct stat st;
  if (::stat(QFile::encodeName(absolute).constData(), &st) == 0)
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const QString parent = QFileInfo(absolute).path();
  if (parent != absolute) {
    if (const int error = MakePrivateFolder(parent)) return error;
  }
  if (::mkdir(QFile::encodeName(absolute).constData(), 0700) == 0) return 0;
  const int error = errno;
  // Someone else may have made it meanwhile; else something else (a link to
  // nowhere, say) has its name.
  if (error == EEXIST && ::stat(QFile::encodeName(absolute).constData(), &st) == 0 &&
      S_ISDIR(st.st_mode))
    return 0;
  return error;
}

int SyncFolder(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

QStringList RemoveStaleFiles(const QString& folder, const NameTest& names,
                             const QDateTime& before) {
  const qint64 cutoff = before.toSecsSinceEpoch();
  return RemoveMatching(folder, names, [cutoff](int dfd, const char* name, const struct stat& st) {
    // unlinkat never follows a link, even one put in the file's place just now.
    return S_ISREG(st.st_mode) && st.st_mtim.tv_sec < cutoff && ::unlinkat(dfd, name, 0) == 0;
  });
}

QStringList RemoveUnheld(const QString& folder, const NameTest& names, const QDateTime& before) {
  const qint64 cutoff = before.toSecsSinceEpoch();
  return RemoveMatching(folder, names, [cutoff](int dfd, const char* name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
    const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened, named;
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && SameFile(opened, st)) {
      // Held by a run: EWOULDBLOCK. Any other failure: no locks here.
      const int error = Lock(fd, LOCK_EX | LOCK_NB);
      const bool unheld = error == 0 || (error != EWOULDBLOCK && st.st_mtim.tv_sec < cutoff);
      // Still the one opened: the name may have gone to a new one since.
      if (unheld && ::fstatat(dfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(named, opened))
        removed =
            S_ISDIR(opened.st_mode) ? RemoveFolder(dfd, name, fd) : ::unlinkat(dfd, name, 0) == 0;
    }
    ::close(fd);
    return removed;
  });
}

std::function<uid_t()>& Owner() {
  static std::function<uid_t()> owner = [] { return ::geteuid(); };
  return owner;
}

QByteArray ReadAtMost(QIODevice& device, qint64 limit) {
  constexpr qint64 kChunk = 64 * 1024;
  QByteArray bytes;
  while (bytes.size() <= limit) {
    const qint64 want = std::min(kChunk, limit + 1 - bytes.size());
    const qsizetype before = bytes.size();
    bytes.resize(before + want);
    const qint64 got = device.read(bytes.data() + before, want);
    bytes.resize(before + std::max<qint64>(got, 0));
    if (got <= 0) break;
  }
  bytes.squeeze();
  return bytes;
}

}  // namespace OwnFiles
