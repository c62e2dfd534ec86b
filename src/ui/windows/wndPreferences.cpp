/*
 * Builds and runs the preferences window: a toolbar above a stack of panes, with a height that
 * follows the pane in view. ShowShared brings up an open window or builds one; toolbar clicks
 * reach ChangeTitle, which pushes the pane's button and resizes the content, animated or at once.
 * Readings of the login item and of the file manager permission end in LayoutGeneral and, with the
 * General pane in view, in a new height. Code that fills in checkboxes holds assigningValues
 * through Muted, and the change handlers return at once while it is set, so a refresh is not taken
 * for a user's click.
 */
#include "ui/windows/wndPreferences.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/App.h"
#include "app/CoreBasicUI.h"
#include "app/ExtensionRectControl.h"
#include "app/SystemFonts.h"
#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/CoreEngine.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/workspace/Workspace.h"
#include "statusmenu/MenuSymbols.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/ImageResources.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/TextFit.h"
#include "ui/windowing/WindowPrefs.h"
#include "ui/windows/LoginItemController.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/PrefsPanes.h"
#include "ui/windows/settings/ccDebugSettings.h"

namespace {
constexpr int kWidth = 481;
constexpr int kPanelHeight = 431;
constexpr int kLoginStatusPeriodMs = 2500;
const QString kWindowKey = QStringLiteral("WindowPreferences");
const QString kDefaultFinderHelp =
    QStringLiteral("Works with file manager desktop sorting set to None or Snap to Grid.");
const QString kIconPositionsTip = QStringLiteral(
    "Remember positions when the file manager uses None or Snap to Grid. The system may ask "
    "permission to control the file manager.");
const QString kIconPositionsUnavailable =
    QStringLiteral("Desktop icon positions cannot be kept on this desktop");
bool IconPositionsAvailable() { return Platform::fileManagerAutomation().IsAvailable(); }

// The panes' toolbar buttons: identifier, caption, symbol and the pictures
// used when there is no symbol. A new pane is one row here and one page.
struct PaneButton {
  const char* identifier;
  const char* caption;
  const char* symbol;
  const char* picture;
};
// A row's index is its pane number, used both for kPaneButtons and for panMain->setCurrentIndex.
// The rows, the pane constants and the order in which pages are added to panMain therefore have to
// agree, or a button would open another button's pane.
constexpr PaneButton kPaneButtons[] = {
    {"btnGeneral", "General", "gearshape", "picToolbarGeneralModern"},
    {"btnSoftwareUpdate", "Updates", "arrow.triangle.2.circlepath",
     "picToolbarSoftwareUpdateModern"},
    {"btnDebug", "Debug", "ladybug", "picToolbarDebugModern"},
};

PictureTQRRef TwoResolutions(const QString& name) {
  return std::make_shared<PictureTQR>(ImageResources::Image(name),
                                      ImageResources::Image(name + QStringLiteral("2x")));
}

CrossToolbarItemRef ButtonItem(const PaneButton& button) {
  PictureTQRRef icon = MenuSymbols::PictureAsset(QString::fromLatin1(button.symbol), 32);
  if (!icon) icon = TwoResolutions(QString::fromLatin1(button.picture));
  return std::make_shared<CrossToolbarItemTQR>(
      QString::fromLatin1(button.identifier), QString::fromLatin1(button.caption), QVariant(), icon,
      nullptr, ToolbarItemStyle::kToggle, true, false);
}

CrossToolbarItemRef FlexibleSpace() {
  return std::make_shared<CrossToolbarItemTQR>(QString(), QString(), QVariant(), nullptr, nullptr,
                                               ToolbarItemStyle::kFlexibleSpace, true, false);
}

// Sets a window's mute flag for a scope and puts the earlier value back,
// also when an exception passes.
class Muted {
 public:
  // Guards nest, since each puts back what it found: UpdateLoginStatus mutes again inside
  // ConfigureControls, and its guard restores true, so the flag stays set until ConfigureControls
  // ends. The flag is held by reference and has to outlive the guard.
  explicit Muted(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
  ~Muted() { mFlag = mWas; }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

 private:
  bool& mFlag;
  bool mWas;
};

bool Preference(const QString& key) { return CorePreferences::GetPrefsBoolValue(key, {}, false); }
void SetPreference(const QString& key, bool value) {
  CorePreferences::SetPrefsValue(key, value, false, {});
}

// Runs done once the window has its new height. The animation belongs to the
// window: closing the window ends it without calling done.
void AnimateContentHeight(wndPreferences& window, int, int height, std::function<void()> done) {
  auto* animation = new QVariantAnimation(&window);
  // ChangeTitle finds a running resize by this name among the window's direct children, so both
  // the name and the parent matter.
  animation->setObjectName(QStringLiteral("smoothResize"));
  animation->setStartValue(window.ContentHeight());
  animation->setEndValue(height);
  animation->setDuration(180);
  QObject::connect(animation, &QVariantAnimation::valueChanged, &window,
                   [&window](const QVariant& value) { window.SetContentHeight(value.toInt()); });
  // Stopping an animation before its end does not emit finished, so a resize that ChangeTitle cuts
  // short does not run done and cannot bring up the pane of an earlier click.
  QObject::connect(animation, &QVariantAnimation::finished, &window,
                   [&window, height, done = std::move(done)] {
                     window.SetContentHeight(height);
                     done();
                   });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
}  // namespace

// Hands out a reference to one function shared by all windows; assigning to it replaces the
// animation. A replacement has to call its last argument once the height is reached, because
// ChangeTitle has put up the blank page and leaves it to that call to show the pane.
wndPreferences::SmoothResize& wndPreferences::smoothResize() {
  static SmoothResize resize = &AnimateContentHeight;
  return resize;
}

wndPreferences::wndPreferences() {
  ShowsMenuBar = true;
  // Minimisable, as a Linux desktop lets every document window be; its size
  // follows the pane, so it has no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window follows its content: the pane switch sets the height.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  mContent = new QWidget(this);
  mContent->setFixedSize(kWidth, kPanelHeight);
  panMain = new QStackedWidget(mContent);
  panMain->setObjectName(QStringLiteral("panMain"));
  panMain->setGeometry(0, 0, kWidth, kPanelHeight);
  auto* general = new QWidget(panMain);
  panMain->addWidget(general);
  CreateGeneralPage(general);
  panMain->setCurrentIndex(kGeneral);

  // Taller than the screen's free area, the pane scrolls under the toolbar.
  layout->addWidget(new ScrollingPage(mContent, this));

  // The built toolbar goes above the content; the facade itself has no view.
  xToolbar = new CrossToolbarTQR(this);
  xToolbar->setObjectName(QStringLiteral("xToolbar"));
  connect(xToolbar, &CrossToolbarTQR::Action, this,
          [this](const CrossToolbarItemRef& item) { xToolbar_Action(item->Identifier); });
}

wndPreferences::~wndPreferences() = default;

// The rectangles give each control its x, width and designed height. Their y is a starting value:
// LayoutGeneral places all of these controls but chkStartAtLogin anew.
void wndPreferences::CreateGeneralPage(QWidget* general) {
  const QFont small = SystemFonts::Small();
  const auto label = [&](const char* name, const QString& text, QRect place) {
    auto* made = new QLabel(text, general);
    made->setObjectName(QString::fromLatin1(name));
    made->setTextFormat(Qt::PlainText);
    made->setFont(small);
    // One line at the usual font sizes; a larger font wraps rather than cuts.
    made->setWordWrap(true);
    made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    made->setGeometry(place);
    // LayoutGeneral may make the label taller, so the designed height is kept apart; without it a
    // line that once grew could not shrink back when its text gets shorter.
    made->setProperty("designedHeight", place.height());
    return made;
  };
  const auto checkbox = [&](const char* name, const QString& text, const QString& help,
                            QRect place) {
    auto* made = new CheckboxTQR(general);
    made->setObjectName(QString::fromLatin1(name));
    made->setText(text);
    made->setToolTip(help);
    made->setGeometry(place);
    return made;
  };
  const auto button = [&](const char* name, const QString& text, QRect place) {
    auto* made = new QPushButton(text, general);
    made->setObjectName(QString::fromLatin1(name));
    made->setAutoDefault(false);
    made->setGeometry(place);
    made->hide();
    return made;
  };

  chkStartAtLogin =
      checkbox("chkStartAtLogin", QStringLiteral("Open Lumetra at login"),
               QStringLiteral("Automatically open Lumetra when you sign in to this computer."),
               {20, 20, 244, 20});
  lblHasInstalledLoginItem =
      label("lblHasInstalledLoginItem",
            QStringLiteral("Allow Lumetra in Login Items to finish setup."), {40, 46, 421, 14});
  lblHasInstalledLoginItem->hide();
  chkDisplayUnsafe = checkbox(
      "chkDisplayUnsafe", QStringLiteral("Include unsafe display modes"),
      QStringLiteral("Show additional modes that this display does not report as supported."),
      {20, 128, 441, 20});
  lblUnsafeHelp = label("lblUnsafeHelp",
                        QStringLiteral("Additional modes may cause a blank screen or an "
                                       "unsupported signal. Choose a resolution supported by "
                                       "your display."),
                        {40, 152, 421, 42});

  // Each pane sits on a page of its own and keeps the height it chose: the
  // page panel would stretch a pane that is one of its pages.
  const auto pane = [this] {
    auto* holder = new QWidget(panMain);
    panMain->addWidget(holder);
    return holder;
  };
  ccSoftwareUpdate1 = new ccSoftwareUpdate(pane());
  ccDebugSettings1 = new ccDebugSettings(pane());
  // With this blank page panMain holds four, indices 0 to 3. It has to stay last: ChangeTitle
  // reaches it as count() - 1, and ShowShared leaves it out of the saved range with count() - 2.
  pane();

  cvsLoginInstalled = new CanvasTQR(general);
  cvsLoginInstalled->setObjectName(QStringLiteral("cvsLoginInstalled"));
  cvsLoginInstalled->setFocusPolicy(Qt::NoFocus);
  cvsLoginInstalled->setGeometry(274, 23, 16, 16);
  cvsLoginInstalled->setToolTip(QStringLiteral("Login item status"));
  chkRememberDesktopIconPositions =
      checkbox("chkRememberDesktopIconPositions", QStringLiteral("Remember desktop icon positions"),
               kIconPositionsTip, {20, 72, 441, 20});
  btnLoginApproval =
      button("btnLoginApproval", QStringLiteral("Open Login Items\u2026"), {40, 72, 144, 20});
  sepStartup = new QFrame(general);
  sepStartup->setObjectName(QStringLiteral("sepStartup"));
  sepStartup->setFrameShape(QFrame::HLine);
  sepStartup->setFrameShadow(QFrame::Sunken);
  sepStartup->setGeometry(20, 56, 441, 1);
  lblIconPositionsHelp = label("lblIconPositionsHelp", kDefaultFinderHelp, {40, 96, 421, 14});
  btnFinderPermission =
      button("btnFinderPermission", QStringLiteral("Open Automation\u2026"), {40, 118, 154, 20});

  // Qt's default tab order is that of creation, which here differs from the order on the page:
  // chkDisplayUnsafe is made before the icon controls but sits below them. The chain follows the
  // page from top to bottom.
  QWidget::setTabOrder(chkStartAtLogin, btnLoginApproval);
  QWidget::setTabOrder(btnLoginApproval, chkRememberDesktopIconPositions);
  QWidget::setTabOrder(chkRememberDesktopIconPositions, btnFinderPermission);
  QWidget::setTabOrder(btnFinderPermission, chkDisplayUnsafe);

  chkStartAtLogin->onValueChanged = [this] { chkStartAtLogin_ValueChanged(); };
  chkDisplayUnsafe->onValueChanged = [this] { chkDisplayUnsafe_ValueChanged(); };
  chkRememberDesktopIconPositions->onValueChanged = [this] {
    chkRememberDesktopIconPositions_ValueChanged();
  };
  connect(btnLoginApproval, &QPushButton::clicked, this, [this] { btnLoginApproval_Pressed(); });
  connect(btnFinderPermission, &QPushButton::clicked, this,
          [this] { btnFinderPermission_Pressed(); });
}

// ---- Frame

int wndPreferences::ContentHeight() const { return mContent->maximumHeight(); }

// A fixed height sets minimum and maximum alike, which is why ContentHeight can read the value
// back from maximumHeight.
void wndPreferences::SetContentHeight(int height) { mContent->setFixedHeight(height); }

void wndPreferences::ShowShared() {
  if (auto* open = Windowing::FirstOpenWindow<wndPreferences>()) {
    open->Show(QString(), false);
    return;
  }
  // Building, fitting and opening measure the same texts again and again.
  const ExtensionRectControl::MeasuresKept measures;
  QWidget* front = QApplication::activeWindow();
  auto* window = new wndPreferences();
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(kWindowKey);
  window->SetAnimationStyle(1);
  // The toolbar comes first because it sets mHasUpdates and mHasDebug, which ChangeTitle consults
  // before it accepts a pane.
  window->ToolbarInitialize();
  window->ConfigureControls();
  // The panes' heights below follow their controls' text.
  Windowing::FitToText(window);
  // The last page is the blank one of the animated resize.
  const int last = window->panMain->count() - 2;
  // A stored pane out of range is pulled in: with four pages last is 2, so 7 becomes 2, and
  // ChangeTitle turns that into the General pane when there is no Debug button.
  window->ChangeTitle(std::clamp(saved.LastPanel, 0, last), false);
  window->IncludeInWindowMenu = false;
  window->adjustSize();
  QScreen* screen = front ? front->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    QRect place = window->frameGeometry();
    place.moveCenter(screen->availableGeometry().center());
    window->move(place.topLeft());
  }
  window->Show(QString(), false);
  window->panMain->update();
}

void wndPreferences::ToolbarInitialize() {
  // Kept before the reset: a Debug button once shown survives later rebuilds, though Alt may have
  // been held only when the window opened.
  const bool hadDebug = mHasDebug;
  // While mToolbarReady is false, ChangeTitle pushes no buttons and the status updates leave the
  // content height alone.
  mToolbarReady = mHasUpdates = mHasDebug = false;
  const WindowPrefs saved = CoreBasicUI::GetPrefsWindowValue(kWindowKey);
  QList<CrossToolbarItemRef> items;
  items << FlexibleSpace() << ButtonItem(kPaneButtons[kGeneral])
        << ButtonItem(kPaneButtons[kUpdates]);
  mHasUpdates = true;
  if (hadDebug || GlobalMethods::DebuggingEnabledTQR() ||
      QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier)) {
    items << ButtonItem(kPaneButtons[kDebug]);
    mHasDebug = true;
  }
  items << FlexibleSpace();
  // Always created visible: a toolbar hidden from the View menu shows again.
  xToolbar->CreateToolbar(nullptr, QStringLiteral("CF:WindowPreferences"), false, false,
                          saved.ToolbarViewMode, saved.ToolbarViewSize, true, items);
  if (App* app = App::Running()) app->ConfigureToolbarAppearance(xToolbar);
  ShowsToolbarButton = false;
  mToolbarReady = true;
}

