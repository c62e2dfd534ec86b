#include "platform/statusbar/StatusBar.h"

#include <QSystemTrayIcon>

#include "foundation/RuntimeException.h"

QtStatusBar::QtStatusBar() = default;
QtStatusBar::~QtStatusBar() = default;

bool QtStatusBar::IsAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool QtStatusBar::CreateItem() {
  mItem = std::make_unique<QSystemTrayIcon>();
  return true;
}

void QtStatusBar::Configure(const QIcon& image, const QString& toolTip) {
  if (!mItem) throw NilObjectException(QStringLiteral("There is no status item to configure."));
  mItem->setIcon(image);
  mItem->setToolTip(toolTip);
  mItem->show();
}

void QtStatusBar::CloseItem() {
  if (!mItem) return;
  mItem->hide();
  mItem.reset();
}

bool QtStatusBar::HasItem() const { return mItem != nullptr; }

bool SimulatedStatusBar::CreateItem() {
  calls << QStringLiteral("CreateItem");
  if (refuseItem) return false;
  hasItem = true;
  return true;
}

void SimulatedStatusBar::Configure(const QIcon& newImage, const QString& newToolTip) {
  calls << QStringLiteral("Configure");
  if (!hasItem) throw NilObjectException(QStringLiteral("There is no status item to configure."));
  image = newImage;
  toolTip = newToolTip;
  shown = true;
}

void SimulatedStatusBar::CloseItem() {
  calls << QStringLiteral("CloseItem");
  if (!failClose.isEmpty()) {
    const QString message = failClose;
    failClose.clear();
    throw PlatformException(message);
  }
  hasItem = false;
  shown = false;
}

namespace Platform {
namespace {
std::unique_ptr<StatusBar>& Current() {
  static std::unique_ptr<StatusBar> bar = std::make_unique<SimulatedStatusBar>();
  return bar;
}
}  // namespace

StatusBar& statusBar() { return *Current(); }
void SetStatusBar(std::unique_ptr<StatusBar> bar) { Current() = std::move(bar); }
}  // namespace Platform
