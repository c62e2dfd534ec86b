#include "services/wndWebNotice.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/MenuItemAccessors.h"
#include "foundation/CorePreferences.h"
#include "foundation/UniversalExtension.h"
#include "services/ServiceWindowParts.h"
#include "ui/controls/HTMLViewerTQR.h"

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 550;
const QString kSeparator = QStringLiteral(",");

}  // namespace

wndWebNotice::wndWebNotice() {
  setWindowTitle(QString());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  // The controls sit on a page of their own.
  mPage = ServiceWindowParts::AddPage(this);
  mPage->setMinimumSize(640, 550);
  mPage->setMaximumSize(32000, 32000);
  mPage->installEventFilter(this);
  resize(kWidth, kHeight);

  mBigInfo = new QLabel(QStringLiteral("Important notice from Tesmer Software!"), mPage);
  mBigInfo->setObjectName(QStringLiteral("lblBigInfo"));
  mBigInfo->setTextFormat(Qt::PlainText);
  mBigInfo->setAlignment(Qt::AlignCenter);
  // Styled rather than given a font, so it still counts as the system font
  // at its default size.
  mBigInfo->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(255, 0, 0);"));

  mFrame = new QFrame(mPage);
  mFrame->setObjectName(QStringLiteral("Rectangle1"));
  mFrame->setStyleSheet(
      QStringLiteral("#Rectangle1 { background: white; border: 1px solid black; }"));

  mMessage = new HTMLViewerTQR(mPage);
  mMessage->setObjectName(QStringLiteral("htmlMessage"));
  mMessage->setFrameShape(QFrame::NoFrame);

  mIgnore =
      ServiceWindowParts::Button(mPage, QStringLiteral("btnIgnore"), QStringLiteral("Ignore"));
  mRemindLater = ServiceWindowParts::Button(mPage, QStringLiteral("btnRemindMeLater"),
                                            QStringLiteral("Remind Later"));
  mDone = ServiceWindowParts::Button(mPage, QStringLiteral("btnDone"), QStringLiteral("Done"));
  connect(mIgnore, &QPushButton::clicked, this, [this] { btnIgnore_Pressed(); });
  connect(mRemindLater, &QPushButton::clicked, this, [this] { btnRemindMeLater_Pressed(); });
  connect(mDone, &QPushButton::clicked, this, [this] { btnDone_Pressed(); });

  LayOut();
  ServiceWindowParts::CentreOnMainScreen(this);
}

void wndWebNotice::LayOut() {
  const int dx = mPage->width() - kWidth;
  const int dy = mPage->height() - kHeight;
  mBigInfo->setGeometry(20, 14, 660 + dx, 17);
  mFrame->setGeometry(20, 42, 660 + dx, 448 + dy);
  const QRect frame = mFrame->geometry();
  mMessage->setGeometry(frame.left() + 1, frame.top() + 1, frame.width() - 2, frame.height() - 2);
  mIgnore->setGeometry(20, 510 + dy, 80, 20);
  mRemindLater->setGeometry(473 + dx, 510 + dy, 115, 20);
  mDone->setGeometry(600 + dx, 510 + dy, 80, 20);
}

void wndWebNotice::Opening() { LayOut(); }

bool wndWebNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mPage && event->type() == QEvent::Resize) LayOut();
  return WindowTQR::eventFilter(watched, event);
}

void wndWebNotice::btnDone_Pressed() { close(); }

// A reminder would only repeat the close: the notice is acknowledged all the same.
void wndWebNotice::btnRemindMeLater_Pressed() { close(); }

void wndWebNotice::btnIgnore_Pressed() {
  AddToList(QStringLiteral("WebNoticesIgnored"), ThisUUID);
  close();
}

void wndWebNotice::Closing() { AddToList(QStringLiteral("WebNoticesAcknowledged"), ThisUUID); }

void wndWebNotice::AddToList(const QString& key, qint64 uuid) {
  QList<qint64> ids =
      UniversalExtension::SplitIntegerArrayTQR(CorePreferences::GetPrefsStrValue(key), kSeparator);
  if (ids.contains(uuid)) return;
  ids.append(uuid);
  CorePreferences::SetPrefsValue(key, UniversalExtension::JoinIntegerArrayTQR(ids, kSeparator));
}

void wndWebNotice::Event_MenuBarSelected() {
  WindowTQR::Event_MenuBarSelected();
  for (DesktopMenuItemTQR* item : {EditCopy(), EditSelectAll()})
    if (item) item->Enable();
}

bool wndWebNotice::HandleMenuItem(const QString& itemName) {
  if (WindowTQR::HandleMenuItem(itemName)) return true;
  // The viewer's own editing, so the notice's text can be selected and copied;
  // the page is read-only, so Cut, Paste and Clear change nothing.
  return ServiceWindowParts::HandleViewerEdit(mMessage, itemName);
}
