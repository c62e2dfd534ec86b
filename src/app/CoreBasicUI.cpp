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
#include "platform/launcher/AppLauncher.h"
#include "platform/messagebox/PlainMessageBox.h"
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
  openers.showMsgBoxWindow = [](const QString& text, bool quotesToDouble, bool, bool, QWidget*) {
    Platform::plainMessageBox().Show(quotesToDouble ? WithDoubleQuotes(text) : text);
  };
  return openers;
}
}  // namespace

// Built on first use and returned by reference, so assigning a field replaces that opener for
// later callers.
WindowOpeners& windowOpeners() {
  static WindowOpeners openers = NoOpeners();
  return openers;
}

void ResetWindowOpeners() { windowOpeners() = NoOpeners(); }

void DebugLogShow() { windowOpeners().showDebugLog(); }

// Replaces every apostrophe as well, not just paired quotes: 'Bob's' becomes "Bob"s".
QString WithDoubleQuotes(const QString& text) {
  QString replaced = text;
  return replaced.replace(QLatin1Char('\''), QLatin1Char('"'));
}

void MsgBoxTQR(const QString& text, bool quotesToDouble, bool modal, bool asSheet,
               QWidget* parent) {
  // A sheet needs a parent to attach to, so a modal sheet without one goes to the plain box too.
  // Text sent to the opener instead still has its quotes unreplaced; the flag travels with it.
  if (modal && !(asSheet && parent)) {
    // Through the platform's box, which the start-up points at ours; tests
    // record there, a program without a display writes to its error stream.
    Platform::plainMessageBox().Show(quotesToDouble ? WithDoubleQuotes(text) : text);
    return;
  }
  windowOpeners().showMsgBoxWindow(text, quotesToDouble, modal, asSheet, parent);
}

QString NoBrowserText(const QString& url) {
  return QStringLiteral(
             "No web browser could be opened.\n\n"
             "Lumetra could not open this address in a web browser. To open it yourself, "
             "select the address, copy it (Ctrl+C) and paste it into a browser:\n\n") +
         url;
}

// False means the failure was reported before OpenWebPage returned. A later failure is still
// logged and shown, but the caller has already been given true.
bool OpenURLOrOfferCopy(const QString& url, std::function<void()> opened) {
  // The desktop's opener may tell only after it has ended that no browser
  // took the address: the box shows then.
  auto failedAtOnce = std::make_shared<bool>(false);
  // Shared rather than plain locals, because the failure callback may run after this function has
  // returned.
  auto waiting = std::make_shared<bool>(true);
  Platform::appLauncher().OpenWebPage(
      url,
      [url, failedAtOnce, waiting](const QString& failure) {
        if (*waiting) *failedAtOnce = true;
        DebugLogTQR(QStringLiteral("Could not open ") + url +
                    QStringLiteral(" in a web browser: ") + failure);
        // Quotes stay as they are, since an apostrophe in the address would otherwise be changed
        // and the copied address would be wrong.
        MsgBoxTQR(NoBrowserText(url), false, true, false, nullptr);
      },
      std::move(opened));
  *waiting = false;
  return !*failedAtOnce;
}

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
  // Anything but Action or Alternate counts as Cancel and gives 0, the same answer as during a
  // quit.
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
  // Each missing size is filled on its own, so the file's normal icon can be paired with the
  // fallback's double-size one.
  if (fallback) {
    if (!pic && fallback->Pic) pic = ExtensionGraphics::CloneTQR(fallback->Pic);
    if (!pic2x && fallback->Pic2x) pic2x = ExtensionGraphics::CloneTQR(fallback->Pic2x);
  }
  // The normal size is required: a double-size picture alone is dropped for the fallback, while a
  // missing double size is passed on as null.
  if (!pic) return fallback;
  return std::make_shared<PictureTQR>(pic, pic2x);
}

// A null menu raises, a null item is ignored. Removing an action does not delete it; its owner
// keeps it.
void RemoveMenuItemTQR(QMenu* menu, QAction* item) {
  if (!menu) throw NilObjectException();
  // A menu holds an action at most once; one outside it is left alone.
  if (item) menu->removeAction(item);
}

// The top-left corner alone decides, so a window spanning two screens belongs to the one holding
// that corner. The position is in screen coordinates only for a top-level window.
QScreen* ScreenTQR(const QWidget* window) {
  if (!window) throw NilObjectException();
  const QPoint corner = window->geometry().topLeft();
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().contains(corner)) return screen;
  // Reached when the corner lies off every screen, as with a window dragged past the left edge;
  // callers must expect null.
  return nullptr;
}

// Read from the palette on each call, so a changed palette shows at the next call. The Active
// group is used whether or not a window has the focus.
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