// Releases the buttons, works out the new pane's height, pushes its button and switches, with the
// height set before the pane is shown. A pane number out of range, or one whose button is absent,
// becomes kGeneral: kDebug without a Debug button opens General.
void wndPreferences::ChangeTitle(int pane, bool animate) {
  if (pane < kGeneral || pane > kDebug || (pane == kUpdates && !mHasUpdates) ||
      (pane == kDebug && !mHasDebug))
    pane = kGeneral;
  const auto push = [this](int which, bool pushed) {
    if (mToolbarReady)
      xToolbar->SetButtonPushed(QString::fromLatin1(kPaneButtons[which].identifier), pushed);
  };
  push(kGeneral, false);
  if (mHasUpdates) push(kUpdates, false);
  if (mHasDebug) push(kDebug, false);

  int target = 0;
  switch (pane) {
    case kGeneral:
      LayoutGeneral();
      target = GeneralPaneHeight();
      break;
    case kUpdates:
      target = ccSoftwareUpdate1->y() + ccSoftwareUpdate1->height();
      break;
    default:
      target = ccDebugSettings1->y() + ccDebugSettings1->height();
      break;
  }
  setWindowTitle(QString::fromLatin1(kPaneButtons[pane].caption));
  push(pane, true);

  // A resize still under way gives way to this one.
  for (auto* running :
       findChildren<QVariantAnimation*>(QStringLiteral("smoothResize"), Qt::FindDirectChildrenOnly))
    running->stop();
  // Animates only between different pages of different height; otherwise the switch is made at
  // once. During an unfinished resize the current page is the blank one, so another click, even
  // for the same pane, can start a new animation from the height reached so far.
  if (animate && panMain->currentIndex() != pane && ContentHeight() != target) {
    // The pane shows once the window has its height.
    panMain->setCurrentIndex(panMain->count() - 1);
    smoothResize()(*this, width(), target, [this, pane] { panMain->setCurrentIndex(pane); });
    return;
  }
  SetContentHeight(target);
  panMain->setCurrentIndex(pane);
}

