#include "platform/xdg/XdgFolders.h"

#include <QMutex>
#include <QStandardPaths>

namespace XdgFolders {
namespace {
struct Roots {
  QMutex mutex;
  QString configHome;
  QString dataHome;
};
Roots& R() {
  static Roots roots;
  return roots;
}
QString Pick(const QString& overridden, QStandardPaths::StandardLocation location) {
  if (!overridden.isEmpty()) return overridden;
  // Qt reads the XDG variables and applies the defaults the specification gives.
  return QStandardPaths::writableLocation(location);
}
}  // namespace

QString ConfigHome() {
  QMutexLocker lock(&R().mutex);
  return Pick(R().configHome, QStandardPaths::GenericConfigLocation);
}

QString DataHome() {
  QMutexLocker lock(&R().mutex);
  return Pick(R().dataHome, QStandardPaths::GenericDataLocation);
}

void SetRoots(const QString& configHome, const QString& dataHome) {
  QMutexLocker lock(&R().mutex);
  R().configHome = configHome;
  R().dataHome = dataHome;
}

void ResetRoots() { SetRoots({}, {}); }
}  // namespace XdgFolders
