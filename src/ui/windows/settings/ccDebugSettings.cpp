/*
 * Builds a settings pane of five tabs whose controls store each change in CorePreferences at once,
 * with no apply step. The constructor makes the controls and records their places in the pane's
 * coordinates; LayOut turns the records into frames on the tab pages, and AdoptFittedPlaces reads
 * the current frames back into the records. Opening sets the height and calls LoadSettings, which
 * fills the controls while assigning_values holds back the writes of the change handlers.
 */
#include "ui/windows/settings/ccDebugSettings.h"

#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <algorithm>
#include <limits>

#include "BuildInfo.h"
#include "app/SystemFonts.h"
#include "foundation/CorePreferences.h"
#include "foundation/LocalizedStrings.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {

struct TextConstant {
  const char* name;
  const char* english;
};

// Every text constant of the pane with its English default; several are kept
// for translators although no control shows them.
const TextConstant kConstants[] = {
    {"kGUI_LiveSearch", "Search as you type"},
    {"kGUI_LiveSearchHelp",
     "When searching a list will search live instead of waiting for the enter key to be pressed."},
    {"kGUI_ResolveFileLocationsExtensively", "Resolve file locations extensively"},
    {"kGUI_ResolveFileLocationsExtensivelyHelp",
     "Will go above and beyond the call of duty when trying to locate files. Will mount disks, "
     "connect to servers, etc. to try and find them."},
    {"kGUI_IntialSetupComplete", "Initial setup complete"},
    {"kGUI_IntialSetupCompleteHelp",
     "Unchecking this box will prompt the user with the initial setup dialog on the next restart "
     "(non-App Store copies only)."},
    {"kGUI_SavePrefsAllUsers", "Save preferences for all users"},
    {"kGUI_SavePrefsAllUsersHelp",
     "If possible, will attempt to read and write preferences in a global location usable to all "
     "users (Mac Only)."},
    {"kGUI_DoNotAskRateAgain", "Do not ask to rate product again"},
    {"kGUI_DoNotAskRateAgainHelp",
     "Will no longer ask the user to rate the product on the App Store after a period of time "
     "passes."},
    {"kGUI_UserHasRatedAppStore", "User has rated this product on App Store"},
    {"kGUI_UserHasRatedAppStoreHelp",
     "If the user has clicked the button to rate this app on the App Store. Enabling this feature "
     "will prevent the prompt from being shown again."},
    {"kGUI_PromptLargeXML", "Prompt for large XML Files"},
    {"kGUI_PromptLargeXMLHelp",
     "If the program tries to load a very large XML file (which could make the program appear as "
     "it has stalled), prompt the user for a decision."},
    {"kGUI_SkipLargeXML", "Skip large XML files"},
    {"kGUI_SkipLargeXMLHelp",
     "If the prompt has been disabled, this feature determines if the file should be "
     "automatically read or ignored."},
    {"kGUI_AlertUnsupported", "Alert if being run on an unsupported system"},
    {"kGUI_AlertUnsupportedHelp",
     "Will display a warning if the application is being run on an operating system which is not "
     "offically supported."},
    {"kGUI_DebuggingMode", "Debugging mode"},
    {"kGUI_DebuggingModeHelp",
     "May require a restart. Will show more errors and log more detail to the system journal and "
     "show this pane in Settings."},
    {"kGUI_AllowCheckingWebNotices", "Allow checking for web notices"},
    {"kGUI_EnableProxies", "Enable proxy support for web connections"},
    {"kGUI_EnableProxiesHelp",
     "Used when checking for web notices, software updates, reporting "
     "bugs, and virtually any other time this product needs to connect "
     "to the web."},
    {"kGUI_Address", "Address:"},
    {"kGUI_Port", "Port:"},
    {"kGUI_General", "General"},
    {"kGUI_AppStore", "App Store"},
    {"kGUI_Errors", "Errors"},
    {"kGUI_Debugging", "Debugging"},
    {"kGUI_Web", "Web"},
};

// Fixed texts: the same in every language.
// The switch serves the maker's programs that have search fields; this one has
// none, so it is shown off limits with the reason.
const char* const kLiveSearchHelp =
    "Lumetra has no search field, so this setting changes nothing here.";
const char* const kWebNoticesDisabled = "Disable checking for web notices";
const char* const kWebNoticesHelp =
    "Prevents pinging our web server for important announcements that are displayed to the user.";
const char* const kProxyHelp =
    "Used when checking for web notices, software updates, reporting bugs, and virtually any "
    "other time this product needs to connect to the web.";