void wndPreferences::xToolbar_Action(const QString& identifier) {
  for (int pane = kGeneral; pane <= kDebug; ++pane) {
    if (identifier == QLatin1String(kPaneButtons[pane].identifier)) {
      ChangeTitle(pane, true);
      return;
    }
  }
  Platform::workspace().Beep();
}

void wndPreferences::RefreshAppearance() {
  mCalls << QStringLiteral("RefreshAppearance");
  const int page = panMain->currentIndex();
  ToolbarInitialize();
  // Has to follow ToolbarInitialize, so that the current pane's button is pushed on the new
  // toolbar.
  ChangeTitle(page, false);
  UpdateLoginStatus(true);
}

// ConfigureControls goes first: it finds out whether a consent request is under way, and
// RefreshFinderAuthorization starts no check while one is. The other way round, a check could take
// the request's place in mFinderPermissionThread.
void wndPreferences::Opening() {
  IncludeInWindowMenu = false;
  ConfigureControls();
  StartLoginStatusRefresh();
  RefreshFinderAuthorization();
}

void wndPreferences::Activated() {
  if (assigningValues) return;
  ConfigureControls();
  RefreshFinderAuthorization();
}

void wndPreferences::Closing() {
  if (mLoginStatusTimer) {
    // The action captures this, so the timer is switched off and its action cleared before the
    // window goes. StartLoginStatusRefresh makes a new timer if the window opens again.
    mLoginStatusTimer->SetRunMode(Scheduler::Timer::Mode::Off);
    mLoginStatusTimer->SetAction(nullptr);
    mLoginStatusTimer.reset();
  }
  SaveWindowState();
}

