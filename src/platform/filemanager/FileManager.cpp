#include "platform/filemanager/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/OwnFiles.h"
#include "platform/ServiceSlot.h"

namespace {

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

FileOperationError ErrorFor(int code) {
  return {code, QString::fromLocal8Bit(std::strerror(code)), {}};
}

int RenameWith(const QString& from, const QString& to, unsigned flags) {
  return ::renameat2(AT_FDCWD, Encoded(from).constData(), AT_FDCWD, Encoded(to).constData(), flags);
}

// A renamed file survives a power loss only once its folder is flushed; the
// move itself has happened either way.
bool Synced(const QString& moved) {
  OwnFiles::SyncFolder(QFileInfo(moved).absolutePath());
  return true;
}

// Some file systems cannot exchange or refuse to replace in one step.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

}  // namespace

QString LinuxFileManager::CreateReplacementFolder(const QString& destination,
                                                  std::optional<FileOperationError>& error) {
  // The destination's own folder is the one place sure to be on its volume,
  // so the final rename never crosses file systems. mkdtemp makes it 0700.
  QByteArray pattern =
      Encoded(QFileInfo(destination).absolutePath() + QStringLiteral("/.lumetra-save-XXXXXX"));
  if (!::mkdtemp(pattern.data())) {
    error = ErrorFor(errno);
    return {};
  }
  return QFile::decodeName(pattern);
}

bool LinuxFileManager::ReplaceItem(const QString& destination, const QString& replacement,
                                   const QString& expectedIdentity,
                                   std::optional<FileOperationError>& error) {
  // The new file takes over the permissions of the one it replaces.
  struct stat st;
  if (::stat(Encoded(destination).constData(), &st) == 0 && S_ISREG(st.st_mode))
    ::chmod(Encoded(replacement).constData(), st.st_mode & 07777);

  if (RenameWith(replacement, destination, RENAME_EXCHANGE) == 0) {
    if (expectedIdentity.isEmpty() || FileIdentity(replacement) == expectedIdentity)
      return Synced(destination);
    // Another program put its file in place just before the swap: give it back.
    if (RenameWith(replacement, destination, RENAME_EXCHANGE) == 0) {
      error = ErrorFor(EEXIST);
    } else {
      error = ErrorFor(errno);
      error->originalLocation = replacement;
    }
    return false;
  }
  if (!Unsupported(errno)) {
    error = ErrorFor(errno);
    return false;
  }
  // No atomic swap here: test as late as possible, then rename over.
  if (!expectedIdentity.isEmpty() && FileIdentity(destination) != expectedIdentity) {
    error = ErrorFor(EEXIST);
    return false;
  }
  if (::rename(Encoded(replacement).constData(), Encoded(destination).constData()) != 0) {
    error = ErrorFor(errno);
    return false;
  }
  return Synced(destination);
}

bool LinuxFileManager::MoveItem(const QString& from, const QString& to,
                                std::optional<FileOperationError>& error) {
  if (RenameWith(from, to, RENAME_NOREPLACE) == 0) return Synced(to);
  if (!Unsupported(errno)) {
    error = ErrorFor(errno);
    return false;
  }
  // A hard link also refuses to replace; the source name is dropped after.
  const QByteArray source = Encoded(from), target = Encoded(to);
  if (::link(source.constData(), target.constData()) == 0) {
    ::unlink(source.constData());
    return Synced(to);
  }
  if (errno == EEXIST || !(errno == EPERM || Unsupported(errno))) {
    error = ErrorFor(errno);
    return false;
  }
  struct stat st;
  if (::lstat(target.constData(), &st) == 0) {
    error = ErrorFor(EEXIST);
    return false;
  }
  if (::rename(source.constData(), target.constData()) != 0) {
    error = ErrorFor(errno);
    return false;
  }
  return Synced(to);
}

QString LinuxFileManager::FileIdentity(const QString& path) {
  // Device and inode name the file; its birth time tells a reused inode apart.
  struct statx stx;
  if (::statx(AT_FDCWD, Encoded(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME,
              &stx) != 0)
    return {};
  QString identity =
      QStringLiteral("%1:%2:%3").arg(stx.stx_dev_major).arg(stx.stx_dev_minor).arg(stx.stx_ino);
  if (stx.stx_mask & STATX_BTIME)
    identity += QStringLiteral(":%1.%2").arg(stx.stx_btime.tv_sec).arg(stx.stx_btime.tv_nsec);
  return identity;
}

QString SimulatedFileManager::CreateReplacementFolder(const QString& destination,
                                                      std::optional<FileOperationError>& error) {
  if (beforeReplacementFolder) beforeReplacementFolder();
  if (replacementFolderFailure) {
    error = replacementFolderFailure;
    return {};
  }
  return LinuxFileManager::CreateReplacementFolder(destination, error);
}

bool SimulatedFileManager::ReplaceItem(const QString& destination, const QString& replacement,
                                       const QString& expectedIdentity,
                                       std::optional<FileOperationError>& error) {
  if (beforeReplace) beforeReplace();
  if (replaceFailsWithoutError) return false;
  if (replaceFailure) {
    error = replaceFailure;
    return false;
  }
  return LinuxFileManager::ReplaceItem(destination, replacement, expectedIdentity, error);
}

bool SimulatedFileManager::MoveItem(const QString& from, const QString& to,
                                    std::optional<FileOperationError>& error) {
  if (beforeMove) beforeMove();
  if (moveFailure) {
    error = moveFailure;
    return false;
  }
  return LinuxFileManager::MoveItem(from, to, error);
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<FileManager, LinuxFileManager>(); }
}  // namespace

FileManager& fileManager() { return *Current(); }
void SetFileManager(std::unique_ptr<FileManager> manager) { Current() = std::move(manager); }
}  // namespace Platform
