#include "app/CoreBasicUI.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>

#include "app/App.h"
#include "app/ExtensionGraphics.h"
#include "base/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/systemlog/SystemLog.h"

namespace CoreBasicUI {

TimerUpdateDebugLog* tmrUpdateDebugLog = nullptr;

namespace {
WindowOpeners NoOpeners() {
  WindowOpeners openers;
  openers.showAbout = [] {};
  openers.showDebugLog = [] {};
  openers.showPreferences = [] {};
  openers.showVersionHistory = [](const QUrl&) {};
  openers.showCheckForUpdates = [](const QString&, bool) {};
  openers.showBugReporter = [] {};
  return openers;
}
}  // namespace

WindowOpeners& windowOpeners() {
  static WindowOpeners openers = NoOpeners();
  return openers;
}

void ResetWindowOpeners() { windowOpeners() = NoOpeners(); }

void DebugLogShow() { windowOpeners().showDebugLog(); }

}  // namespace CoreBasicUI

namespace CoreBasicUI {

QApplication* NSAppTQR = nullptr;
std::shared_ptr<LegacyUpdateEngine> xUpdateChecker;
std::shared_ptr<QObject> xSparkleChecker;

void ShowAboutWindow() { windowOpeners().showAbout(); }

void ActivateApplication() { Platform::activation().ActivateIgnoringOtherApps(); }

int MsgDialogTQR(int icon, const QString& message, const QString& explanation, bool actionVisible,
                 const QString& actionCaption, bool cancelVisible, const QString& cancelCaption,
                 bool alternateVisible, const QString& alternateCaption) {
  // No question during a quit: it would hold the quit up; the answer is Cancel.
  if (const App* app = App::Running(); app && app->IsTerminating()) return 0;
  MessageDialogRequest request;
  request.icon = icon;
  request.action = {actionVisible, actionCaption};
  request.cancel = {cancelVisible, cancelCaption};
  request.alternate = {alternateVisible, alternateCaption};
  request.message = message;
  request.explanation = explanation;
  switch (Platform::messageDialogs().ShowMessageDialog(request)) {
    case DialogButton::Action:
      return 1;
    case DialogButton::Alternate:
      return -1;
    default:
      return 0;
  }
}

PictureTQRRef IconRetinaTQR(const FolderItem& file, int size, const PictureTQRRef& fallback) {
  if (file.IsNone()) throw NilObjectException();
  if (!file.Exists()) return fallback;
  PictureRef pic = ExtensionGraphics::PictureFrom(FolderItemExtension::IconTQR(file, size));
  PictureRef pic2x = ExtensionGraphics::PictureFrom(FolderItemExtension::IconTQR(file, size * 2));
  if (fallback) {
    if (!pic && fallback->Pic) pic = ExtensionGraphics::CloneTQR(fallback->Pic);
    if (!pic2x && fallback->Pic2x) pic2x = ExtensionGraphics::CloneTQR(fallback->Pic2x);
  }
  if (!pic) return fallback;
  return std::make_shared<PictureTQR>(pic, pic2x);
}

void RemoveMenuItemTQR(QMenu* menu, QAction* item) {
  if (!menu) throw NilObjectException();
  // A menu holds an action at most once; one outside it is left alone.
  if (item) menu->removeAction(item);
}

QScreen* ScreenTQR(const QWidget* window) {
  if (!window) throw NilObjectException();
  const QPoint corner = window->geometry().topLeft();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().contains(corner)) return screen;
  return nullptr;
}

QColor SecondaryLabelColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::PlaceholderText);
}

QColor DarkHighlightColor() {
  return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor InactiveHighlightColor() {
  return QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
}

}  // namespace CoreBasicUI