void wndPreferences::SaveWindowState() {
  // The blank page shows only while the height animates.
  const int page = std::min(panMain->currentIndex(), int(kDebug));
  CoreBasicUI::SetPrefsValue(this, kWindowKey, page);
}

// ---- General page

int wndPreferences::GeneralPaneHeight() const {
  // The lowest control's bottom plus a margin of 20, valid once LayoutGeneral has run. With both
  // buttons hidden and all heights as designed that is 152 + 42 + 20 = 214.
  return lblUnsafeHelp->y() + lblUnsafeHelp->height() + 20;
}

// Gives the help lines their heights, then places the controls from top to bottom, each by what
// lies above it, so the order of the steps matters. Callers set texts and button visibility first,
// since both change the result.
void wndPreferences::LayoutGeneral() {
  const auto top = [](QWidget* control, int y) { control->move(control->x(), y); };
  const auto bottom = [](const QWidget* control) { return control->y() + control->height(); };
  // A help line is as high as designed, or as its text needs in a larger font.
  // The page is laid out again at each activation and status change: a line
  // whose text, font and width stayed is not measured again.
  QLabel* const helps[] = {lblHasInstalledLoginItem, lblIconPositionsHelp, lblUnsafeHelp};
  for (size_t i = 0; i < std::size(helps); ++i) {
    QLabel* help = helps[i];
    MeasuredHelp& measured = mMeasuredHelps[i];
    if (!Windowing::ShowsText(help) || measured.width != help->width() ||
        measured.text != help->text() || measured.font != help->font()) {
      measured = {help->text(), help->font(), help->width(), Windowing::TextNeeds(help).height()};
    }
    // A line designed 14 high whose text needs 30 becomes 30 high; one that needs 12 stays at 14.
    help->resize(help->width(), std::max(help->property("designedHeight").toInt(), measured.needs));
  }
  cvsLoginInstalled->move(
      chkStartAtLogin->x() + chkStartAtLogin->width() + 10,
      static_cast<int>(chkStartAtLogin->y() +
                       (chkStartAtLogin->height() - cvsLoginInstalled->height()) / 2.0));
  // The designed places are the least; rows taller in a larger font push on.
  top(lblHasInstalledLoginItem, std::max(46, bottom(chkStartAtLogin) + 6));
  top(btnLoginApproval, std::max(72, bottom(lblHasInstalledLoginItem) + 12));
  // isHidden tells whether the button itself was hidden; isVisible would also be false in a window
  // not shown yet, and this runs before showing. At designed heights y is max(72, 40 + 32) = 72
  // without the button and max(124, 92 + 32) = 124 with it.
  const int y = btnLoginApproval->isHidden() ? std::max(72, bottom(chkStartAtLogin) + 32)
                                             : std::max(124, bottom(btnLoginApproval) + 32);
  top(sepStartup, y - 16);
  top(chkRememberDesktopIconPositions, y);
  top(lblIconPositionsHelp, y + chkRememberDesktopIconPositions->height() + 4);
  top(btnFinderPermission, lblIconPositionsHelp->y() + lblIconPositionsHelp->height() + 8);
  // With y at 72, the checkbox lands at max(128, 110 + 18) = 128 while btnFinderPermission is
  // hidden, and at 118 + 20 + 20 = 158 when it shows.
  top(chkDisplayUnsafe, btnFinderPermission->isHidden()
                            ? std::max(y + 56, bottom(lblIconPositionsHelp) + 18)
                            : btnFinderPermission->y() + btnFinderPermission->height() + 20);
  top(lblUnsafeHelp, chkDisplayUnsafe->y() + chkDisplayUnsafe->height() + 4);
}

