#include "services/wndUpdateAvailable.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalLocalization.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ServiceUrl.h"
#include "platform/appearance/ReadableColour.h"
#include "services/ServiceWindowParts.h"
#include "ui/controls/ApplicationIconCanvas.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/controls/HTMLViewerTQR.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/NamedTextColour.h"
#include "ui/windowing/TextFit.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/PrefsPanes.h"

namespace {

constexpr int kWidth = 750;
constexpr int kHeight = 650;
// Never narrower than this; never lower than designed.
constexpr int kLeastWidth = 650;
constexpr int L = EdgeLocks::L, T = EdgeLocks::T, R = EdgeLocks::R, B = EdgeLocks::B;
const QString kCheckUpdatesAtStartup = QStringLiteral("CheckUpdatesAtStartup");
const QString kIgnoreVersion = QStringLiteral("SoftwareUpdateIgnoreVersion");

// The maker's website, where the latest version can be downloaded by hand.
QString AddressUnavailableText() {
  return QStringLiteral(
             "The update download address is unavailable. Download the latest version from our "
             "website: select its address, copy it (Ctrl+C) and paste it into a web browser:\n\n") +
         ServiceUrl::MakerServiceURL(QStringLiteral("/")).toString(QUrl::FullyEncoded);
}

void Box(const QString& text) { CoreBasicUI::MsgBoxTQR(text, false, true, false, nullptr); }

QLabel* Label(QWidget* parent, const char* name, const QString& text, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

// A box around labels that keep to its edges as it widens and narrows with
// the page.
LockedFrame* Group(QWidget* parent, const char* name, int height) {
  auto* box = new LockedFrame(QSize(626, height), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFrameShape(QFrame::StyledPanel);
  box->setFrameShadow(QFrame::Sunken);
  return box;
}

}  // namespace

wndUpdateAvailable::wndUpdateAvailable() {
  setWindowTitle(QStringLiteral("Update Available"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  LockedPage* page = ServiceWindowParts::AddLockedPage(this, QSize(kWidth, kHeight), true);
  mPage = page;
  mPage->setObjectName(QStringLiteral("panUpdate"));
  mPage->setMaximumSize(32000, 32000);
  setMinimumSize(kLeastWidth, kHeight);
  resize(kWidth, kHeight);

  auto* icon = new ApplicationIconCanvas(mPage);
  icon->setObjectName(QStringLiteral("cvsAppIcon"));
  icon->setFocusPolicy(Qt::NoFocus);
  mIcon = icon;
  mMessage = Label(mPage, "lblMessage", QStringLiteral("A new version of ^0 is available!"),
                   Qt::AlignLeft);
  mMessage->setStyleSheet(QStringLiteral("font-weight: bold;"));
  auto* details = Label(mPage, "lblDetails",
                        QStringLiteral("Please review the release notes before downloading to "
                                       "confirm system requirements and any applicable paid "
                                       "upgrade requirements."),
                        Qt::AlignLeft);
  details->setWordWrap(true);
  Windowing::KeepNamedTextColour(details, QColor(0xFF, 0x00, 0x00));
  mWhatsNew =
      Label(mPage, "lblWhatsNew", QStringLiteral("What's new in version ^0:"), Qt::AlignLeft);
  mWhatsNew->setStyleSheet(QStringLiteral("font-weight: bold;"));

  // The thin frame around the release notes.
  auto* frame = new QFrame(mPage);
  frame->setObjectName(QStringLiteral("frmReleaseNotes"));
  frame->setStyleSheet(QStringLiteral(
      "#frmReleaseNotes { border: 1px solid palette(dark); background: palette(base); }"));
  mNotes = new HTMLViewerTQR(mPage);
  mNotes->setObjectName(QStringLiteral("htmlReleaseNotes"));
  mNotes->setFrameShape(QFrame::NoFrame);
  mNotes->SetUnshownText(QStringLiteral("The release notes could not be shown."));

  // The group boxes hold their labels, so that they grow with them: on each
  // row a caption, and a value right-aligned up to the box's right edge.
  LockedFrame* group1 = Group(mPage, "GroupBox1", 29);
  LockedFrame* group2 = Group(mPage, "GroupBox2", 58);
  mGroup1 = group1;
  mGroup2 = group2;
  const struct {
    LockedFrame* box;
    int top;
    QLabel** caption;
    const char* captionName;
    const char* captionText;
    int left;
    QLabel** value;
    const char* valueName;
    const char* valueText;
  } rows[] = {
      {group1, 6, &mInstalledVersionLabel, "lblInstalledVersionLabel", "Installed Version", 207,
       &mInstalledVersion, "lblInstalledVersion", "^0"},
      {group2, 6, &mRequirementsLabel, "lblRequirementsLabel", "Requirements", 164, &mRequirements,
       "lblRequirements", "--"},
      {group2, 35, &mInstalledOSLabel, "lblInstalledOSVersionLabel", "Installed OS Version", 164,
       &mInstalledOS, "lblInstalledOSVersion", "--"},
  };
  for (const auto& row : rows) {
    *row.caption =
        Label(row.box, row.captionName, QString::fromLatin1(row.captionText), Qt::AlignLeft);
    row.box->Place(*row.caption, {12, row.top, 140, 17}, L | T);
    *row.value = Label(row.box, row.valueName, QString::fromLatin1(row.valueText), Qt::AlignRight);
    row.box->Place(*row.value, {row.left, row.top, 614 - row.left, 17}, L | T | R);
  }

  mUpdates = new CheckboxTQR(mPage);
  mUpdates->setObjectName(QStringLiteral("chkUpdates"));
  mUpdates->setText(QStringLiteral("Check for updates periodically"));
  mUpdates->onValueChanged = [this] {
    if (assigning_values) return;
    const bool value = mUpdates->Value();
    CoreWhiteLabel::SoftwareUpdateRefreshAutoCheckGUI(value);
    CorePreferences::SetPrefsValue(kCheckUpdatesAtStartup, value, false, {});
  };
  mDoNotRemind = new CheckboxTQR(mPage);
  mDoNotRemind->setObjectName(QStringLiteral("chkDoNotRemind"));
  mDoNotRemind->setText(QStringLiteral("Do not automatically remind me again for this version"));
  mDoNotRemind->onValueChanged = [this] {
    if (assigning_values) return;
    // The empty text removes the key.
    CorePreferences::SetPrefsValue(kIgnoreVersion,
                                   mDoNotRemind->Value() ? foundVersion : QString());
  };

  mProgress = Label(mPage, "lblDownloadProgress", QStringLiteral("Idle."), Qt::AlignLeft);
  mProgress->hide();
  mDownload = new QPushButton(QStringLiteral("Download"), mPage);
  mDownload->setObjectName(QStringLiteral("btnDownload"));
  mDownload->setDefault(true);
  connect(mDownload, &QPushButton::clicked, this, [this] {
    Windowing::Guarded("wndUpdateAvailable.btnDownload", [this] { btnDownload_Pressed(); });
  });

  setTabOrder(mNotes, mUpdates);
  setTabOrder(mUpdates, mDoNotRemind);
  setTabOrder(mDoNotRemind, mDownload);

  page->Place(mIcon, {20, 15, 64, 64}, L | T);
  page->Place(mMessage, {104, 19, 626, 17}, L | T | R);
  page->Place(details, {104, 40, 626, 34}, L | T | R);
  page->Place(mWhatsNew, {104, 88, 626, 17}, L | T | R);
  // The thin frame lies just outside the notes.
  page->Place(frame, {103, 116, 628, 304}, L | T | R | B);
  page->Place(mNotes, {104, 117, 626, 302}, L | T | R | B);
  // Below the notes: they keep to the lower edge as the notes grow or
  // shrink, and stretch with the page, so that their values show.
  page->Place(mGroup1, {104, 431, 626, 29}, L | R | B);
  page->Place(mGroup2, {104, 472, 626, 58}, L | R | B);
  page->Place(mUpdates, {104, 542, 371, 20}, L | B);
  page->Place(mDoNotRemind, {104, 570, 371, 20}, L | B);
  page->Place(mDownload, {550, 610, 180, 20}, R | B);
  page->Place(mProgress, {316, 612, 222, 17}, L | R | B);
  // Smaller than where its controls meet, the page scrolls.
  group1->HoldControlsApart();
  group2->HoldControlsApart();
  page->HoldControlsApart();
  ServiceWindowParts::CentreOnMainScreen(this);
}

void wndUpdateAvailable::Opening() {
  const bool was = assigning_values;
  assigning_values = true;
  mUpdates->SetValue(CorePreferences::GetPrefsBoolValue(kCheckUpdatesAtStartup, {}, false));
  assigning_values = was;
  ColourValueLabels();
  mInstalledVersion->setText(GlobalLocalization::LocalizeTQR(
      mInstalledVersion->text(), {QString::fromUtf8(BuildInfo::kVersion)}));
  mMessage->setText(GlobalLocalization::LocalizeTQR(mMessage->text(), {QStringLiteral("Lumetra")}));
  mInstalledOS->setText(GlobalMethods::GetSystemVersion(false));
  PlaceDownloadArea();
}

void wndUpdateAvailable::PlaceDownloadArea() {
  mDownload->setText(QStringLiteral("Download in Browser…"));
}

void wndUpdateAvailable::ColourValueLabels() {
  const QColor readable =
      ReadableColour::On(CoreBasicUI::SecondaryLabelColor(), palette().color(QPalette::Window));
  const QString style = QStringLiteral("color: %1;").arg(readable.name());
  for (QLabel* label : {mInstalledOS, mInstalledVersion, mRequirements})
    label->setStyleSheet(style);
}

void wndUpdateAvailable::OnAppearanceChanged() { ColourValueLabels(); }

void wndUpdateAvailable::btnDownload_Pressed() {
  if (DownloadURL.isEmpty()) {
    CoreBasicUI::OpenURLOrOfferCopy(
        ServiceUrl::MakerServiceURL(QStringLiteral("/")).toString(QUrl::FullyEncoded));
    close();
    return;
  }
  BeginDownload(DownloadURL);
}

void wndUpdateAvailable::BeginDownload(const QString& address) {
  const QString trimmed = address.trimmed();
  // Only a whole https address with a host goes to the desktop's opener.
  if (!ServiceUrl::IsHttpsAddress(trimmed)) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Refused an update download address that is not an https address."));
    Box(AddressUnavailableText());
    return;
  }
  if (!RequiredSystemVersionMac.isEmpty() &&
      !GlobalMethods::IsAtLeastOSVersion(RequiredSystemVersionMac)) {
    const int answer = CoreBasicUI::MsgDialogTQR(
        1, QStringLiteral("Download This Update?"),
        QStringLiteral("This version may not run on your installed version of the system. Review "
                       "its requirements before replacing your current copy."),
        true, QStringLiteral("Download Anyway"), true, QStringLiteral("Cancel"), false,
        QStringLiteral("No"));
    if (answer != 1) return;
  }
  ShowUpdateReleaseNotes();
  PlaceDownloadArea();
  mProgress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  mProgress->setText(QStringLiteral("Complete the download in your browser."));
  FitProgress();
  mProgress->show();
  // Without a browser the box offers the download's address to copy, also
  // when the desktop's opener tells so only after it has ended; the box
  // about the download shows only once a browser took the address.
  CoreBasicUI::OpenURLOrOfferCopy(trimmed, [] {
    Box(QStringLiteral(
        "Your web browser will download the update.\n\nWhen it finishes, install the downloaded "
        "file as you installed Lumetra (a Debian package with your package manager, such as "
        "apt), then quit Lumetra and start it again."));
  });
}

void wndUpdateAvailable::ShowUpdateReleaseNotes() {
  setMinimumHeight(kHeight);
  // As high as it opened: a larger font made the page taller than designed.
  const int page = std::max(kHeight, mPage->Design().height());
  resize(width(), page + (height() - mPage->height()));
  update();
}

void wndUpdateAvailable::FitProgress() {
  // The line ends 12 points before the button; a font larger than designed
  // takes room on its left, as far as the check boxes' column, so that it
  // reads whole.
  const int right = mDownload->x() - 12;
  const int needs = Windowing::TextNeeds(mProgress).width();
  const int left = std::max(mUpdates->x(), std::min(mProgress->x(), right - needs));
  mProgress->setGeometry(left, mProgress->y(), std::max(0, right - left), mProgress->height());
  // Its place is the design from now on, as the window is resized.
  mPage->AdoptFittedPlaces(QSize(0, 0));
}

bool wndUpdateAvailable::HandleMenuItem(const QString& itemName) {
  if (WindowTQR::HandleMenuItem(itemName)) return true;
  return ServiceWindowParts::HandleViewerEdit(mNotes, itemName);
}
