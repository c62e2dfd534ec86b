// The report of all displays, its copy and export, and the desktop's tools.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "base/RuntimeException.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/DisplayTools.h"
#include "statusmenu/MenuActionTestSupport.h"

namespace {

// A built-in panel turned on its side, with a Retina mode and a mode that is
// neither safe nor of a known depth or rate; and a sleeping, mirrored main
// monitor without a physical size.
constexpr char kTwoDisplays[] = R"({"displays": [
  {"id": 5, "builtin": true, "vendor": 1552, "model": 41130, "serial": 0, "rotation": 90,
   "widthMillimeters": 301.5, "heightMillimeters": 196, "screenName": "Built-in Display",
   "currentMode": 0, "modes": [
     {"width": 1440, "height": 900, "pixelWidth": 2880, "pixelHeight": 1800, "refreshRate": 60, "ioFlags": "0x2a00007"},
     {"width": 1280, "height": 800, "refreshRate": 0, "ioFlags": "0x1", "encoding": "odd"}]},
  {"id": 6, "main": true, "asleep": true, "inMirrorSet": true, "active": false, "vendor": 4268, "model": 16620,
   "serial": 810299980, "screenName": "DELL U2720Q", "currentMode": 0, "modes": [
     {"width": 1920, "height": 1080, "refreshRate": 59.94, "ioFlags": "0x200003"},
     {"width": 3840, "height": 2160, "refreshRate": 30, "ioFlags": "0x200001"}]}]})";

// The empty first entry is the blank line that separates blocks. No serial line appears because
// the serial is 0. The second mode gives no pixel size, so its desktop size is repeated, and its
// flags 0x1 lack the safe bit 0x2, which adds "Additional mode". The tests below cut this list by
// index: 13 is the current resolution and 15 the marked mode.
const QStringList kPanelBlock{
    "",
    "Built-in Display",
    "Display ID: 5",
    "Built-in display: Yes",
    "Main display: No",
    "Connected: Yes",
    "Active: Yes",
    "Mirroring: No",
    "Sleeping: Unknown",
    "Rotation: 90°",
    "Physical size: 301.5 × 196 mm",
    "Vendor number: 1552",
    "Model number: 41130",
    "Current resolution: 1440 × 900 (HiDPI) · 2880 × 1800 pixels · 60 Hz · Millions (24 bit)",
    "Available modes: 2",
    "* 1440 × 900 (HiDPI) · 2880 × 1800 pixels · 60 Hz · Millions (24 bit)",
    "  1280 × 800 · 1280 × 800 pixels · Automatic refresh rate · Color depth not reported · "
    "Additional mode",
};

// No physical size was given, so that line is missing, while the missing rotation reads as 0°.
// Flags 0x200003 include the safe bit 0x2 and 0x200001 do not, so only the second mode is an
// additional one.
const QStringList kMonitorBlock{
    "",
    "DELL U2720Q",
    "Display ID: 6",
    "Built-in display: No",
    "Main display: Yes",
    "Connected: Yes",
    "Active: No",
    "Mirroring: Yes",
    "Sleeping: Unknown",
    "Rotation: 0°",
    "Vendor number: 4268",
    "Model number: 16620",
    "Serial number: 810299980",
    "Current resolution: 1920 × 1080 · 1920 × 1080 pixels · 59.94 Hz · Millions (24 bit)",
    "Available modes: 2",
    "* 1920 × 1080 · 1920 × 1080 pixels · 59.94 Hz · Millions (24 bit)",
    "  3840 × 2160 · 3840 × 2160 pixels · 30 Hz · Millions (24 bit) · Additional mode",
};

// The count is passed in rather than taken from the blocks, because a null entry in the display
// list is counted without producing a block.
QStringList Header(int count) {
  return {"Lumetra 6.0 Display Report", QStringLiteral("Connected displays: %1").arg(count)};
}

// A display whose current mode cannot be read without an error.
class FailingModeDisplay : public CGDisplayTQR {
 public:
  using CGDisplayTQR::CGDisplayTQR;
  // Throws on every read, so the report fails at the current resolution, after the lines that come
  // before it have been made.
  CGDisplayModeRef CurrentMode() const override {
    throw PlatformException("the mode read failed", 1001);
  }
};

