#include "platform/workspace/Workspace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "foundation/RuntimeException.h"
#include "platform/ServiceSlot.h"

void LinuxWorkspace::RevealInFileManager(const QString& path) {
  // A local folder URL, never a command line: the path stays data.
  QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
  if (!QDesktopServices::openUrl(folder))
    throw PlatformException(QStringLiteral("No file manager could show ") + path);
}

void LinuxWorkspace::Beep() { QApplication::beep(); }

void RecordingWorkspace::RevealInFileManager(const QString& path) {
  if (!failReveal.isEmpty()) {
    QString message = failReveal;
    failReveal.clear();
    throw PlatformException(message);
  }
  revealed.append(path);
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<Workspace, RecordingWorkspace>(); }
}  // namespace

Workspace& workspace() { return *Current(); }
void SetWorkspace(std::unique_ptr<Workspace> workspace) { Current() = std::move(workspace); }
}  // namespace Platform
