#include "platform/ProgramModule.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/DebugLog.h"
#include "platform/OwnFiles.h"
#include "platform/OwnFolder.h"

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

const QLatin1String kCopyFolderPrefix("lumetra-module-");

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

// Copies the module's file into copy from its start, or gives the reason,
// with *unreadable set when it was reading the file that failed. At most
// one byte more than the module's size is read: a file that grew is told
// apart, not copied whole.
bool CopyFile(int copy, int file, const QString& path, const Built& built, QString* why,
              bool* unreadable) {
  QByteArray chunk(64 * 1024, Qt::Uninitialized);
  for (qint64 done = 0; done <= built.size;) {
    const ssize_t got = ::pread(
        file, chunk.data(), size_t(std::min<qint64>(chunk.size(), built.size + 1 - done)), done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *unreadable = true;
      *why = path + QStringLiteral(" cannot be read: ") + SystemError(errno);
      return false;
    }
    if (got == 0) break;
    if (!WriteAll(copy, chunk.constData(), got)) {
      *why = path + QStringLiteral(" cannot be copied for loading: ") + SystemError(errno);
      return false;
    }
    done += got;
  }
  return true;
}

// The modules refused because the system let their code run from no copy.
QSet<QByteArray>& RefusedBySystem() {
  static QSet<QByteArray> files;
  return files;
}

// A copy of the module's file in a folder made for it alone in folder,
// opened read-only, or -1 with what stood in the way in *why (*unreadable
// when it was the module's file, not the folder). The folder is the
// user's, mode 0700, so nothing else can write the copy; copy and folder
// are removed before the copy is checked, which is then reached only
// through the descriptor that is checked and loaded.
int PrivateCopy(int file, const QString& folder, const QString& path, const Built& built,
                QString* why, bool* unreadable) {
  const auto fail = [why](const QString& what) {
    *why = what + SystemError(errno);
    return -1;
  };
  const QByteArray pattern =
      QFile::encodeName(folder + QLatin1Char('/') + kCopyFolderPrefix + QStringLiteral("XXXXXX"));
  QByteArray made;
  QString unusable;
  int opened = -1;
  // Another copy's start may sweep the new folder before it is held.
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3) {
      *why = QStringLiteral("the folder made there was removed by another start");
      return -1;
    }
    made = pattern;
    if (!::mkdtemp(made.data())) return fail(QStringLiteral("no folder can be made there: "));
    CopyFolderMade()(made);
    opened = OwnFolder::Open(QFile::decodeName(made), &unusable);
    if (opened >= 0) {
      if (OwnFiles::Hold(opened, made)) break;
      ::close(opened);
      opened = -1;
      continue;
    }
    // Still there, so unusable for another reason than a sweep.
    struct stat left;
    if (::lstat(made.constData(), &left) == 0) break;
  }
  Descriptor place(opened);
  // Gone whatever happens, once what it holds is open or refused.
  struct Removal {
    const Descriptor& place;
    const QByteArray& made;
    const char* file;
    ~Removal() {
      const int error = errno;
      if (place.get() >= 0) ::unlinkat(place.get(), file, 0);
      ::rmdir(made.constData());
      errno = error;
    }
  } removal{place, made, built.file};
  if (place.get() < 0) {
    *why = QStringLiteral("the folder made there cannot be used: ") + unusable;
    return -1;
  }
  struct statvfs mount;
  if (::fstatvfs(place.get(), &mount) != 0)
    return fail(QStringLiteral("the folder made there cannot be read: "));
  if (mount.f_flag & ST_NOEXEC) {
    *why = QStringLiteral("it is mounted noexec");
    return -1;
  }
  Descriptor writing(::openat(place.get(), built.file,
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0500));
  if (writing.get() < 0) return fail(QStringLiteral("no file can be made there: "));
  if (!CopyFile(writing.get(), file, path, built, why, unreadable)) return -1;
  // The very file written, not whatever has its name by now.
  const QByteArray written = "/proc/self/fd/" + QByteArray::number(writing.get());
  const int copy = ::open(written.constData(), O_RDONLY | O_CLOEXEC);
  if (copy < 0) return fail(QStringLiteral("the copy made there cannot be read: "));
  return copy;
}