class DisplayToolsTest : public MenuActionTest {
 protected:
  // The base class prepares first; Machine then installs the two displays above, from which each
  // test starts.
  void SetUp() override {
    MenuActionTest::SetUp();
    Machine(kTwoDisplays);
  }
  // Splitting at line breaks lets a failure point to the differing line, and turns blank lines
  // into the empty entries that open each block.
  QStringList Report() const { return DisplayTools::AllDisplayReport().split(QChar(u'\n')); }
  QString ExportPath() const { return QDir(exportFolder.path()).filePath("Lumetra Displays.txt"); }
  // The marker text keeps a file that was never written apart from one that was written empty.
  QByteArray Exported() const {
    QFile file(ExportPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Belongs to the fixture, so each test has its own empty folder, which is removed when the test
  // ends.
  QTemporaryDir exportFolder;
};

TEST_F(DisplayToolsTest, ReportOfTwoDisplaysLineByLine) {
  EXPECT_EQ(Report(), Header(2) + kPanelBlock + kMonitorBlock);
  // Nothing after the last line.
  EXPECT_FALSE(DisplayTools::AllDisplayReport().endsWith('\n'));
}

TEST_F(DisplayToolsTest, ReportOfOneDisplayAndOfNone) {
  // Unplugging alters only the simulated machine; the list must be rebuilt before the report can
  // show it.
  sim->Unplug(5);
  BuildDisplayList();
  EXPECT_EQ(Report(), Header(1) + kMonitorBlock);

  // The application's list is emptied directly, without a rebuild. What remains is the two header
  // lines, with no line break at the end.
  CoreEngine::xConnectedDisplays.clear();
  EXPECT_EQ(DisplayTools::AllDisplayReport(), "Lumetra 6.0 Display Report\nConnected displays: 0");
}

TEST_F(DisplayToolsTest, WithoutACurrentModeNoModeIsMarked) {
  // The list is not rebuilt after this change, so the report has to ask for the current mode when
  // it is made and not rely on one read earlier.
  sim->Display(5).currentMode = -1;
  QStringList expected = kPanelBlock;
  expected.removeAt(13);  // the current resolution
  // After the removal, index 14 is the 1440 × 900 mode. Its "* " mark turns into two blanks, which
  // keeps the modes aligned.
  expected[14].replace(0, 2, "  ");
  EXPECT_EQ(Report(), Header(2) + expected + kMonitorBlock);
}

TEST_F(DisplayToolsTest, ABlockThatFailsKeepsItsLinesAndTheNextDisplayFollows) {
  // Wraps the panel's own source display, so the lines before the failing read match those of the
  // normal panel.
  const CGDisplayRef failing = std::make_shared<FailingModeDisplay>(Listed(5)->xSourceDisplay);
  // The null entry raises the count to 3 but yields no block and no log line.
  CoreEngine::xConnectedDisplays = {nullptr, failing, Listed(6)};
  // Entries 0 to 12 run from the blank line to the model number. The notice then replaces
  // everything from the current resolution on, the list of modes included.
  QStringList expected = kPanelBlock.mid(0, 13);
  expected << "Some information is unavailable for this display.";
  EXPECT_EQ(Report(), Header(3) + expected + kMonitorBlock);
  EXPECT_EQ(
      Log(),
      (QStringList{
          "Lumetra: an optional display report field could not be read: the mode read failed"}));
}

TEST_F(DisplayToolsTest, SerialNumbersThatNameNoUnitAreLeftOut) {
  // The panel's serial is 0 as well, so the text may not occur anywhere in the report.
  for (qint64 serial : {qint64(0), qint64(4294967295LL), qint64(-1)}) {
    sim->Display(6).serial = serial;
    BuildDisplayList();
    EXPECT_FALSE(DisplayTools::AllDisplayReport().contains("Serial number:")) << serial;
  }
  // One is the smallest serial that is shown. The line breaks in the expected text make sure a
  // whole line matches, not the start of a longer number.
  sim->Display(6).serial = 1;
  BuildDisplayList();
  EXPECT_TRUE(DisplayTools::AllDisplayReport().contains("\nSerial number: 1\n"));
}

TEST_F(DisplayToolsTest, PhysicalSizeNeedsBothSides) {
  // The width stays 301.5, so one known side is not enough. The monitor has no size either, which
  // lets the check cover the whole report.
  sim->Display(5).heightMillimeters = 0;
  BuildDisplayList();
  EXPECT_FALSE(DisplayTools::AllDisplayReport().contains("Physical size:"));
}

TEST_F(DisplayToolsTest, NamedFavouriteModesSayIt) {
  const CGDisplayRef monitor = Listed(6);
  // Index 1 is the 3840 × 2160 mode, whose flags lack the safe bit. It shows that a name goes
  // first, and that "Favorite" comes last, after "Additional mode".
  const CGDisplayModeRef unsafe = monitor->AvailableModes[1];
  // The name contains the separator used between the parts, and it must come through unchanged.
  DisplayFavorites::SetModeName(monitor, unsafe, "Film · night");
  DisplayFavorites::SetFavorite(monitor, unsafe, true);
  DisplayFavorites::SetFavorite(monitor, monitor->AvailableModes[0], true);
  EXPECT_EQ(DisplayTools::ModeReport(monitor, unsafe),
            "Film · night · 3840 × 2160 · 3840 × 2160 pixels · 30 Hz · Millions (24 bit) · "
            "Additional mode · Favorite");
  EXPECT_EQ(DisplayTools::ModeReport(monitor, monitor->AvailableModes[0]),
            "1920 × 1080 · 1920 × 1080 pixels · 59.94 Hz · Millions (24 bit) · Favorite");
  // The panel has no lasting identity, so it has no favourites.
  DisplayFavorites::SetFavorite(Listed(5), Listed(5)->AvailableModes[0], true);
  EXPECT_FALSE(
      DisplayTools::ModeReport(Listed(5), Listed(5)->AvailableModes[0]).contains("Favorite"));
}

// With either argument null there is nothing to describe, and the result is an empty text rather
// than an exception.
TEST_F(DisplayToolsTest, ModeReportOfNothingIsEmpty) {
  EXPECT_EQ(DisplayTools::ModeReport(nullptr, Listed(5)->AvailableModes[0]), "");
  EXPECT_EQ(DisplayTools::ModeReport(Listed(5), nullptr), "");
}

TEST_F(DisplayToolsTest, CopyPutsTheReportOnTheClipboard) {
  // Cleared first, so text left by an earlier test cannot make the comparison pass.
  QGuiApplication::clipboard()->clear();
  DisplayTools::CopyAllDisplayInformation();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), DisplayTools::AllDisplayReport());
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DisplayToolsTest, ExportWritesTheReportAsUtf8WithoutAMarkReplacingAnOldFile) {
  ASSERT_TRUE(exportFolder.isValid());
  QFile old(ExportPath());
  // The write is part of the assertion: without old content in place, replacing it would not be
  // tested.
  ASSERT_TRUE(old.open(QIODevice::WriteOnly) &&
              old.write("an older and much longer report than this one") > 0);
  old.close();
  // Plays the user's choice in the save panel.
  panels->saveAnswer = ExportPath();

  DisplayTools::ExportAllDisplayInformation();
  ASSERT_TRUE(panels->lastSave);
  EXPECT_EQ(panels->lastSave->title, "Export All Display Information");
  EXPECT_EQ(panels->lastSave->nameFieldValue, "Lumetra Displays.txt");
  EXPECT_TRUE(panels->lastSave->allowedFileTypes.isEmpty());
  // Comparing bytes with the full report catches leftovers of the old file, a byte order mark, and
  // a wrong encoding of signs such as × and °.
  EXPECT_EQ(Exported(), DisplayTools::AllDisplayReport().toUtf8());
  EXPECT_TRUE(Exported().startsWith("Lumetra 6.0 Display Report\n"));
  // The application comes forward once, for the panel; a successful export adds no message that
  // would bring it forward again.
  EXPECT_EQ(Activations(), 1);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DisplayToolsTest, CancelledExportWritesAndShowsNothing) {
  // An empty answer stands for a cancelled panel. The panel must still have been shown, and
  // cancelling is not an error, so nothing is logged.
  panels->saveAnswer.reset();
  DisplayTools::ExportAllDisplayInformation();
  EXPECT_TRUE(panels->lastSave);
  EXPECT_TRUE(QDir(exportFolder.path()).isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DisplayToolsTest, ExportToAFolderThatCannotTakeItSaysSo) {
  // The folder "gone" is never created, so the file cannot be opened for writing, and the export
  // must not create the folder itself.
  const QString target = QDir(exportFolder.path()).filePath("gone/Lumetra Displays.txt");
  panels->saveAnswer = target;
  DisplayTools::ExportAllDisplayInformation();
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_EQ(
      Messages(),
      (QStringList{
          "The display report could not be saved. Please choose another folder and try again."}));
  // The user's message leaves out the path and the log names it. On a string list, contains
  // compares whole entries, so the full line must match while other lines may stand beside it.
  EXPECT_TRUE(
      Log().contains("Lumetra: exporting the display report failed: could not write " + target))
      << Log().join('\n').toStdString();
}

// How the desktop answers each request: opened, refused, failing, or with
// no program installed for it.
enum class Answer { Open, Refuse, Fail, Missing };

// Answers lists only the targets that do not simply open; an empty list means success. Calls,
// messages and log are compared in full and in order, so an extra attempt or a doubled message
// fails the row.
struct ToolCase {
  const char* name;
  void (*open)();
  QList<std::pair<QString, Answer>> answers;
  QStringList calls;
  QStringList messages;
  QStringList log;
};

constexpr char kDisplaysURL[] = "x-apple.systempreferences:com.apple.Displays-Settings.extension";

// Display settings are tried by address first and then through the settings program. If the second
// attempt works, the user gets a hint naming that program; if it does not, the message tells why.
// A refused address is passed over silently, while a failing one is logged even though the
// fallback succeeds.
TEST_F(DisplayToolsTest, SystemToolsOpenOrTellTheUserWhy) {
  const QString launchSettings = "Launch com.apple.systempreferences";
  const QString openURL = QStringLiteral("OpenURL ") + kDisplaysURL;
  const QString settingsHint =
      "GNOME Settings is open. Choose its display settings to adjust your displays.";
  const QString noSettings =
      "Desktop Settings could not be opened. No settings program is installed. Install your "
      "desktop's settings, such as GNOME Settings or KDE System Settings.";
  const QList<ToolCase> cases{
      {"colour tool",
       &DisplayTools::OpenColorSyncUtility,
       {},
       {"Launch com.apple.ColorSyncUtility"},
       {},
       {}},
      {"colour tool missing",
       &DisplayTools::OpenColorSyncUtility,
       {{"com.apple.ColorSyncUtility", Answer::Refuse}},
       {"Launch com.apple.ColorSyncUtility"},
       {"Color Settings could not be opened. No color settings program is installed. Install "
        "GNOME Settings, KDE's color management (colord-kde), Xfce's or Cinnamon's color "
        "settings, or DisplayCAL."},
       {"Lumetra: Launch Services could not open com.apple.ColorSyncUtility"}},
      {"information tool failing",
       &DisplayTools::OpenSystemInformation,
       {{"com.apple.SystemProfiler", Answer::Fail}},
       {"Launch com.apple.SystemProfiler"},
       {"System Information could not be opened. Its program did not start; the debug log says "
        "why."},
       {"Lumetra: could not open System Information: refused",
        "Lumetra: Launch Services could not open com.apple.SystemProfiler"}},
      {"display settings", &DisplayTools::OpenDisplaySettings, {}, {openURL}, {}, {}},
      {"display settings through the system settings",
       &DisplayTools::OpenDisplaySettings,
       {{kDisplaysURL, Answer::Refuse}},
       {openURL, launchSettings},
       {settingsHint},
       {}},
      {"display settings failing",
       &DisplayTools::OpenDisplaySettings,
       {{kDisplaysURL, Answer::Fail}},
       {openURL, launchSettings},
       {settingsHint},
       {"Lumetra: opening Displays settings failed: refused"}},
      {"no settings at all",
       &DisplayTools::OpenDisplaySettings,
       {{kDisplaysURL, Answer::Missing}, {"com.apple.systempreferences", Answer::Missing}},
       {openURL, launchSettings},
       {noSettings},
       {"Lumetra: Launch Services could not open com.apple.systempreferences"}},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so calls, prepared answers, messages and log are emptied before
    // each row; otherwise one row's refusal would carry over to the next.
    launcher->calls.clear();
    launcher->refused.clear();
    launcher->failures.clear();
    launcher->missing.clear();
    // Supplies the program name that the hint shows, here "GNOME Settings".
    launcher->toolNames = {{"com.apple.systempreferences", "GNOME Settings"}};
    // Refused and missing targets are plain sets, whereas a failure carries an error text. That
    // text is "refused", which is why the log lines of the Fail rows end with or contain it.
    for (const auto& [target, answer] : c.answers) {
      if (answer == Answer::Refuse) launcher->refused.insert(target);
      if (answer == Answer::Missing) launcher->missing.insert(target);
      if (answer == Answer::Fail) launcher->failures.insert(target, "refused");
    }
    box->Clear();
    GlobalMethods::ClearDebugLog();
    activation->calls.clear();

    c.open();
    EXPECT_EQ(launcher->calls, c.calls);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(Log(), c.log);
    // The application comes to the front before each message.
    EXPECT_EQ(Activations(), c.messages.size());
  }
}

}  // namespace
