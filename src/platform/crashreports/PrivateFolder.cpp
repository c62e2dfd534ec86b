/*
 * Works on files relative to one open folder descriptor: a name is first checked to be a single
 * path component, then handed with that descriptor to the matching system call. Write is built
 * from OpenForWriting and WriteAll, while Names and Read open short-lived descriptors of their own
 * and close them before returning. Failures come back as plain values (null, -1, false, nothing,
 * an empty list) without a reason. The flush call is one setting shared by the whole process;
 * Write does not flush, so a caller that needs its bytes on disk has to call Sync itself.
 */
#include "platform/crashreports/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>

#include "platform/OwnFolder.h"

namespace {
QByteArray Encoded(const QString& name) { return QFile::encodeName(name); }

// A plain name inside the folder: no separator, not "." or "..".
bool IsPlainName(const QString& name) {
  // A zero character would end the C string early: "a", zero, "b" would reach the system as "a",
  // not the name that was checked.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}
}  // namespace

namespace PrivateFiles {
namespace {
std::atomic<SyncCall> gSync{&::fsync};
}  // namespace

int Sync(int fd) { return gSync.load()(fd); }

// Null is turned into fsync before it is stored, so Sync can call the pointer without a check.
SyncCall SetSync(SyncCall call) { return gSync.exchange(call ? call : &::fsync); }

bool WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    // A write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
    // remaining 6.
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure as well, since retrying a write that makes no progress could loop
    // forever.
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace PrivateFiles

std::unique_ptr<PrivateFolder> PrivateFolder::Open(const QString& path) {
  QString why;
  const int fd = OwnFolder::Open(path, &why);
  if (fd < 0) return nullptr;
  // The constructor is private, out of make_unique's reach. The new object owns fd and closes it
  // in its destructor.
  return std::unique_ptr<PrivateFolder>(new PrivateFolder(path, fd));
}

PrivateFolder::~PrivateFolder() {
  if (mFd >= 0) ::close(mFd);
}

PrivateFolder::Entry PrivateFolder::Stat(const QString& name) const {
  Entry entry;
  struct stat st {};
  if (!IsPlainName(name) ||
      ::fstatat(mFd, Encoded(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return entry;
  entry.exists = true;
  entry.isFolder = S_ISDIR(st.st_mode);
  entry.isLink = S_ISLNK(st.st_mode);
  entry.isRegular = S_ISREG(st.st_mode);
  entry.ownedByUser = st.st_uid == ::geteuid();
  // A link's st_size is the length of its target's path, so sizes are kept for regular files
  // alone.
  entry.size = entry.isRegular ? st.st_size : 0;
  return entry;
}

QStringList PrivateFolder::Names() const {
  QStringList names;
  // A second descriptor: the listing moves its own position.
  const int fd = ::openat(mFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
  }
  ::closedir(dir);
  return names;
}

std::optional<QByteArray> PrivateFolder::Read(const QString& name, qint64 limit) const {
  if (!IsPlainName(name) || limit <= 0) return std::nullopt;
  // Not blocking: a pipe put in a file's place must not stall the reader.
  const int fd = ::openat(mFd, Encoded(name).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<QByteArray> result;
  struct stat st {};
  // Checked on the open descriptor, so the file examined is the file read, even if the name is
  // replaced meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
    QByteArray bytes;
    // A file of 100 bytes gets room for 101: a normal read stops at 100 with one byte unused, and
    // a full buffer shows growth.
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype got = 0;
    bool failed = false;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += n;
    }
    // One byte more than the size means the file grew past what was asked.
    if (!failed && got <= limit && got < bytes.size()) {
      bytes.truncate(got);
      result = bytes;
    }
  }
  ::close(fd);
  return result;
}

int PrivateFolder::OpenForWriting(const QString& name) const {
  if (!IsPlainName(name)) return -1;
  const int fd =
      ::openat(mFd, Encoded(name).constData(),
               O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // Truncation waits until the type is known, which is why the open call does not ask for it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  // Back to blocking writes for the content.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool PrivateFolder::Write(const QString& name, const QByteArray& bytes) const {
  const int fd = OpenForWriting(name);
  if (fd < 0) return false;
  const bool written =
      PrivateFiles::WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
  // Closed even after a failed write; its result counts because some file systems report a write
  // error only here.
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

bool PrivateFolder::Remove(const QString& name) const {
  return IsPlainName(name) && ::unlinkat(mFd, Encoded(name).constData(), 0) == 0;
}
