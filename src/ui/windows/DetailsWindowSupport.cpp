#include "ui/windows/DetailsWindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/CoreBasicUI.h"
#include "foundation/DebugLog.h"
#include "io/FolderItemExtension.h"
#include "platform/OwnFiles.h"
#include "ui/windows/MsgBoxTQR.h"

namespace DetailsWindowSupport {

QIcon IconOf(const PictureTQRRef& picture) {
  QIcon icon;
  if (!picture) return icon;
  if (picture->Pic) icon.addPixmap(QPixmap::fromImage(*picture->Pic));
  if (picture->Pic2x) {
    QPixmap twice = QPixmap::fromImage(*picture->Pic2x);
    twice.setDevicePixelRatio(2);
    icon.addPixmap(twice);
  }
  return icon;
}

Qt::ToolButtonStyle ButtonStyle(int viewMode) {
  if (viewMode == 2) return Qt::ToolButtonIconOnly;
  if (viewMode == 3) return Qt::ToolButtonTextOnly;
  return Qt::ToolButtonTextUnderIcon;
}

QAction* ToolbarItem(const QToolBar* toolbar, const QString& identifier) {
  for (QAction* action : toolbar->actions())
    if (action->objectName() == identifier) return action;
  return nullptr;
}

QVBoxLayout* BuildFrame(QWidget* window, const QString& title, QSize size, QSize minimum,
                        QToolBar*& toolbar) {
  window->setWindowTitle(title);
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowMaximizeButtonHint);
  window->resize(size);
  window->setMinimumSize(minimum);
  window->setMaximumSize(32000, 32000);
  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  toolbar = new QToolBar(window);
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
  outer->addWidget(toolbar);
  return outer;
}

void CentreOnFrontScreen(QWidget* window) {
  QScreen* screen = nullptr;
  if (const QWidget* front = QApplication::activeWindow()) screen = front->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) window->move(screen->availableGeometry().center() - window->rect().center());
}

void ExportReport(const QString& dialogTitle, const QString& suggestedName, const QString& report) {
  const FolderItem file =
      FolderItemExtension::GetSaveFileTQR(dialogTitle, QString(), suggestedName, FolderItem());
  if (file.IsNone()) return;
  // Replaced atomically: a failed export leaves the earlier file whole.
  const int error = OwnFiles::ReplaceFile(file.NativePath(), report.toUtf8(), 0644);
  if (error == 0) return;
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display report export failed: ") +
                           OwnFiles::SystemError(error));
  CoreBasicUI::MsgBoxTQR(
      QStringLiteral(
          "The display report could not be saved. Please choose another folder and try again."),
      false, true, false, nullptr);
}

}  // namespace DetailsWindowSupport
