/*
 * Shows a text through the program's own box or a QMessageBox, always on the application's thread,
 * or keeps it in a list for tests. The box in use sits in a slot reached through the Platform
 * functions, and the own box in a separate function that the Qt version looks up at each show.
 */
#include "platform/messagebox/PlainMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextDocument>
#include <QThread>

#include "platform/ServiceSlot.h"

namespace {
std::function<void(const QString&)>& OwnBox() {
  static std::function<void(const QString&)> own;
  return own;
}
}  // namespace

void QtPlainMessageBox::Show(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no thread to show on, so the text is dropped.
  if (!app) return;
  auto show = [text] {
    if (const auto& own = OwnBox()) {
      own(text);
      return;
    }
    // For "Failed\n\nDisk full" the gap is 6: the header is "Failed" and the explanation starts at
    // 8, after both line breaks.
    qsizetype gap = text.indexOf(QStringLiteral("\n\n"));
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setIcon(QMessageBox::NoIcon);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(gap < 0 ? text : text.left(gap));
    // The explanation label guesses its format; hand it escaped rich text so
    // outside text never turns into markup.
    if (gap >= 0) box.setInformativeText(Qt::convertFromPlainText(text.mid(gap + 2)));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
  };
  // A blocking queued call to one's own thread would wait for itself forever, so the main thread
  // calls directly.
  if (QThread::currentThread() == app->thread())
    show();
  else
    QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
}

// Show may be called from several threads, so the list is touched under the lock.
void RecordingPlainMessageBox::Show(const QString& text) {
  QMutexLocker lock(&mMutex);
  mShown.append(text);
}

QStringList RecordingPlainMessageBox::Shown() const {
  QMutexLocker lock(&mMutex);
  return mShown;
}

void RecordingPlainMessageBox::Clear() {
  QMutexLocker lock(&mMutex);
  mShown.clear();
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<PlainMessageBox, RecordingPlainMessageBox>(); }
}  // namespace

PlainMessageBox& plainMessageBox() { return *Current(); }
void SetPlainMessageBox(std::unique_ptr<PlainMessageBox> box) { Current() = std::move(box); }
void SetOwnMessageBox(std::function<void(const QString&)> show) { OwnBox() = std::move(show); }
}  // namespace Platform
