#include "platform/OwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace OwnFolder {

int Open(const QString& path, QString* why) {
  const int folder =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    // A link at the path is refused as such, not as whatever it points to.
    *why = errno == ELOOP ? QStringLiteral("the folder is a link")
                          : QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(folder);
    *why = QStringLiteral("the folder is not this user's own");
    return -1;
  }
  if ((info.st_mode & 07777) != 0700 && ::fchmod(folder, 0700) != 0) {
    const int error = errno;
    ::close(folder);
    *why = QStringLiteral("the folder cannot be made owner-only: ") +
           QString::fromLocal8Bit(std::strerror(error));
    return -1;
  }
  return folder;
}

}  // namespace OwnFolder