// Reads the login item and brings checkbox, icon, tooltip and approval controls in line with it. A
// negative status means it could not be read, and the box shows the stored preference instead. An
// item awaiting approval counts as registered: the box is ticked, but the icon is picValidNo.
void wndPreferences::UpdateLoginStatus(bool force) {
  const int status = LoginItemController::ReadStatus();
  bool requested = Preference(QStringLiteral("StartOnLogin"));
  // Keeps the timer's calls from redoing the layout when nothing changed. Callers pass force when
  // the controls themselves may be off: after a failed SetEnabled both values can be as before,
  // yet the box still shows the user's click.
  if (!force && status == mLastLoginStatus && requested == mLastLoginRequested) return;
  const bool registered =
      status == LoginItemStatus::kEnabled || status == LoginItemStatus::kRequiresApproval;
  {
    Muted muted(assigningValues);
    chkStartAtLogin->SetValue(status < 0 ? requested : registered);
    // The system's state wins whenever it can be read.
    if (status >= 0 && requested != registered) {
      SetPreference(QStringLiteral("StartOnLogin"), registered);
      // The corrected value is what mLastLoginRequested stores below, so the next timer call sees
      // no change.
      requested = registered;
    }
  }
  mLoginIconYes = status == LoginItemStatus::kEnabled;
  cvsLoginInstalled->SetBackdropTQR(
      TwoResolutions(mLoginIconYes ? QStringLiteral("picValidYes") : QStringLiteral("picValidNo")));
  cvsLoginInstalled->setToolTip(LoginItemController::StatusText(status));
  const bool awaitingApproval = status == LoginItemStatus::kRequiresApproval;
  lblHasInstalledLoginItem->setVisible(awaitingApproval);
  btnLoginApproval->setVisible(awaitingApproval);
  mLastLoginStatus = status;
  mLastLoginRequested = requested;
  LayoutGeneral();
  // With another pane in view, or the blank page of a running resize, the height is not this
  // page's to set.
  if (mToolbarReady && panMain->currentIndex() == kGeneral) SetContentHeight(GeneralPaneHeight());
}

