/*
 * Builds a small window of fixed size that asks for a rating, and records the answer. The
 * constructor places the controls and wires the buttons and keys; Opening writes the two texts,
 * which depend on the product's name and the days in use. Rate and Don't Ask Again each store a
 * preference of their own before closing, while Not Now stores nothing.
 */
#include "services/wndRate.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "BuildInfo.h"
#include "app/SystemFonts.h"
#include "base/Scheduler.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalLocalization.h"
#include "platform/launcher/AppLauncher.h"
#include "services/RatingPrompt.h"
#include "services/ServiceWindowParts.h"
#include "ui/controls/ApplicationIconCanvas.h"

namespace {

QLabel* Label(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // Wrapped text starts at the top of its box, so a short translation leaves its spare room below.
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  return label;
}

}  // namespace

wndRate::wndRate() {
  setWindowTitle(QString());
  // With CustomizeWindowHint only the hints listed here apply: a title bar and a close button, but
  // no minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  // The controls sit on a page of their own; the window keeps to its size.
  QWidget* page = ServiceWindowParts::AddPage(this);
  page->setFixedSize(500, 205);
  // The window takes its size from the layout, which holds the fixed page, so the user cannot
  // resize it. This has to follow AddPage, which gives the window its layout.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  mAppIcon = new ApplicationIconCanvas(page);
  mAppIcon->setObjectName(QStringLiteral("cvsAppIcon"));
  mAppIcon->setGeometry(20, 14, 64, 64);
  mAppIcon->setFocusPolicy(Qt::NoFocus);

  mBigInfo = Label(page, QStringLiteral("lblBigInfo"));
  mBigInfo->setGeometry(96, 14, 384, 51);
  // Styled rather than given a font, so it still counts as the system font
  // at its default size.
  mBigInfo->setStyleSheet(QStringLiteral("font-weight: bold;"));

  mSmallInfo = Label(page, QStringLiteral("lblSmallInfo"));
  mSmallInfo->setGeometry(96, 77, 372, 14);
  mSmallInfo->setFont(SystemFonts::Small());

  mDontAskAgain = ServiceWindowParts::Button(page, QStringLiteral("btnDontAskAgain"),
                                             QStringLiteral("Don't Ask Again"));
  mDontAskAgain->setGeometry(20, 165, 134, 20);
  mNotNow =
      ServiceWindowParts::Button(page, QStringLiteral("btnNotNow"), QStringLiteral("Not Now"));
  mNotNow->setGeometry(302, 165, 86, 20);
  mRate = ServiceWindowParts::Button(page, QStringLiteral("btnRate"), QStringLiteral("Rate"));
  // The button ends at 400 + 80 = 480, leaving 20 to the page's edge at 500, and starts 12 after
  // Not Now, which ends at 302 + 86 = 388. A longer caption needs these numbers worked out again.
  mRate->setGeometry(400, 165, 80, 20);
  mRate->setDefault(true);
  setTabOrder(mDontAskAgain, mNotNow);
  setTabOrder(mNotNow, mRate);

  connect(mRate, &QPushButton::clicked, this, [this] { btnRate_Pressed(); });
  connect(mNotNow, &QPushButton::clicked, this, [this] { btnNotNow_Pressed(); });
  connect(mDontAskAgain, &QPushButton::clicked, this, [this] { btnDontAskAgain_Pressed(); });
  // A plain window has no default or cancel button of its own.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
    connect(new QShortcut(key, this), &QShortcut::activated, mRate, &QPushButton::click);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, mNotNow,
          &QPushButton::click);

  // Brings the window to its final size first, since centring depends on it.
  adjustSize();
  ServiceWindowParts::CentreOnMainScreen(this);
}

void wndRate::Opening() {
  const QDateTime now = Scheduler::CurrentClock().CurrentDateTime();
  // The present time is passed as the fallback for a first-use date that was never stored, so the
  // count still has two dates to work with.
  const QDateTime firstUse =
      CorePreferences::GetPrefsDateValue(CorePreferences::kFirstUseKey, now, {});
  const QString product = QString::fromUtf8(BuildInfo::kProductLabel);
  mBigInfo->setText(GlobalLocalization::LocalizeTQR(
      QStringLiteral("If you enjoy using ^0, would you mind taking a moment to rate it? It won't "
                     "take more than a minute. Thanks for your support!"),
      {product}));
  // The markers are filled by position: ^0 takes the product and ^1 the count, so 12 days in use
  // ends the sentence with "for 12 days."
  mSmallInfo->setText(GlobalLocalization::LocalizeTQR(
      QStringLiteral("You have been using ^0 for ^1 days."),
      {product, QString::number(RatingPrompt::DaysInUse(now, firstUse))}));
}

void wndRate::btnRate_Pressed() {
  Platform::appLauncher().OpenURL(RatingPrompt::ReviewURL());
  // Records that Rate was pressed, not that a review was written; nothing here learns what happens
  // on the page.
  CorePreferences::SetPrefsValue(QStringLiteral("HasRated"), true, false, {});
  close();
}

void wndRate::btnNotNow_Pressed() { close(); }

void wndRate::btnDontAskAgain_Pressed() {
  // A separate key from HasRated, so refusing and rating can be told apart later.
  CorePreferences::SetPrefsValue(QStringLiteral("AppStoreRateDontAskAgain"), true, false, {});
  close();
}
