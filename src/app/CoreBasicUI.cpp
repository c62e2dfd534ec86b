#include "app/CoreBasicUI.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QThread>

#include "app/DebugLogState.h"
#include "foundation/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/systemlog/SystemLog.h"
#include "services/TimerUpdateDebugLog.h"
#include "ui/controls/ExtensionGraphics.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/wndAbout.h"

namespace DebugLogState {
QMutex& Mutex() {
  static QMutex mutex;
  return mutex;
}
QStringList& Buffer() {
  static QStringList buffer;
  return buffer;
}
QStringList& Queue() {
  static QStringList queue;
  return queue;
}
void AppendToQueue(const QString& line) {
  QStringList& queue = Queue();
  if (queue.size() > kKeptBeforeInsert) queue.remove(0, queue.size() - kKeptBeforeInsert);
  queue.append(line);
}
}  // namespace DebugLogState

namespace CoreBasicUI {

TimerUpdateDebugLog* tmrUpdateDebugLog = nullptr;

namespace {
void RestartDelivery() {
  if (!tmrUpdateDebugLog) return;
  tmrUpdateDebugLog->SetPeriod(100);
  if (tmrUpdateDebugLog->RunMode() == Scheduler::Timer::Mode::Off)
    tmrUpdateDebugLog->SetRunMode(Scheduler::Timer::Mode::Single);
  else
    tmrUpdateDebugLog->Reset();
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}
}  // namespace

void DebugLogTQR(const QString& text) {
  {
    QMutexLocker lock(&DebugLogState::Mutex());
    QStringList& buffer = DebugLogState::Buffer();
    if (buffer.size() > DebugLogState::kKeptBeforeInsert)
      buffer.resize(DebugLogState::kKeptBeforeInsert);
    Platform::systemLog().Write(text);
    buffer.prepend(text);
    if (tmrUpdateDebugLog) DebugLogState::AppendToQueue(text);
  }
  if (!tmrUpdateDebugLog) return;
  // The timer belongs to the main thread; a worker's line restarts it there.
  if (OnMainThread())
    RestartDelivery();
  else
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RestartDelivery, Qt::QueuedConnection);
}

void DebugLogShow() {
  // The viewer window arrives with the debug-log services; until then there
  // is nothing to show.
  if (TimerUpdateDebugLog::OpenViewer()) return;
}

}  // namespace CoreBasicUI

namespace GlobalMethods {
QStringList DebugLog() {
  QMutexLocker lock(&DebugLogState::Mutex());
  return DebugLogState::Buffer();
}
void ClearDebugLog() {
  QMutexLocker lock(&DebugLogState::Mutex());
  DebugLogState::Buffer().clear();
}
}  // namespace GlobalMethods

namespace CoreBasicUI {

QApplication* NSAppTQR = nullptr;
std::shared_ptr<LegacyUpdateEngine> xUpdateChecker;
std::shared_ptr<QObject> xSparkleChecker;

void ShowAboutWindow() {
  if (auto* about = Windowing::FirstOpenWindow<wndAbout>()) {
    about->Show(QString(), false);
    return;
  }
  auto* about = new wndAbout();
  about->SetAnimationStyle(1);
  about->Show(QString(), false);
}

void ActivateApplication() { Platform::activation().ActivateIgnoringOtherApps(); }

int MsgDialogTQR(int icon, const QString& message, const QString& explanation, bool actionVisible,
                 const QString& actionCaption, bool cancelVisible, const QString& cancelCaption,
                 bool alternateVisible, const QString& alternateCaption) {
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
  QPixmap pic = FolderItemExtension::IconTQR(file, size);
  QPixmap pic2x = FolderItemExtension::IconTQR(file, size * 2);
  if (fallback) {
    if (pic.isNull()) pic = ExtensionGraphics::CloneTQR(fallback->Pic);
    if (pic2x.isNull()) pic2x = ExtensionGraphics::CloneTQR(fallback->Pic2x);
  }
  if (pic.isNull()) return fallback;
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