// These are page indices of the tab widget, so their order must match the order in which the
// constructor adds the tabs; otherwise Page would return the wrong page.
enum Tab { kGeneral = 0, kAppStore = 1, kErrors = 2, kDebugging = 3, kWeb = 4 };

// Given in the pane's coordinates, like the control frames in the constructor. The right edge is
// at 20 + 441 = 461 and the help texts end at 449 (52 + 397), which leaves a margin of 12.
const QRect kTabPanel(20, 6, 441, 415);

void StyleLabel(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
}

}  // namespace

ccDebugSettings::lblSmallInfo::lblSmallInfo(int index, QWidget* parent)
    : QLabel(parent), Index(index) {
  StyleLabel(this);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The program's small system font, whose lines the labels' heights hold.
  setFont(SystemFonts::Small());
  setObjectName(QStringLiteral("lblSmallInfo"));
}

ccDebugSettings::lblBigInfo::lblBigInfo(int index, QWidget* parent) : QLabel(parent), Index(index) {
  StyleLabel(this);
  setObjectName(QStringLiteral("lblBigInfo"));
}

// Returns a reference to one flag shared by all panes, so a caller can change it. The constructor
// reads it while building, so a change counts for panes made afterwards.
bool& ccDebugSettings::showStoreTab() {
  static bool shown = BuildInfo::kSoldThroughStore;
  return shown;
}

QWidget* ccDebugSettings::Create(QWidget* parent) { return new ccDebugSettings(parent); }

// Finds the name by exact, case-sensitive comparison. "kGUI_Port" is looked up as
// "ccDebugSettings.kGUI_Port" with "Port:" as its default text; a name the table lacks gives an
// empty string.
QString ccDebugSettings::Constant(const QString& name, const QString& language) {
  for (const TextConstant& constant : kConstants) {
    if (name == QLatin1String(constant.name))
      return LocalizedStrings::Lookup(QStringLiteral("ccDebugSettings.") + name,
                                      QString::fromUtf8(constant.english), language);
  }
  return QString();
}

