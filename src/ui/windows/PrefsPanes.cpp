/*
 * Builds the software update pane of the settings window at fixed positions, fills it from the
 * preferences and keeps each living copy in step with a running check. The constructor adds the
 * pane to the shared list xUpdateGUIs, and SoftwareUpdateProgress walks that list, passing the
 * progress to UpdateFromStatus. The pane does no checking itself: its button asks the window
 * openers for the update window, and the outcome is read back from the stored message and date
 * once a report says the check is no longer busy.
 */
#include "ui/windows/PrefsPanes.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/CoreBasicUI.h"
#include "app/SystemFonts.h"
#include "foundation/CorePreferences.h"
#include "foundation/ExtensionDate.h"
#include "foundation/GlobalLocalization.h"
#include "foundation/ServiceUrl.h"
#include "ui/controls/CheckboxTQR.h"
#include "ui/windowing/NamedTextColour.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/wndPreferences.h"

namespace {
constexpr int kWidth = 481;
// This key is read and written by the pane; the two below are only read here, so whoever runs the
// check has to store them.
const QString kCheckUpdatesAtStartup = QStringLiteral("CheckUpdatesAtStartup");
const QString kLastMsg = QStringLiteral("SoftwareUpdateLastMsg");
const QString kLastCheck = QStringLiteral("SoftwareUpdateLastCheck");

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Plain text keeps Qt from treating markup in a status message as formatting.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(place);
  return label;
}
}  // namespace

ccSoftwareUpdate::ccSoftwareUpdate(QWidget* parent) : ContainerTQR(parent) {
  setObjectName(QStringLiteral("ccSoftwareUpdate1"));
  resize(kWidth, 218);
  // The ^0 is the slot for the product name, which LoadSettings hands to LocalizeTQR.
  lblDescription = Label(this, "lblDescription",
                         QStringLiteral("Software Update checks for new and updated versions of ^0 "
                                        "by requesting information from our website."),
                         {20, 14, 441, 34});
  lblDescription->setWordWrap(true);
  chkSUCheckAtStartup = new CheckboxTQR(this);
  chkSUCheckAtStartup->setObjectName(QStringLiteral("chkSUCheckAtStartup"));
  chkSUCheckAtStartup->setText(QStringLiteral("Check for updates on launch"));
  chkSUCheckAtStartup->setGeometry(20, 68, 441, 20);
  chkSUCheckAtStartup->onValueChanged = [this] { chkSUCheckAtStartup_ValueChanged(); };
  btnUpdateCheck = new QPushButton(QStringLiteral("Check Now"), this);
  btnUpdateCheck->setObjectName(QStringLiteral("btnUpdateCheck"));
  // Keeps Return in a dialog from starting a check merely because this button could become the
  // default one.
  btnUpdateCheck->setAutoDefault(false);
  btnUpdateCheck->setGeometry(185, 104, 110, 20);
  connect(btnUpdateCheck, &QPushButton::clicked, this, [this] { btnUpdateCheck_Pressed(); });
  auto* separator = new QFrame(this);
  separator->setObjectName(QStringLiteral("Separator1"));
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setGeometry(20, 140, 441, 4);
  mBigInfo = Label(this, "lblBigInfo", QStringLiteral("Last check:"), {20, 156, 74, 17});
  lblSoftwareUpdateBigStatus = Label(this, "lblSoftwareUpdateBigStatus",
                                     QStringLiteral("Not checked."), {102, 156, 359, 17});
  // The bar shares its row with the small status label, both at y 178, so UpdateFromStatus hides
  // one whenever it shows the other.
  progUpdates = new QProgressBar(this);
  progUpdates->setObjectName(QStringLiteral("progUpdates"));
  progUpdates->setTextVisible(false);
  progUpdates->setRange(0, 100);
  progUpdates->setValue(0);
  progUpdates->setGeometry(103, 178, 358, 20);
  progUpdates->hide();
  lblSoftwareUpdateSmallStatus =
      Label(this, "lblSoftwareUpdateSmallStatus", QStringLiteral("Never"), {102, 178, 359, 14});
  lblSoftwareUpdateSmallStatus->setFont(SystemFonts::Small());
  Windowing::KeepNamedTextColour(lblSoftwareUpdateSmallStatus, QColor(0x6B, 0x6B, 0x6B));
  CoreWhiteLabel::xUpdateGUIs.append(QPointer<ccSoftwareUpdate>(this));
  // Opened at once: the settings window measures the pane before it shows.
  Event_Opening();
}

// The list's pointer to this pane is not null yet, since Qt clears it in a base class destructor
// that runs after this body; hence the comparison with this. Going backwards keeps removals from
// shifting entries still to be visited.
ccSoftwareUpdate::~ccSoftwareUpdate() {
  auto& panes = CoreWhiteLabel::xUpdateGUIs;
  for (qsizetype i = panes.size() - 1; i >= 0; --i)
    if (panes[i].isNull() || panes[i].data() == this) panes.removeAt(i);
}

void ccSoftwareUpdate::Opening() {
  // The lowest control, the progress bar, ends at 178 + 20 = 198, which leaves 17 below it.
  resize(width(), 215);
  LoadSettings();
}

