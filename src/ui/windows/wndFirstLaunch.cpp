/*
 * Builds a welcome window of fixed size whose controls have fixed places on a page that can
 * scroll. The constructor makes and places the controls, then connects both buttons to handlers
 * that close the window; the one for the settings opens the preferences afterwards. The icon is
 * set from AppIcon at two points, by ConfigureControls and by the canvas's own onOpening callback.
 */
#include "ui/windows/wndFirstLaunch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CoreWhiteLabel.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/ImageResources.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"

namespace {
// Makes a new picture object at each call, from the plain image and its 2x counterpart.
PictureTQRRef AppIcon() {
  return std::make_shared<PictureTQR>(ImageResources::Image(QStringLiteral("picAppIcon128px")),
                                      ImageResources::Image(QStringLiteral("picAppIcon128px2x")));
}
}  // namespace

wndFirstLaunch::wndFirstLaunch() {
  setWindowTitle(QStringLiteral("Welcome to Lumetra"));
  // A title bar and a close button, nothing to minimise or zoom.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(480, 370);
  // On a screen too small for it, the page scrolls.
  auto* page = new LockedPage(size());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ScrollingPage(page, this));
  // Centred on the main screen, not where the window manager finds room.
  CentredWhenShown = true;

  cvsAppIcon = new CanvasTQR(page);
  cvsAppIcon->setObjectName(QStringLiteral("cvsAppIcon"));
  // Centred by its numbers: (480 - 96) / 2 = 192. The labels leave equal margins too, 20 + 440 +
  // 20 and 40 + 400 + 40, so another window width needs new x values here.
  page->Place(cvsAppIcon, {192, 24, 96, 96}, EdgeLocks::L | EdgeLocks::T);
  cvsAppIcon->setFocusPolicy(Qt::NoFocus);
  cvsAppIcon->onOpening = [this] { cvsAppIcon->SetBackdropTQR(AppIcon()); };

  lblBigInfo = new QLabel(QStringLiteral("Welcome to Lumetra"), page);
  page->Place(lblBigInfo, {20, 144, 440, 24}, EdgeLocks::L | EdgeLocks::T);
  // font() gives a copy, so the change shows only once it is set back on the label.
  QFont big = lblBigInfo->font();
  big.setPointSize(20);
  big.setBold(true);
  lblBigInfo->setFont(big);

  lblHelp = new QLabel(
      QStringLiteral(
          "Choose a display and resolution from the display icon in your system tray. "
          "Resolutions needing confirmation automatically revert if you don\u2019t keep them.\n\n"
          "Open Settings to customize your menu and login options. Press "
          "Ctrl+Alt+Shift+K if the system tray is crowded."),
      page);
  page->Place(lblHelp, {40, 184, 400, 112}, EdgeLocks::L | EdgeLocks::T);
  lblHelp->setWordWrap(true);
  lblBigInfo->setObjectName(QStringLiteral("lblBigInfo"));
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  for (QLabel* label : {lblBigInfo, lblHelp}) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }

  btnSettings = new QPushButton(QStringLiteral("Settings\u2026"), page);
  page->Place(btnSettings, {20, 330, 120, 20}, EdgeLocks::L | EdgeLocks::T);
  btnSettings->setAutoDefault(false);
  btnGetStarted = new QPushButton(QStringLiteral("Get Started"), page);
  page->Place(btnGetStarted, {340, 330, 120, 20}, EdgeLocks::L | EdgeLocks::T);
  btnGetStarted->setDefault(true);
  // Smaller than where its controls meet, the page scrolls.
  page->HoldControlsApart();
  connect(btnSettings, &QPushButton::clicked, this, [this] { btnSettings_Pressed(); });
  connect(btnGetStarted, &QPushButton::clicked, this, [this] { btnGetStarted_Pressed(); });
}

void wndFirstLaunch::ConfigureControls() { cvsAppIcon->SetBackdropTQR(AppIcon()); }

void wndFirstLaunch::keyPressEvent(QKeyEvent* event) {
  // Enter on the numeric keypad arrives with KeypadModifier set, so that bit is masked out and the
  // key still counts as plain. Ctrl+Return keeps its modifier and goes on to the base class.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    btnGetStarted->click();
    return;
  }
  WindowTQR::keyPressEvent(event);
}

void wndFirstLaunch::btnSettings_Pressed() {
  close();
  CoreWhiteLabel::ShowPreferencesWindow();
}

void wndFirstLaunch::btnGetStarted_Pressed() { close(); }