ccDebugSettings::ccDebugSettings(QWidget* parent) : ContainerTQR(parent), mPanel(kTabPanel) {
  setObjectName(QStringLiteral("ccDebugSettings"));
  resize(kDesignedWidth, kDesignedHeight);
  setFocusPolicy(Qt::NoFocus);

  mTabs = new QTabWidget(this);
  mTabs->setObjectName(QStringLiteral("tabAdvanced"));
  for (const char* caption :
       {"kGUI_General", "kGUI_AppStore", "kGUI_Errors", "kGUI_Debugging", "kGUI_Web"})
    mTabs->addTab(new QWidget(), Constant(QLatin1String(caption)));

  auto smallInfo = [this](int index, int tab, const QRect& frame, const QString& text) {
    auto* label = new lblSmallInfo(index, Page(tab));
    label->setText(text);
    mSmallInfo.insert(index, label);
    Place(label, tab, frame, true, true);
  };
  // Index 2 is the address caption, which stays at the left. Index 3, the port caption, is tied to
  // the right so that it moves together with the port field.
  auto bigInfo = [this](int index, const QRect& frame, bool left, bool right) {
    auto* label = new lblBigInfo(index, Page(kWeb));
    label->setText(
        Constant(index == 2 ? QStringLiteral("kGUI_Address") : QStringLiteral("kGUI_Port")));
    mBigInfo.insert(index, label);
    Place(label, kWeb, frame, left, right);
  };

  // In the order of creation, which is also the keyboard order in each tab.
  mLiveSearch = AddCheckbox(kGeneral, Constant(QStringLiteral("kGUI_LiveSearch")), 47);
  smallInfo(0, kGeneral, QRect(52, 71, 397, 28), QString::fromUtf8(kLiveSearchHelp));
  mLiveSearch->setEnabled(false);
  mDontAskAgain = AddCheckbox(kAppStore, Constant(QStringLiteral("kGUI_DoNotAskRateAgain")), 47);
  mHasRated = AddCheckbox(kAppStore, Constant(QStringLiteral("kGUI_UserHasRatedAppStore")), 103);
  smallInfo(5, kAppStore, QRect(52, 71, 397, 28),
            Constant(QStringLiteral("kGUI_DoNotAskRateAgainHelp")));
  smallInfo(6, kAppStore, QRect(52, 127, 397, 28),
            Constant(QStringLiteral("kGUI_UserHasRatedAppStoreHelp")));
  mShowDebugMenu = AddCheckbox(kDebugging, Constant(QStringLiteral("kGUI_DebuggingMode")), 47);
  smallInfo(13, kDebugging, QRect(52, 71, 397, 42),
            Constant(QStringLiteral("kGUI_DebuggingModeHelp")));
  smallInfo(3, kWeb, QRect(53, 71, 396, 28), QString::fromUtf8(kWebNoticesHelp));
  mWebNoticesDisabled = AddCheckbox(kWeb, QString::fromUtf8(kWebNoticesDisabled), 47);
  mEnableProxy = AddCheckbox(kWeb, Constant(QStringLiteral("kGUI_EnableProxies")), 103);
  bigInfo(2, QRect(53, 170, 60, 17), true, false);
  mProxyAddress = new TextFieldUndo(Page(kWeb));
  mProxyAddress->setObjectName(QStringLiteral("txtProxyAddress"));
  // Any length: a line edit stops at 32767 characters unless told.
  mProxyAddress->setMaxLength(std::numeric_limits<int>::max());
  Place(mProxyAddress, kWeb, QRect(121, 167, 217, 22), true, true);
  bigInfo(3, QRect(350, 170, 33, 17), false, true);
  mProxyPort = new TextFieldUndo(Page(kWeb));
  mProxyPort->setObjectName(QStringLiteral("txtProxyPort"));
  // The limit also cuts text set by code, which a validator does not check. The pattern accepts no
  // digits at all, so the user can empty the field.
  mProxyPort->setMaxLength(6);
  // Six digit places, as the field's mask has it.
  mProxyPort->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
  Place(mProxyPort, kWeb, QRect(391, 167, 58, 22), false, true);
  smallInfo(14, kWeb, QRect(53, 127, 396, 28), QString::fromUtf8(kProxyHelp));

  // AddCheckbox leaves the proxy box unchecked, so the fields it governs start disabled to match;
  // chkEnableProxy_ValueChanged switches them later.
  for (QLineEdit* field : {mProxyAddress, mProxyPort}) field->setEnabled(false);

  // The keys must be the ones LoadSettings reads, or a choice would not come back at the next
  // load. The proxy box is left out because its handler also switches the two fields.
  const std::pair<CheckboxTQR*, const char*> plainBoxes[] = {
      {mLiveSearch, "EnableLiveSearch"},
      {mDontAskAgain, "AppStoreRateDontAskAgain"},
      {mHasRated, "HasRated"},
      {mShowDebugMenu, "ShowDebugMenu"},
      {mWebNoticesDisabled, "WebNoticesCheckDisabled"},
  };
  // The handlers are attached after the boxes got their first state, so building the pane stores
  // nothing. They capture the pointer and key by value, because the table ends with the
  // constructor while the handlers live on with the boxes.
  for (const auto& [box, key] : plainBoxes) {
    box->onValueChanged = [this, box = box, key = QString::fromLatin1(key)] {
      WriteBool(key, box);
    };
  }
  // A hidden tab, unlike a removed one, keeps its index, so kDebugging still means page 3.
  if (!showStoreTab()) {
    // The flags stay made and loaded, out of sight; the page stays one of
    // the panel's, so the pane is fitted as for the pages it shows.
    mTabs->setTabVisible(kAppStore, false);
  }
  mEnableProxy->onValueChanged = [this] { chkEnableProxy_ValueChanged(); };
  // textChanged also follows setText, which is why LoadSettings has to set assigning_values:
  // without it, loading would store the values it has just read.
  connect(mProxyAddress, &QLineEdit::textChanged, this,
          [this] { WriteText(QStringLiteral("ProxyAddress"), mProxyAddress); });
  connect(mProxyPort, &QLineEdit::textChanged, this,
          [this] { WriteText(QStringLiteral("ProxyPort"), mProxyPort); });
  LayOut();
}

QWidget* ccDebugSettings::Page(int tab) const { return mTabs->widget(tab); }

CheckboxTQR* ccDebugSettings::AddCheckbox(int tab, const QString& caption, int top) {
  auto* box = new CheckboxTQR(Page(tab));
  box->setText(caption);
  box->setChecked(false);
  Place(box, tab, QRect(32, top, 417, 20), true, false);
  return box;
}

// Records the place without moving the control; the frame takes effect at the next LayOut. The
// control must already lie on its tab's page, since LayOut sets frames relative to that page.
void ccDebugSettings::Place(QWidget* control, int, const QRect& designed, bool left, bool right) {
  mPlacements.append({control, designed, left, right});
}