// Fills the controls from the preferences and from a permission request that may still be running.
// If that is a consent request, it counts as pending and this window is attached as its owner;
// otherwise the permission status is read afresh.
void wndPreferences::ConfigureControls() {
  mCalls << QStringLiteral("ConfigureControls");
  Muted muted(assigningValues);
  mFinderPermissionThread = FinderAutomationPermissionThread::CurrentRequest();
  mFinderPermissionPending = mFinderPermissionThread && mFinderPermissionThread->IsConsentRequest();
  if (mFinderPermissionPending)
    mFinderPermissionThread->AttachOwner(this);
  else
    mFinderPermissionStatus = DesktopLayoutManager::FinderPermissionStatus();
  chkDisplayUnsafe->SetValue(Preference(QStringLiteral("ShowUnsafe")));
  // RequestFinderPermission clears the preference while it asks, so a pending request keeps the
  // box ticked here in its place.
  chkRememberDesktopIconPositions->SetValue(
      IconPositionsAvailable() &&
      (mFinderPermissionPending || Preference(QStringLiteral("RememberDesktopIconPositions"))));
  UpdateFinderPermissionStatus();
  UpdateLoginStatus(true);
}

// The preference is written once the login item has been changed, not before, so after a failure
// it holds its earlier value until UpdateLoginStatus compares it with the system's state.
void wndPreferences::chkStartAtLogin_ValueChanged() {
  if (assigningValues) return;
  const bool wanted = chkStartAtLogin->Value();
  if (LoginItemController::SetEnabled(wanted)) {
    SetPreference(QStringLiteral("StartOnLogin"), wanted);
  } else {
    CoreBasicUI::ActivateApplication();
    CoreBasicUI::MsgBoxTQR(
        QStringLiteral("Lumetra could not update its login item.\n\n"
                       "Try again from an installed copy of the app, and check that your "
                       "autostart folder can be written."),
        false, true, false, nullptr);
  }
  UpdateLoginStatus(true);
}

