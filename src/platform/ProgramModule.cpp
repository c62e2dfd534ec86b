#include "platform/ProgramModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>

namespace ProgramModule {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor() {
    if (mFd >= 0) ::close(mFd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return mFd; }
  // Kept open for the rest of the run.
  void Keep() { mFd = -1; }

 private:
  int mFd;
};

#ifdef MFD_EXEC
constexpr unsigned int kExecutableMemory = MFD_EXEC;
#else
// Linux 6.3's MFD_EXEC, where the C library does not name it yet.
constexpr unsigned int kExecutableMemory = 0x0010U;
#endif

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether the open file is a regular file of the module's size.
bool HasBuiltSize(int fd, const QString& path, const Built& built, QString* why) {
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    *why = path + QStringLiteral(" cannot be read: ") + SystemError(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    *why = path + QStringLiteral(" is not a file");
    return false;
  }
  if (status.st_size != built.size) {
    *why = path + QStringLiteral(
                      " has %1 bytes where its build made %2: it is damaged or from "
                      "another build")
                      .arg(status.st_size)
                      .arg(built.size);
    return false;
  }
  return true;
}

// Whether the module's bytes in fd have the digest the build recorded.
bool HasBuiltDigest(int fd, const QString& path, const Built& built, QString* why) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  qint64 read = 0;
  while (read < built.size) {
    const ssize_t got =
        ::pread(fd, chunk.data(), size_t(std::min<qint64>(chunk.size(), built.size - read)), read);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *why = path + QStringLiteral(" cannot be read: ") +
             (got < 0 ? SystemError(errno) : QStringLiteral("it ended early"));
      return false;
    }
    hash.addData(QByteArrayView(chunk.constData(), got));
    read += got;
  }
  if (hash.result().toHex() != QByteArray(built.sha256)) {
    *why = path + QStringLiteral(
                      " is not the file built with this program (its SHA-256 "
                      "differs): it is damaged or from another build");
    return false;
  }
  return true;
}

// Writes all of bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size_t(size));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

// A copy of the module's file in sealed memory that nothing can change any
// more, or -1 with the reason in *why. Read once, so a file rewritten in
// place or cut while the program runs (as an upgrade does) never reaches
// code that was loaded or checked. At most one byte more than the module's
// size is read: a file that grew is told apart, not copied whole.
int SealedCopy(int file, const QString& path, const Built& built, QString* why) {
  const auto fail = [&](const QString& what) {
    *why = path + what + SystemError(errno);
    return -1;
  };
  // Asked for as executable, which a system may otherwise refuse a memory
  // file; a kernel that does not know the flag maps any memory file.
  const unsigned int flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int copy = ::memfd_create(built.file, flags | kExecutableMemory);
  if (copy < 0 && errno == EINVAL) copy = ::memfd_create(built.file, flags);
  if (copy < 0) return fail(QStringLiteral(" cannot be copied for loading: "));
  Descriptor sealed(copy);
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  for (qint64 left = built.size + 1; left > 0;) {
    const ssize_t got = ::read(file, chunk.data(), size_t(std::min<qint64>(chunk.size(), left)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(QStringLiteral(" cannot be read: "));
    if (got == 0) break;
    if (!WriteAll(copy, chunk.constData(), got))
      return fail(QStringLiteral(" cannot be copied for loading: "));
    left -= got;
  }
  if (::fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    return fail(QStringLiteral(" cannot be sealed for loading: "));
  sealed.Keep();
  return copy;
}

}  // namespace

QString RefusedInWords(const QString& name) {
  return QStringLiteral(
             "Lumetra's installation is damaged, or Lumetra was upgraded while it was "
             "running, so its ") +
         name +
         QStringLiteral(
             " could not be used. If Lumetra was upgraded, quit it and start it again; "
             "otherwise reinstall Lumetra.");
}

QString ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  // A replaced executable reads "<path> (deleted)": its folder is still right.
  return QFileInfo(QFile::decodeName(QByteArray(path, length))).path();
}

QString Folder() {
  const QString executable = ExecutableFolder();
  if (executable.isEmpty()) return {};
  return QDir::cleanPath(executable + QStringLiteral("/../lib/lumetra"));
}

void* Entry(const QString& folder, const Built& built, const char* entry, QString* why) {
  if (!QDir::isAbsolutePath(folder)) {
    *why = QStringLiteral("the program's folder is not known");
    return nullptr;
  }
  const QString path = folder + QLatin1Char('/') + QLatin1String(built.file);
  // Not blocking: a pipe in the module's place must not hold the program.
  Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    const int error = errno;
    *why = error == ENOENT ? path + QStringLiteral(" is missing")
                           : path + QStringLiteral(" cannot be opened: ") + SystemError(error);
    return nullptr;
  }
  if (!HasBuiltSize(file.get(), path, built, why)) return nullptr;
  // What is checked and loaded is a sealed copy of the file, not the file:
  // a loaded module's pages come from the copy, so the file may be cut or
  // rewritten in place (cp, an upgrade) after the check and while the
  // program runs without reaching it.
  Descriptor copy(SealedCopy(file.get(), path, built, why));
  if (copy.get() < 0 || !HasBuiltSize(copy.get(), path, built, why) ||
      !HasBuiltDigest(copy.get(), path, built, why))
    return nullptr;
  // Every symbol is bound now: a module that does not fit fails here, not
  // at some later call. Its symbols stay its own.
  const QByteArray opened = "/proc/self/fd/" + QByteArray::number(copy.get());
  void* module = ::dlopen(opened.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    *why = path + QStringLiteral(" cannot be loaded: ") + QString::fromLocal8Bit(::dlerror());
    return nullptr;
  }
  // The loader knows a module by the name it was opened by: were the number
  // given to the next module's descriptor, that module would be taken for
  // this one. A module stays loaded for the run, and so does its copy.
  copy.Keep();
  void* function = ::dlsym(module, entry);
  if (!function) *why = path + QStringLiteral(" has no ") + QLatin1String(entry);
  return function;
}

}  // namespace ProgramModule