// Starts from the recorded frames each time, so repeated calls do not add up. If the pane is 40
// wider than mDesign, a label tied to both sides grows from 397 to 437, the port field tied to the
// right moves from x 391 to 431, and a checkbox tied to the left stays put.
void ccDebugSettings::LayOut() {
  const int grown = width() - mDesign.width();
  // The panel is placed first, because the page offset measured next depends on where it lies.
  mTabs->setGeometry(mPanel.adjusted(0, 0, grown, 0));
  // Every page lies where the shown one does; pages not shown yet have not
  // been placed themselves.
  const QPoint page = mTabs->currentWidget()->mapTo(this, QPoint(0, 0));
  mPageOffset = page;
  for (const Placement& placement : mPlacements) {
    QRect frame = placement.designed;
    if (placement.left && placement.right)
      frame.setWidth(frame.width() + grown);
    else if (placement.right)
      frame.translate(grown, 0);
    // Positions are the pane's; the control lies on a tab's page.
    frame.translate(-page);
    placement.control->setGeometry(frame);
  }
}

// Makes the controls' present frames the designed ones by undoing LayOut: it adds the page offset
// back, then removes the stretch or shift. With the pane 40 wider than mDesign, a label now 437
// wide is recorded as 397, and the next LayOut at that width gives it 437 again.
void ccDebugSettings::AdoptFittedPlaces(QSize grownBy) {
  const QSize size = this->size() + grownBy;
  // Read at the width of the last placing, where the stretch is undone.
  const int grown = width() - mDesign.width();
  for (Placement& placement : mPlacements) {
    QRect frame = placement.control->geometry().translated(mPageOffset);
    if (placement.left && placement.right)
      frame.setWidth(frame.width() - grown);
    else if (placement.right)
      frame.translate(-grown, 0);
    placement.designed = frame;
  }
  mPanel = mTabs->geometry().adjusted(0, 0, -grown, 0);
  // The width stays, since the recorded frames are relative to it. The height can rise but not
  // fall: with 440 recorded, a fitted 470 is taken, while 430 leaves 440.
  mDesign = QSize(mDesign.width(), std::max(mDesign.height(), size.height()));
}

void ccDebugSettings::showEvent(QShowEvent* event) {
  ContainerTQR::showEvent(event);
  // The pages have their places only once shown.
  LayOut();
}

// The height comes from mDesign, which AdoptFittedPlaces may have raised; the width stays as it
// is.
void ccDebugSettings::Opening() {
  resize(width(), mDesign.height());
  LoadSettings();
}

void ccDebugSettings::LoadSettings() {
  // The former value is put back at the end, so a load that runs while the flag is already set
  // does not clear it too early.
  const bool previous = assigning_values;
  assigning_values = true;
  auto stored = [](const char* key) {
    return CorePreferences::GetPrefsBoolValue(QLatin1String(key), QString(), false);
  };
  mLiveSearch->SetValue(stored("EnableLiveSearch"));
  mWebNoticesDisabled->SetValue(stored("WebNoticesCheckDisabled"));
  mDontAskAgain->SetValue(stored("AppStoreRateDontAskAgain"));
  mHasRated->SetValue(stored("HasRated"));
  mShowDebugMenu->SetValue(stored("ShowDebugMenu"));
  mEnableProxy->SetValue(stored("ProxyEnabled"));
  mProxyAddress->setText(CorePreferences::GetPrefsStrValue(QStringLiteral("ProxyAddress")));
  // A stored number, or text that reads as one; else the registered 80.
  double port = CorePreferences::GetPrefsNumberValue(QStringLiteral("ProxyPort"), QString());
  // A result of 0 can be a real 0 or nothing usable, so the stored text decides: exactly "0" shows
  // 0, and anything else shows 80.
  if (port == 0 && CorePreferences::GetPrefsStrValue(QStringLiteral("ProxyPort")) != u"0")
    port = 80;
  // The cast drops a fraction and gives plain digits, so 8080.5 shows as 8080. A fallback of 80 is
  // shown but not stored, because assigning_values is still set.
  mProxyPort->setText(QString::number(qint64(port)));
  assigning_values = previous;
}

void ccDebugSettings::WriteBool(const QString& key, CheckboxTQR* box) {
  if (assigning_values) return;
  CorePreferences::SetPrefsValue(key, box->Value(), false, QString());
}

// Runs at each text change and not at the end of editing, so typing 8080 stores "8", "80", "808"
// and "8080" in turn.
void ccDebugSettings::WriteText(const QString& key, const QLineEdit* field) {
  if (assigning_values) return;
  // Exactly as typed; an empty field removes the key.
  CorePreferences::SetPrefsValue(key, field->text());
}

// The fields follow the box even when this runs during a load; just the write is held back,
// because the test of assigning_values sits in WriteBool.
void ccDebugSettings::chkEnableProxy_ValueChanged() {
  mProxyAddress->setEnabled(mEnableProxy->Value());
  mProxyPort->setEnabled(mEnableProxy->Value());
  WriteBool(QStringLiteral("ProxyEnabled"), mEnableProxy);
}
