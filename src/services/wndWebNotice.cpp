#include "services/wndWebNotice.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/MenuItemAccessors.h"
#include "foundation/CorePreferences.h"
#include "foundation/UniversalExtension.h"
#include "services/ServiceWindowParts.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/NamedTextColour.h"

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 550;
const QString kSeparator = QStringLiteral(",");
constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;

}  // namespace

wndWebNotice::wndWebNotice() {
  setWindowTitle(QString());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setMinimumSize(640, 550);
  setMaximumSize(32000, 32000);
  // The controls sit on a page of their own and keep to their edges; on a
  // screen too small for the window, the page scrolls.
  LockedPage* page = ServiceWindowParts::AddLockedPage(this, QSize(kWidth, kHeight), true);
  mPage = page;
  resize(kWidth, kHeight);

  mBigInfo = new QLabel(QStringLiteral("Important notice from Tesmer Software!"), mPage);
  mBigInfo->setObjectName(QStringLiteral("lblBigInfo"));
  mBigInfo->setTextFormat(Qt::PlainText);
  mBigInfo->setAlignment(Qt::AlignCenter);
  // Styled rather than given a font, so it still counts as the system font
  // at its default size.
  mBigInfo->setStyleSheet(QStringLiteral("font-weight: bold;"));
  Windowing::KeepNamedTextColour(mBigInfo, QColor(255, 0, 0));

  mFrame = new QFrame(mPage);
  mFrame->setObjectName(QStringLiteral("Rectangle1"));
  mFrame->setStyleSheet(QStringLiteral(
      "#Rectangle1 { background: palette(base); border: 1px solid palette(text); }"));

  mMessage = new HTMLViewerTQR(mPage);
  mMessage->setObjectName(QStringLiteral("htmlMessage"));
  mMessage->setFrameShape(QFrame::NoFrame);
  mMessage->SetUnshownText(QStringLiteral("This notice could not be shown."));

  mIgnore =
      ServiceWindowParts::Button(mPage, QStringLiteral("btnIgnore"), QStringLiteral("Ignore"));
  mRemindLater = ServiceWindowParts::Button(mPage, QStringLiteral("btnRemindMeLater"),
                                            QStringLiteral("Remind Later"));
  mDone = ServiceWindowParts::Button(mPage, QStringLiteral("btnDone"), QStringLiteral("Done"));
  connect(mIgnore, &QPushButton::clicked, this, [this] { btnIgnore_Pressed(); });
  connect(mRemindLater, &QPushButton::clicked, this, [this] { btnRemindMeLater_Pressed(); });
  connect(mDone, &QPushButton::clicked, this, [this] { btnDone_Pressed(); });

  page->Place(mBigInfo, {20, 14, 660, 17}, L | T | R);
  page->Place(mFrame, {20, 42, 660, 448}, L | T | R | B);
  // Inside the frame's line.
  page->Place(mMessage, {21, 43, 658, 446}, L | T | R | B);
  page->Place(mIgnore, {20, 510, 80, 20}, L | B);
  page->Place(mRemindLater, {473, 510, 115, 20}, R | B);
  page->Place(mDone, {600, 510, 80, 20}, R | B);
  page->HoldControlsApart();
  ServiceWindowParts::CentreOnMainScreen(this);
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
