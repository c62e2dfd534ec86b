#include "platform/OwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace OwnFolder {

namespace {
// The folder this user's, open; with makeOwnerOnly made 0700 where it is
// not, else refused where others may use it.
int OpenOwn(const QString& path, bool makeOwnerOnly, QString* why) {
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
  if (!makeOwnerOnly) {
    if ((info.st_mode & 077) == 0) return folder;
    ::close(folder);
    *why = QStringLiteral("others may use the folder");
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
}  // namespace

int Open(const QString& path, QString* why) { return OpenOwn(path, true, why); }

int OpenToLook(const QString& path, QString* why) { return OpenOwn(path, false, why); }

}  // namespace OwnFolder
