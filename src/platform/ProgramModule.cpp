#include "platform/ProgramModule.h"

#include <dlfcn.h>
#include <fcntl.h>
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

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether the open file is the module as built: a regular file of its size
// and digest. Checked on the descriptor that is then loaded, so the file
// checked is the file loaded.
bool IsBuilt(int fd, const QString& path, const Built& built, QString* why) {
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
  if (!IsBuilt(file.get(), path, built, why)) return nullptr;
  // Loaded through the descriptor checked: a file put in its place since is
  // not what loads. Every symbol is bound now: a module that does not fit
  // fails here, not at some later call. Its symbols stay its own.
  const QByteArray opened = "/proc/self/fd/" + QByteArray::number(file.get());
  void* module = ::dlopen(opened.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    *why = path + QStringLiteral(" cannot be loaded: ") + QString::fromLocal8Bit(::dlerror());
    return nullptr;
  }
  // The loader knows a module by the name it was opened by: were the number
  // given to the next module's descriptor, that module would be taken for
  // this one. A module stays loaded for the run, and so does its descriptor.
  file.Keep();
  void* function = ::dlsym(module, entry);
  if (!function) *why = path + QStringLiteral(" has no ") + QLatin1String(entry);
  return function;
}

}  // namespace ProgramModule
