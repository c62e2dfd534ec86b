#include "platform/workspace/Workspace.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "base/RuntimeException.h"
#include "platform/ServiceSlot.h"

namespace {
// A file manager starting up to answer may take a moment; a hung bus must
// not hold the program for long.
constexpr int kShowItemsTimeoutMs = 5000;
}  // namespace

LinuxWorkspace::LinuxWorkspace(std::function<QDBusConnection()> bus,
                               std::function<bool(const QUrl&)> openFolder)
    : mBus(bus ? std::move(bus) : [] { return QDBusConnection::sessionBus(); }),
      mOpenFolder(openFolder ? std::move(openFolder)
                             : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

bool LinuxWorkspace::ShowItem(const QString& path) {
  const QDBusConnection bus = mBus();
  if (!bus.isConnected()) return false;
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("ShowItems"));
  // The item as a file URL, encoded: the path stays data.
  ask << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                         .toString(QUrl::FullyEncoded)}
      << QString();
  return bus.call(ask, QDBus::Block, kShowItemsTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

void LinuxWorkspace::RevealInFileManager(const QString& path) {
  if (ShowItem(path)) return;
  // A local folder URL, never a command line: the path stays data.
  if (!mOpenFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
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
