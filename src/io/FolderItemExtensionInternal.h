#pragma once
// What the parts of the file layer share: their log and message outlets,
// failures from system error numbers, exclusive creation and whole writes.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "foundation/TextCharacters.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/systemlog/SystemLog.h"

namespace FolderItemExtension::Internal {

inline const QString kLF = QStringLiteral("\n");

inline void DebugLog(const QString& text) { CoreBasicUI::DebugLogTQR(text); }
inline void SystemLogOnly(const QString& text) { Platform::systemLog().Write(text); }
inline void ShowMessage(const QString& text) { Platform::plainMessageBox().Show(text); }

inline IOException ErrnoException(int error) {
  if (error == 0) error = EIO;
  return IOException(QString::fromLocal8Bit(std::strerror(error)), error);
}

// Opens a file that must not exist yet. O_EXCL also refuses a link lying in
// wait at the path, so nothing is ever written through one.
inline int CreateExclusive(const QString& path, mode_t mode) {
  int fd = ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw ErrnoException(errno);
  return fd;
}

struct DescriptorGuard {
  int fd = -1;
  ~DescriptorGuard() { Close(); }
  int Close() {
    int result = fd >= 0 ? ::close(fd) : 0;
    fd = -1;
    return result;
  }
};

inline void WriteAll(QIODevice& stream, const QByteArray& bytes) {
  errno = 0;
  if (stream.write(bytes) != bytes.size()) throw ErrnoException(errno);
}

// The stem cut so that stem and extension together stay within the 255
// characters a file name may hold.
inline QString FittedName(const QString& stem, const QString& extension) {
  return TextCharacters::Left(stem, 255 - TextCharacters::Count(extension)) + extension;
}

// Splits at every "."; a name whose only dot is its first character has no
// extension.
inline bool HasExtension(const QStringList& parts) {
  return parts.size() >= 2 && !(parts.size() == 2 && parts[0].isEmpty());
}

}  // namespace FolderItemExtension::Internal
