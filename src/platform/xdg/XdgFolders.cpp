#include "platform/xdg/XdgFolders.h"

#include <QMutex>
#include <QStandardPaths>

namespace XdgFolders {
namespace {
QMutex gMutex;
QString gConfigHome;
}  // namespace

QString ConfigHome() {
  QMutexLocker lock(&gMutex);
  // Qt reads $XDG_CONFIG_HOME and falls back to ~/.config as XDG says.
  return gConfigHome.isEmpty()
             ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
             : gConfigHome;
}

void SetConfigHome(const QString& configHome) {
  QMutexLocker lock(&gMutex);
  gConfigHome = configHome;
}

void ResetRoots() { SetConfigHome({}); }
}  // namespace XdgFolders
