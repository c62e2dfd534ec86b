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

namespace {
void RequireHttps(const QUrl& url) {
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    throw InvalidArgumentException(QStringLiteral("Not an https address: ") + url.toString());
}
}  // namespace

void LinuxWorkspace::OpenURL(const QUrl& url) {
  RequireHttps(url);
  if (!QDesktopServices::openUrl(url))
    throw PlatformException(QStringLiteral("No web browser could open ") + url.toString());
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

void RecordingWorkspace::OpenURL(const QUrl& url) {
  RequireHttps(url);
  opened.append(url);
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<Workspace, RecordingWorkspace>(); }
}  // namespace

Workspace& workspace() { return *Current(); }
void SetWorkspace(std::unique_ptr<Workspace> workspace) { Current() = std::move(workspace); }
}  // namespace Platform