void wndPreferences::chkDisplayUnsafe_ValueChanged() {
  if (assigningValues) return;
  SetPreference(QStringLiteral("ShowUnsafe"), chkDisplayUnsafe->Value());
  CoreEngine::UpdateInternalDisplayDB(true);
}

void wndPreferences::btnLoginApproval_Pressed() { LoginItemController::OpenSystemSettings(); }

void wndPreferences::StartLoginStatusRefresh() {
  if (!mLoginStatusTimer) {
    mLoginStatusTimer = std::make_unique<Scheduler::Timer>();
    mLoginStatusTimer->SetPeriod(kLoginStatusPeriodMs);
    mLoginStatusTimer->SetAction([this] { LoginStatusTimerAction(); });
  }
  mLoginStatusTimer->SetRunMode(Scheduler::Timer::Mode::Multiple);
}

void wndPreferences::LoginStatusTimerAction() {
  // The General pane is the one that shows the status, so ticks on other panes do nothing.
  if (assigningValues || !isVisible() || panMain->currentIndex() != kGeneral) return;
  UpdateLoginStatus(false);
}

// ---- Desktop-icon positions and the Finder permission

void wndPreferences::chkRememberDesktopIconPositions_ValueChanged() {
  if (assigningValues) return;
  if (chkRememberDesktopIconPositions->Value()) {
    RequestFinderPermission();
    return;
  }
  SetPreference(QStringLiteral("RememberDesktopIconPositions"), false);
  mFinderPermissionStatus = 0;
  UpdateFinderPermissionStatus();
}