// A copy of the module's file that nothing can change any more, or -1 with
// the reason in *why. Read once, so a file rewritten in place or cut while
// the program runs (as an upgrade does) never reaches code that was loaded
// or checked. The copy is sealed memory; where the system lets no memory
// file hold code to run (vm.memfd_noexec), a file in a private folder,
// whose place and why are then in *copiedTo.
int UnchangeableCopy(int file, const QString& path, const Built& built, QString* why,
                     QString* copiedTo) {
  // Asked for as executable, which a system may otherwise refuse a memory
  // file; a kernel that does not know the flag maps any memory file.
  const unsigned int flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int memory = MemoryFileMaker()(built.file, flags | kExecutableMemory);
  if (memory < 0 && errno == EINVAL) memory = MemoryFileMaker()(built.file, flags);
  if (memory >= 0) {
    Descriptor sealed(memory);
    bool unreadable = false;
    if (!CopyFile(memory, file, path, built, why, &unreadable)) return -1;
    if (::fcntl(memory, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
        0) {
      *why = path + QStringLiteral(" cannot be sealed for loading: ") + SystemError(errno);
      return -1;
    }
    sealed.Keep();
    return memory;
  }
  const int refusal = errno;
  if (refusal != EACCES && refusal != EPERM) {
    *why = path + QStringLiteral(" cannot be copied for loading: ") + SystemError(refusal);
    return -1;
  }
  QStringList notThere;
  for (const QString& folder : CopyFolders()()) {
    QString whyNot;
    bool unreadable = false;
    const int copy = QDir::isAbsolutePath(folder)
                         ? PrivateCopy(file, folder, path, built, &whyNot, &unreadable)
                         : (whyNot = QStringLiteral("not an absolute path"), -1);
    if (unreadable) {
      *why = whyNot;
      return -1;
    }
    if (copy >= 0) {
      *copiedTo = folder + QStringLiteral(": this system lets no memory file hold code (") +
                  SystemError(refusal) + QStringLiteral(")");
      return copy;
    }
    notThere << folder + QStringLiteral(": ") + whyNot;
  }
  RefusedBySystem().insert(built.file);
  *why = path +
         QStringLiteral(
             " cannot be loaded: this system lets no memory file hold code (%1), nor any folder "
             "for a private copy (%2)")
             .arg(SystemError(refusal),
                  notThere.isEmpty() ? QStringLiteral("none is known") : notThere.join("; "));
  return -1;
}

}  // namespace

std::function<int(const char* name, unsigned int flags)>& MemoryFileMaker() {
  static std::function<int(const char*, unsigned int)> make =
      [](const char* name, unsigned int flags) { return ::memfd_create(name, flags); };
  return make;
}

std::function<void(const QByteArray& made)>& CopyFolderMade() {
  static std::function<void(const QByteArray&)> made = [](const QByteArray&) {};
  return made;
}

std::function<QStringList()>& CopyFolders() {
  static std::function<QStringList()> folders = [] {
    QStringList found;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) found << runtime;
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    found << (QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QStringLiteral("/.cache"));
    found << QDir::tempPath();
    return found;
  };
  return folders;
}

bool IsCopyFolderName(QStringView name) {
  return name.startsWith(kCopyFolderPrefix) &&
         OwnFiles::IsMadeNamePart(name.sliced(kCopyFolderPrefix.size()));
}

QString RefusedInWords(const Built& built, const QString& name) {
  if (RefusedBySystem().contains(built.file))
    return QStringLiteral(
               "This system does not let programs run code from memory files or from the folders "
               "where Lumetra could keep a private copy (the session's runtime folder, ~/.cache "
               "and the temporary folder), so Lumetra's ") +
           name +
           QStringLiteral(" could not be used. The system's administrator can allow one of them.");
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
  RefusedBySystem().remove(built.file);
  // Not blocking: a pipe in the module's place must not hold the program.
  Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    const int error = errno;
    *why = error == ENOENT ? path + QStringLiteral(" is missing")
                           : path + QStringLiteral(" cannot be opened: ") + SystemError(error);
    return nullptr;
  }
  if (!HasBuiltSize(file.get(), path, built, why)) return nullptr;
  // What is checked and loaded is a copy of the file, not the file:
  // a loaded module's pages come from the copy, so the file may be cut or
  // rewritten in place (cp, an upgrade) after the check and while the
  // program runs without reaching it.
  QString copiedTo;
  Descriptor copy(UnchangeableCopy(file.get(), path, built, why, &copiedTo));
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
  if (!copiedTo.isEmpty())
    CoreBasicUI::DebugLogTQR(QLatin1String(built.file) +
                             QStringLiteral(" is loaded from a private copy in ") + copiedTo);
  void* function = ::dlsym(module, entry);
  if (!function) *why = path + QStringLiteral(" has no ") + QLatin1String(entry);
  return function;
}

}  // namespace ProgramModule