QString ccSoftwareUpdate::LastCheckText() {
  const QDateTime last = CorePreferences::GetPrefsDateValue(kLastCheck, QDateTime(), {});
  // A check that never received a reply has no time to show.
  if (!last.isValid()) return QStringLiteral("Never");
  return ExtensionDate::NiceDateTQR(last, false, true);
}

void ccSoftwareUpdate::LoadSettings() {
  // The earlier value is put back at the end rather than false, so a call made while values are
  // already being assigned does not lift the outer guard.
  const bool was = assigning_values;
  assigning_values = true;
  // A build without the maker's service never checks: the pane says so and
  // offers nothing that would.
  const bool service = ServiceUrl::HasService();
  if (service)
    lblDescription->setText(
        GlobalLocalization::LocalizeTQR(lblDescription->text(), {QStringLiteral("Lumetra 6")}));
  else
    lblDescription->setText(
        QStringLiteral("This build of Lumetra 6 has no update service, so it never checks for "
                       "updates."));
  chkSUCheckAtStartup->setEnabled(service);
  btnUpdateCheck->setEnabled(service);
  lblSoftwareUpdateBigStatus->setText(CorePreferences::GetPrefsStrValue(kLastMsg));
  lblSoftwareUpdateSmallStatus->setText(LastCheckText());
  lblSoftwareUpdateSmallStatus->show();
  // Without a service the box shows unchecked whatever is stored, while the stored choice itself
  // is kept.
  chkSUCheckAtStartup->SetValue(
      service && CorePreferences::GetPrefsBoolValue(kCheckUpdatesAtStartup, {}, false));
  assigning_values = was;
}

// The numbers and the text count only while busy. Otherwise both labels are read from the
// preferences, so the message and date must be stored before the final call with busy false.
void ccSoftwareUpdate::UpdateFromStatus(qint64 value, qint64 maximum, bool busy,
                                        const QString& text) {
  if (busy) {
    lblSoftwareUpdateSmallStatus->hide();
    progUpdates->show();
    btnUpdateCheck->setEnabled(false);
    lblSoftwareUpdateBigStatus->setText(text);
    // A maximum of 0 makes the bar indeterminate.
    progUpdates->setMaximum(static_cast<int>(std::clamp<qint64>(maximum, 0, INT_MAX)));
    // Set after the maximum because QProgressBar ignores a value outside its range: with the idle
    // maximum of 100 still in force, a value of 5000 would be dropped. The clamps fit 64-bit
    // counts into the bar's int and turn negative ones into 0.
    progUpdates->setValue(static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX)));
    return;
  }
  lblSoftwareUpdateSmallStatus->show();
  // Also ends the indeterminate state that a maximum of 0 may have left.
  progUpdates->setRange(0, 100);
  progUpdates->setValue(0);
  progUpdates->hide();
  btnUpdateCheck->setEnabled(ServiceUrl::HasService());
  lblSoftwareUpdateBigStatus->setText(CorePreferences::GetPrefsStrValue(kLastMsg));
  lblSoftwareUpdateSmallStatus->setText(LastCheckText());
}

void ccSoftwareUpdate::Resized() {
  // Keeps the button centred, rounding down: at a width of 481 the 110 wide button lands at 185.5,
  // so 185, the place the constructor gave it.
  btnUpdateCheck->move(static_cast<int>((width() - btnUpdateCheck->width()) / 2.0),
                       btnUpdateCheck->y());
}

void ccSoftwareUpdate::chkSUCheckAtStartup_ValueChanged() {
  // Values put in by LoadSettings are not the user's choice. Without this test, a change reported
  // during loading on a build with no service could store false over a stored true.
  if (assigning_values) return;
  CorePreferences::SetPrefsValue(kCheckUpdatesAtStartup, chkSUCheckAtStartup->Value(), false, {});
}

void ccSoftwareUpdate::btnUpdateCheck_Pressed() {
  CoreBasicUI::windowOpeners().showCheckForUpdates(QString(), false);
}

namespace CoreWhiteLabel {
QList<QPointer<ccSoftwareUpdate>> xUpdateGUIs;

void SoftwareUpdateProgress(qint64 value, qint64 maximum, bool busy, const QString& text) {
  // Walked backwards so that entries of destroyed panes can be dropped on the way without skipping
  // a living one.
  for (qsizetype i = xUpdateGUIs.size() - 1; i >= 0; --i) {
    if (xUpdateGUIs[i].isNull()) {
      xUpdateGUIs.removeAt(i);
      continue;
    }
    xUpdateGUIs[i]->UpdateFromStatus(value, maximum, busy, text);
  }
}

// Updates the first settings window found that has its pane, then stops. assigning_values is not
// set here, so a change the box reports is stored just as a click would be.
void SoftwareUpdateRefreshAutoCheckGUI(bool value) {
  for (QWidget* open : Windowing::ApplicationWindows()) {
    auto* settings = qobject_cast<wndPreferences*>(open);
    if (!settings || !settings->ccSoftwareUpdate1) continue;
    settings->ccSoftwareUpdate1->chkSUCheckAtStartup->SetValue(value && ServiceUrl::HasService());
    return;
  }
}
}  // namespace CoreWhiteLabel
