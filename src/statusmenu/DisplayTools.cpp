/*
 * Writes a plain-text report of the connected displays, hands it to the clipboard or a file, and
 * finds and starts the desktop's own settings and information programs. The report grows top down:
 * a title and a count, then one block per display whose mode lines come from ModeReport. The tool
 * half rests on one constant table, looked up by target, which supplies the captions, the tooltips
 * and the advice shown when a program is missing. Failures of the user's commands end in a
 * debug-log line and a message box.
 */
#include "statusmenu/DisplayTools.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QVersionNumber>
#include <optional>

#include "BuildInfo.h"
#include "app/CoreBasicUI.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "display/CoreEngine.h"
#include "display/RefreshRateText.h"
#include "foundation/UniversalExtension.h"
#include "io/FolderItemExtension.h"
#include "platform/launcher/AppLauncher.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/MenuActionCodes.h"
#include "statusmenu/MenuAlert.h"

namespace DisplayTools {
namespace {

const QString kJoin = QStringLiteral(" · ");
const QString kTimes = QStringLiteral(" × ");

void Log(const QString& text) { CoreBasicUI::DebugLogTQR(text); }

// Plain decimal text with a point, at most two decimals.
QString Decimal(double value) { return UniversalExtension::Double2StrTQR(value, false, -1); }

const QString kAutomaticRate = QStringLiteral("Automatic refresh rate");

// Adds the lines of one display as they are read, so that a failure keeps
// what came before it.
void AppendDisplayBlock(QStringList& lines, const CGDisplayRef& display) {
  // The empty string becomes a blank line that sets this block off from the text before it. The
  // display is dereferenced unchecked from here on, so the caller must have skipped null ones.
  lines << QString();
  lines << display->DisplayName();
  lines << QStringLiteral("Display ID: ") + QString::number(display->Handle);
  lines << QStringLiteral("Built-in display: ") + BooleanText(display->IsBuiltin);
  lines << QStringLiteral("Main display: ") + BooleanText(display->IsMain);
  lines << QStringLiteral("Connected: ") + BooleanText(display->IsOnline);
  lines << QStringLiteral("Active: ") + BooleanText(display->IsActive);
  lines << QStringLiteral("Mirroring: ") + BooleanText(display->IsInMirrorSet);
  // The flag is printed only when its state is known; otherwise a plain "No" would claim something
  // that was not read.
  lines << QStringLiteral("Sleeping: ") + (IsKnownFlag(DisplayFlag::Asleep)
                                               ? BooleanText(display->IsAsleep)
                                               : QStringLiteral("Unknown"));
  lines << QStringLiteral("Rotation: ") + Decimal(display->Rotation) + QStringLiteral("°");
  // Both sides must be positive, so a display with only one known side gets no size line.
  if (display->ScreenSizeWidthMilimeters > 0 && display->ScreenSizeHeightMilimeters > 0)
    lines << QStringLiteral("Physical size: ") + Decimal(display->ScreenSizeWidthMilimeters) +
                 kTimes + Decimal(display->ScreenSizeHeightMilimeters) + QStringLiteral(" mm");
  lines << QStringLiteral("Vendor number: ") + QString::number(display->VendorNumber);
  lines << QStringLiteral("Model number: ") + QString::number(display->ModelNumber);
  if (CGDisplayTQR::IsValidNumber(display->SerialNumber))
    lines << QStringLiteral("Serial number: ") + QString::number(display->SerialNumber);
  // May be null. The current-resolution line is then left out and no mode below gets a star.
  const CGDisplayModeRef current = display->CurrentMode();
  if (current) lines << QStringLiteral("Current resolution: ") + ModeReport(display, current);
  lines << QStringLiteral("Available modes: ") + QString::number(display->AvailableModes.size());
  for (const CGDisplayModeRef& mode : display->AvailableModes) {
    if (!mode) continue;
    // Compared with EqualTo, not by pointer, so the current mode need not be the same object as
    // its list entry. The other lines get two spaces to stay level with "* ".
    const bool isCurrent = current && current->EqualTo(mode);
    lines << (isCurrent ? QStringLiteral("* ") : QStringLiteral("  ")) + ModeReport(display, mode);
  }
}

}  // namespace

QString BooleanText(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

QString ModeReport(const CGDisplayRef& display, const CGDisplayModeRef& mode) {
  // The empty result comes before any access to either argument.
  if (!display || !mode) return {};
  QStringList parts;
  const QString name = DisplayFavorites::ModeName(display, mode);
  if (!name.isEmpty()) parts << name;
  parts << mode->DisplayResolution();
  parts << QString::number(mode->WidthPixels) + kTimes + QString::number(mode->HeightPixels) +
               QStringLiteral(" pixels");
  // The display's whole mode list goes along because the rate is worded with regard to the other
  // modes.
  parts << RefreshRateText::Among(*mode, display->AvailableModes, kAutomaticRate);
  // An encoding that gives no positive bit depth gets a phrase of its own, so the depth has its
  // place in every line.
  parts << (CGDisplayModeTQR::PixelEncoding2BitDepth(mode->New_PixelEncoding) > 0
                ? mode->DisplayBitDepth()
                : QStringLiteral("Color depth not reported"));
  if (!mode->Safe) parts << QStringLiteral("Additional mode");
  if (DisplayFavorites::IsFavorite(display, mode)) parts << QStringLiteral("Favorite");
  // Name and remarks are optional, the four middle parts are not: an unnamed, safe mode that is no
  // favorite has four parts and three separators, and the longest line has seven parts.
  return parts.join(kJoin);
}

QString ReportTitle() {
  // Only the first two numbers are used: "2.5.1" gives "2.5", and "3" gives "3.0", since a missing
  // minor number reads as 0.
  const QVersionNumber version =
      QVersionNumber::fromString(QString::fromLatin1(BuildInfo::kVersion));
  return QStringLiteral("Lumetra %1.%2 Display Report")
      .arg(version.majorVersion())
      .arg(version.minorVersion());
}

QString AllDisplayReport() {
  QStringList lines;
  lines << ReportTitle();
  lines << QStringLiteral("Connected displays: ") +
               QString::number(CoreEngine::xConnectedDisplays.size());
  for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays) {
    if (!display) continue;
    // The try sits inside the loop, so a failure in one display does not keep the next ones out of
    // the report.
    try {
      AppendDisplayBlock(lines, display);
    } catch (const std::exception& e) {
      Log(QStringLiteral("Lumetra: an optional display report field could not be read: ") +
          FailureMessage(e));
      lines << QStringLiteral("Some information is unavailable for this display.");
    }
  }
  return lines.join(u'\n');
}

void CopyAllDisplayInformation() {
  try {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw UnsupportedOperationException(QStringLiteral("there is no clipboard"));
    // The report is complete before setText is called, so a failure while building it leaves the
    // clipboard's old contents alone.
    clipboard->setText(AllDisplayReport(), QClipboard::Clipboard);
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: copying the display report failed: ") + FailureMessage(e));
    ShowMenuAlert(QStringLiteral("The display report could not be copied. Please try again."));
  }
}

void ExportAllDisplayInformation() {
  // Done before the file dialog opens, and it serves the message box at the end as well.
  CoreBasicUI::ActivateApplication();
  const FolderItem file = FolderItemExtension::GetSaveFileTQR(
      QStringLiteral("Export All Display Information"), QString(),
      QStringLiteral("Lumetra Displays.txt"), FolderItem());
  // Without a chosen file the export ends quietly, with no message and no log line.
  if (file.IsNone()) return;
  // Saved atomically: a failed export leaves an existing file as it was.
  if (FolderItemExtension::SaveInfoToFileTQR(file, AllDisplayReport(), false, true)) return;
  Log(QStringLiteral("Lumetra: exporting the display report failed: could not write ") +
      file.NativePath());
  // Called directly instead of through ShowMenuAlert, because the application was already
  // activated above.
  CoreBasicUI::MsgBoxTQR(
      QStringLiteral(
          "The display report could not be saved. Please choose another folder and try again."),
      false, true, false, nullptr);
}

namespace {

const QString kDisplaysURL =
    QStringLiteral("x-apple.systempreferences:com.apple.Displays-Settings.extension");
const QString kSettingsID = QStringLiteral("com.apple.systempreferences");
const QString kColorID = QStringLiteral("com.apple.ColorSyncUtility");
const QString kInformationID = QStringLiteral("com.apple.SystemProfiler");

// A desktop tool: what it is called here and which programs would provide it.
struct DesktopTool {
  QString target;
  QString name;
  QString kind;
  QString providers;
};

// Built on the first call and never changed afterwards, so pointers to its entries stay valid for
// the rest of the run.
const QList<DesktopTool>& Tools() {
  static const QList<DesktopTool> tools{
      {kDisplaysURL, QStringLiteral("Display Settings"), QStringLiteral("display settings"),
       QStringLiteral("GNOME Settings, KDE System Settings, the display settings of Xfce, "
                      "MATE, Cinnamon or LXQt, or ARandR")},
      {kColorID, QStringLiteral("Color Settings"), QStringLiteral("color settings"),
       QStringLiteral("GNOME Settings, KDE's color management (colord-kde), Xfce's or "
                      "Cinnamon's color settings, or DisplayCAL")},
      {kInformationID, QStringLiteral("System Information"), QStringLiteral("system information"),
       QStringLiteral("GNOME Settings, KDE Info Center, Xfce's About, Cinnamon's system info or "
                      "HardInfo")},
      {kSettingsID, QStringLiteral("Desktop Settings"), QStringLiteral("settings"),
       QStringLiteral("your desktop's settings, such as GNOME Settings or KDE System Settings")},
  };
  return tools;
}

// Null when the target has no row in the table. Callers that dereference the result at once may
// pass only targets listed there.
const DesktopTool* ToolFor(const QString& target) {
  for (const DesktopTool& tool : Tools())
    if (TextEquals(tool.target, target)) return &tool;
  return nullptr;
}

QString MissingText(const DesktopTool& tool) {
  // Both texts go in with one arg call, so a percent sign in the first is not taken for a place
  // marker. For the color tool it begins "No color settings program is installed. Install GNOME
  // Settings".
  return QStringLiteral("No %1 program is installed. Install %2.").arg(tool.kind, tool.providers);
}

}  // namespace

ToolItem SystemToolItem(qint64 tag) {
  // Any tag other than the two tested here gets the display settings.
  const QString target = tag == MenuTag::kColorSyncUtility    ? kColorID
                         : tag == MenuTag::kSystemInformation ? kInformationID
                                                              : kDisplaysURL;
  // Not checked for null: the three possible targets all have rows. A new target needs its row in
  // Tools() first.
  const DesktopTool& tool = *ToolFor(target);
  // Starts out disabled with the advice as its tooltip; only a found program changes that, so an
  // exception during the search leaves the item in this state.
  ToolItem item{tool.name + QStringLiteral("…"), false, MissingText(tool)};
  try {
    if (const std::optional<QString> program = Platform::appLauncher().InstalledTool(target)) {
      item.enabled = true;
      item.toolTip = QStringLiteral("Opens ") + *program;
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: could not look for ") + tool.name + QStringLiteral(": ") +
        FailureMessage(e));
  }
  return item;
}

bool OpenSystemApplication(const QString& bundleID, const QString& displayName) {
  bool wouldNotStart = false;
  try {
    if (Platform::appLauncher().LaunchApplication(bundleID)) return true;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: could not open ") + displayName + QStringLiteral(": ") +
        FailureMessage(e));
    // Keeps the two failures apart: an exception means the start itself failed, while a plain
    // false leads to the advice on what to install.
    wouldNotStart = true;
  }
  // Reached after both kinds of failure, so an exception leaves two log lines.
  Log(QStringLiteral("Lumetra: Launch Services could not open ") + bundleID);
  // Null for an identifier outside the table; if nothing was thrown, the message then stays at its
  // first sentence.
  const DesktopTool* tool = ToolFor(bundleID);
  QString text = displayName + QStringLiteral(" could not be opened.");
  if (wouldNotStart)
    text += QStringLiteral(" Its program did not start; the debug log says why.");
  else if (tool)
    text += u' ' + MissingText(*tool);
  ShowMenuAlert(text);
  return false;
}

void OpenColorSyncUtility() { OpenSystemApplication(kColorID, ToolFor(kColorID)->name); }

void OpenSystemInformation() {
  OpenSystemApplication(kInformationID, ToolFor(kInformationID)->name);
}

void OpenDisplaySettings() {
  try {
    // A false result is not logged or shown here; it goes on to the general settings below, just
    // as an exception does.
    if (Platform::appLauncher().OpenURL(kDisplaysURL)) return;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: opening Displays settings failed: ") + FailureMessage(e));
  }
  // The desktop's settings may still reach the displays.
  std::optional<QString> settings;
  // The search only supplies a name for the messages, so its failure is dropped and the table's
  // "Desktop Settings" is used. The start is attempted either way.
  try {
    settings = Platform::appLauncher().InstalledTool(kSettingsID);
  } catch (const std::exception&) {
  }
  const QString name = settings.value_or(ToolFor(kSettingsID)->name);
  // The hint appears only after a successful start. On failure OpenSystemApplication has already
  // shown its own alert, and a second one would contradict it.
  if (OpenSystemApplication(kSettingsID, name))
    ShowMenuAlert(name + QStringLiteral(" is open. Choose its display settings to adjust your "
                                        "displays."));
}

}  // namespace DisplayTools