void wndPreferences::RequestFinderPermission() {
  // Only the request's end turns the option on.
  SetPreference(QStringLiteral("RememberDesktopIconPositions"), false);
  // Pending is set and shown before the request starts: it disables the checkbox, so a second
  // click cannot start another request while this one runs.
  mFinderPermissionPending = true;
  mFinderPermissionStatus = 0;
  UpdateFinderPermissionStatus();
  try {
    mFinderPermissionThread = FinderAutomationPermissionThread::Request(this, true);
  } catch (const std::exception& e) {
    // Ends the pending state by the normal route when no request could be started. The -1 leads to
    // the text that access could not be verified, and the box goes back to the cleared preference.
    FinderPermissionCompleted(nullptr, -1, FailureMessage(e));
  }
}

void wndPreferences::RefreshFinderAuthorization() {
  // A consent request of this window will report anyway; without a file
  // manager to script there is nothing to ask.
  if (mFinderPermissionPending || !IconPositionsAvailable()) return;
  try {
    mFinderPermissionThread = FinderAutomationPermissionThread::Request(this, false);
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra Finder permission refresh: ") +
                             FailureMessage(e));
  }
}

// The box is set from the stored preference, so whoever turns the option on has to store it before
// this call; if it is still false, the tick goes. Pending is cleared before
// UpdateFinderPermissionStatus, which would otherwise keep the box disabled and the waiting text
// up.
void wndPreferences::FinderPermissionCompleted(const FinderPermissionRequestRef&, qint64 status,
                                               const QString& error) {
  mFinderPermissionThread.reset();
  mFinderPermissionPending = false;
  mFinderPermissionStatus = status;
  {
    Muted muted(assigningValues);
    chkRememberDesktopIconPositions->SetValue(
        Preference(QStringLiteral("RememberDesktopIconPositions")));
  }
  UpdateFinderPermissionStatus();
  if (!error.isEmpty())
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra Finder permission: ") + error);
}

// A check leaves the checkbox's value and the pending flag alone; it renews the status and the
// help text.
void wndPreferences::FinderPermissionChecked(qint64 status, const QString& error) {
  mFinderPermissionThread.reset();
  mFinderPermissionStatus = status;
  UpdateFinderPermissionStatus();
  if (!error.isEmpty())
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra Finder permission check: ") + error);
}

// Picks the help line by the first case that holds: unavailable, pending, then the status. The
// button is hidden first and shown again for -1743 alone. -1744 and -9999 are treated like 0 and
// give the default help, while an unlisted status such as -1 gives the text that access could not
// be verified.
void wndPreferences::UpdateFinderPermissionStatus() {
  const bool available = IconPositionsAvailable();
  chkRememberDesktopIconPositions->setEnabled(available && !mFinderPermissionPending);
  chkRememberDesktopIconPositions->setToolTip(available ? kIconPositionsTip
                                                        : kIconPositionsUnavailable);
  btnFinderPermission->hide();
  QString text;
  if (!available) {
    text = kIconPositionsUnavailable;
  } else if (mFinderPermissionPending) {
    text = QStringLiteral("Waiting for permission to control the file manager\u2026");
  } else if (mFinderPermissionStatus == -1743) {
    text = QStringLiteral("Allow Lumetra to control the file manager in the desktop's settings.");
    btnFinderPermission->show();
  } else if (mFinderPermissionStatus == -600) {
    text = QStringLiteral("Open the file manager, then enable this option again.");
  } else if (mFinderPermissionStatus != 0 && mFinderPermissionStatus != -1744 &&
             mFinderPermissionStatus != -9999) {
    text = QStringLiteral(
        "File manager access could not be verified. Try enabling this option again.");
  } else {
    text = kDefaultFinderHelp;
  }
  lblIconPositionsHelp->setText(text);
  // The new text may need more lines and the button may have come or gone, so the page is laid out
  // before its height is read.
  LayoutGeneral();
  if (mToolbarReady && panMain->currentIndex() == kGeneral) SetContentHeight(GeneralPaneHeight());
}

void wndPreferences::btnFinderPermission_Pressed() {
  // What the desktop makes of it is not looked at: the next check tells.
  try {
    Platform::appLauncher().OpenURL(QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra could not open Automation: ") +
                             FailureMessage(e));
  }
}
