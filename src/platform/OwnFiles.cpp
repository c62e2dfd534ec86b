#include "platform/OwnFiles.h"

#include <dirent.h>
#include <fcntl.h>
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

}  // namespace

int ReplaceFile(const QString& path, const QByteArray& bytes, mode_t mode, struct stat* written) {
  const QFileInfo info(path);
  QByteArray temp = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() +
                                      QStringLiteral(".XXXXXX"));
  // mkostemp creates the file exclusively with mode 0600.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = (mode & 07777) == 0600 || ::fchmod(fd, mode & 07777) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  struct stat st {};
  if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
    error = errno;
  if (error != 0) {
    ::unlink(temp.constData());
    return error;
  }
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
    const QStringView random = name.last(kRandom);
    const bool alphanumeric = std::all_of(random.begin(), random.end(), [](QChar c) {
      return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    return alphanumeric && fileNames(name.sliced(1, name.size() - kRandom - 2));
  };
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
  QStringList removed;
  const int dfd = ::open(QFile::encodeName(folder).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return removed;
  DIR* dir = ::fdopendir(dfd);
  if (!dir) {
    ::close(dfd);
    return removed;
  }
  const qint64 cutoff = before.toSecsSinceEpoch();
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (!names(name)) continue;
    struct stat st;
    if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || st.st_mtim.tv_sec >= cutoff) continue;
    // unlinkat never follows a link, even one put in the file's place just now.
    if (::unlinkat(dfd, entry->d_name, 0) == 0) removed << name;
  }
  ::closedir(dir);
  return removed;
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
