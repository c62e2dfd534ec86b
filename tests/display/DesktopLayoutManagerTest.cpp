/*
 * Checks how desktop icon layouts are reloaded, captured, restored and dropped at shutdown,
 * against simulated displays, a simulated file manager and a manual clock. A layout is text with
 * one "path||x,y" line per icon, kept in a table under a key that describes the current display
 * arrangement. Capture stores a script's output under that key, and restore parses the text back
 * into a script. Tests queue a script result first, call the manager, then compare the recorded
 * script sources, the table and the log. Tests that walk several arrangements rebuild the whole
 * fixture for each row.
 */
#include "display/DesktopLayoutManager.h"
#include "display/DesktopLayoutTestSupport.h"
#include "foundation/CoreFoundationExtension.h"
#include "foundation/PreferencesFixture.h"

namespace {

// Needs preferences alone: a reload touches the table and the log, so neither displays nor a file
// manager are set up here.
class DesktopLayoutReloadTest : public PreferencesFixture {};

// A reload replaces the table in memory with the stored one; a preference it
// cannot read leaves an empty table and one log line.
TEST_F(DesktopLayoutReloadTest, AReloadTakesTheStoredTableOrAnEmptyOneWithALogLine) {
  // Outlives the table of rows below, which holds this dictionary in its stored form for the
  // second row.
  DictionaryRef stored = NewDictionary();
  stored->SetValue("1920x1080", "stored layout");
  struct Row {
    const char* what;
    PlistRef seeded;      // null: nothing stored (the folder keeps earlier rows)
    QVariant badDefault;  // valid: a default of another kind is registered
    // Empty stands for "no entry", because the lookup below falls back to an empty string.
    QString expectedLayout;
    QStringList expectedLog;
  } rows[] = {
      {"nothing stored", nullptr, {}, "", {}},
      {"stored", CoreFoundationExtension::ValueAsCFTQR(ToVariant(stored)), {}, "stored layout", {}},
      {"unreadable",
       PlistValue::NewString("1920x1080"),
       QVariant(QStringLiteral("text")),
       "",
       {"Lumetra: desktop icon layouts could not be reloaded: The default of \"DesktopLayouts\" "
        "is not a dictionary."}},
  };
  // Row order matters: the preferences folder is shared, so the row with nothing stored has to run
  // before one that seeds a value.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Relaunch();
    // Seeding comes before the load, so that the load can find the value on disk.
    if (row.seeded) Seed("DesktopLayouts", row.seeded);
    CorePreferences::Load();
    if (row.badDefault.isValid())
      CorePreferences::SetPrefsDefaultValue("DesktopLayouts", row.badDefault);
    // An entry that exists in memory alone. If a reload merged the tables instead of replacing
    // them, it would survive and the check on "1280x800" would fail.
    DesktopLayoutManager::layouts->SetValue("1280x800", "unsaved layout");
    GlobalMethods::ClearDebugLog();

    DesktopLayoutManager::PreferencesReloaded();
    // Even an unreadable preference must leave a table object, since the lookups that follow
    // dereference it.
    ASSERT_TRUE(DesktopLayoutManager::layouts);
    // The invalid default tells a missing entry apart from one that is stored as empty text.
    EXPECT_FALSE(DesktopLayoutManager::layouts->Lookup("1280x800", QVariant()).isValid());
    EXPECT_EQ(DesktopLayoutManager::layouts->Lookup("1920x1080", QString()).toString(),
              row.expectedLayout);
    // Compared unreversed, unlike the logs further down; with at most one expected line the order
    // makes no difference.
    EXPECT_EQ(GlobalMethods::DebugLog(), row.expectedLog);
  }
}

}  // namespace

// ---- Layouts on the simulated file manager

namespace {

using DesktopLayoutManager::CurrentResolutionKey;

// One entry per display, sorted and joined by "|". The monitor has no preferences key, so its
// entry starts with vendor, model, serial and unit (7789-23305-16843009-1); the built-in display
// uses its key. After the colon come x, y, width and height, and the main display ends in ":main".
// The monitor leads because "7" sorts before "I", not because it stands on the left.
const QString kBoth =
    "7789-23305-16843009-1:-1920,0,1920,1080|IOService:/AppleARMPE/dispext0/"
    "AppleCLCD2:0,0,1440,900:main";
// The key left over once the monitor is unplugged or its bounds cannot be read.
const QString kBuiltinOnly = "IOService:/AppleARMPE/dispext0/AppleCLCD2:0,0,1440,900:main";

// The runner's frame around a body, line ends as the file manager gets them.
QString Framed(const QStringList& body) {
  // The head returns empty text when the desktop is in an automatic arrangement, since positions
  // mean nothing there. That is why an empty result counts as "nothing to store" and not as an
  // error. The one-second timeout bounds a single request to the file manager, while the deadline
  // inside the bodies bounds the whole run.
  QStringList lines{
      "with timeout of 1 second", "tell application \"Finder\"",
      "  set desktopArrangement to arrangement of icon view options of desktop window",
      "  if desktopArrangement is not in {not arranged, snap to grid} then return \"\"",
      "end tell"};
  lines += body;
  lines << "end timeout";
  // Carriage returns go between the lines only, so the source does not end in one.
  return lines.join('\r');
}

// Emits one "path||x,y" line per desktop item. The inner try lets an item that fails be skipped,
// but -1712, -1743 and -10004 are raised again, because a timeout or a refusal would affect the
// remaining items too. The deadline is tested before and within each item and once more at the
// end, so a slow run ends in an error and not in a partial layout.
const QStringList kCaptureBody{
    "set operationDeadline to (current date) + 3",
    "set outText to \"\"",
    "tell application \"Finder\"",
    "    if (current date) > operationDeadline then error \"Desktop icon capture timed out.\" "
    "number -1712",
    "    set desktopItems to every item of desktop",
    "    repeat with f in desktopItems",
    "        if (current date) > operationDeadline then error \"Desktop icon capture timed out.\" "
    "number -1712",
    "        try",
    "            set p to POSIX path of (f as alias)",
    "            if (current date) > operationDeadline then error \"Desktop icon capture timed "
    "out.\" number -1712",
    "            set posList to desktop position of f",
    "            set xPos to item 1 of posList",
    "            set yPos to item 2 of posList",
    "            set outText to outText & p & \"||\" & xPos & \",\" & yPos & linefeed",
    "        on error errText number errNum",
    "            if errNum is -1712 or errNum is -1743 or errNum is -10004 then error errText "
    "number errNum",
    "        end try",
    "    end repeat",
    "end tell",
    "if (current date) > operationDeadline then error \"Desktop icon capture timed out.\" number "
    "-1712",
    "return outText"};

// Takes complete "copy {...} to end of entries" lines and places them between the empty list and
// the loop over it. The script counts the icons it could place and returns that count as text,
// which is what the manager's answer is based on. An icon whose file is gone fails inside the try
// and is not counted.
QStringList RestoreBody(const QStringList& entries) {
  QStringList lines{"set entries to {}"};
  lines += entries;
  lines += QStringList{"set operationDeadline to (current date) + 3",
                       "set restoredCount to 0",
                       " tell application \"Finder\"",
                       "  repeat with e in entries",
                       "    if (current date) > operationDeadline then error \"Desktop icon "
                       "restore timed out.\" number -1712",
                       "    try",
                       "      set theItem to POSIX file (item 1 of e) as alias",
                       "      if (current date) > operationDeadline then error \"Desktop icon "
                       "restore timed out.\" number -1712",
                       "      set desktop position of theItem to {item 2 of e, item 3 of e}",
                       "      set restoredCount to restoredCount + 1",
                       "    on error errText number errNum",
                       "      if errNum is -1712 or errNum is -1743 or errNum is -10004 then error "
                       "errText number errNum",
                       "    end try",
                       "  end repeat",
                       "end tell",
                       "if (current date) > operationDeadline then error \"Desktop icon restore "
                       "timed out.\" number -1712",
                       "return restoredCount as text"};
  return lines;
}

// Starts each test with scripts permitted and the remember setting on, so a test only has to state
// what differs.
class DesktopLayoutManagerTest : public DesktopLayoutTest {
 protected:
  // The base set-up resets the manager's state, so the permission status and the setting have to
  // be put in place after it.
  void SetUp() override {
    DesktopLayoutTest::SetUp();
    // Scripts may run unless a test says otherwise.
    DesktopLayoutManager::SetFinderPermissionStatus(0);
    Remember(true);
    // Last, so that no line written during set-up is taken for one of the test's own.
    GlobalMethods::ClearDebugLog();
  }
  // Writes to the table in memory and not to the preferences. Loading first makes sure there is a
  // table to write to. A test that later finds the entry in the preferences has therefore shown
  // that the manager stored it.
  static void StoreLayout(const QString& key, const QVariant& layout) {
    DesktopLayoutManager::LoadLayouts();
    DesktopLayoutManager::layouts->SetValue(key, layout);
  }
  // Reads what the preferences hold, bypassing the manager's table. The result is null when
  // nothing is stored, so callers assert on it before looking anything up.
  DictionaryRef StoredLayouts() {
    const PlistRef stored = Stored("DesktopLayouts");
    return stored ? DictionaryFrom(CoreFoundationExtension::ValueAsOmTQR(stored)) : nullptr;
  }
};

TEST_F(DesktopLayoutManagerTest, TheResolutionKeyHasOneSortedEntryPerDisplayWithReadableBounds) {
  struct Row {
    const char* what;
    // Runs on the fresh two-display machine of the fixture, so each row describes only its change
    // from that.
    std::function<void(SimulatedDisplayServices&)> arrange;
    QString key;
    QStringList log;
  } rows[] = {
      {"two displays, the monitor left of the main one",
       [](SimulatedDisplayServices&) {},
       kBoth,
       {}},
      {"one display", [](SimulatedDisplayServices& d) { d.Unplug(kMonitor); }, kBuiltinOnly, {}},
      {"no display",
       [](SimulatedDisplayServices& d) {
         // Both displays go, which gives an empty key without a log line; only a failing service
         // call is logged.
         d.Unplug(kMonitor);
         d.Unplug(kBuiltin);
       },
       "",
       {}},
      {"bounds that cannot be read leave the display out",
       [](SimulatedDisplayServices& d) { d.FailRead(kMonitor, "Bounds"); },
       kBuiltinOnly,
       {}},
      {"an empty preferences key gives the four numbers",
       [](SimulatedDisplayServices& d) {
         // An empty key is treated like a missing one. The built-in display has vendor 1552 and
         // model 40000 but no serial or unit, which read as 0, giving 1552-40000-0-0. The order
         // flips as well, since "1552" sorts before "7789".
         d.Display(kBuiltin).information->SetValue("IODisplayPrefsKey", "");
       },
       "1552-40000-0-0:0,0,1440,900:main|7789-23305-16843009-1:-1920,0,1920,1080",
       {}},
      {"a mode change moves the main display's size",
       [](SimulatedDisplayServices& d) { d.SetCurrentMode(kBuiltin, 1); },
       "7789-23305-16843009-1:-1920,0,1920,1080|IOService:/AppleARMPE/dispext0/"
       "AppleCLCD2:0,0,1280,800:main",
       {}},
      {"no online list at all",
       [](SimulatedDisplayServices& d) {
         // The failure must not escape as an exception: the key comes back empty and the service's
         // message ends up in the log.
         d.FailServiceCall("OnlineDisplays", {1001, "no display list"});
       },
       "",
       {"Lumetra: optional desktop layout operation failed: no display list"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Every row gets a new machine, because unplugging and injected failures would otherwise carry
    // over to the next one.
    SetUp();
    row.arrange(*displays);
    // Cleared after the arrangement step, so that the comparison covers the key computation alone.
    GlobalMethods::ClearDebugLog();
    EXPECT_EQ(CurrentResolutionKey(), row.key);
    EXPECT_EQ(Log(), row.log);
    TearDown();
  }
  // The framework calls TearDown once more after the body, and that uses the automation pointer.
  // After the loop the pointer still refers to a service that has been replaced, so a new set-up
  // has to come first.
  SetUp();
}

TEST_F(DesktopLayoutManagerTest, ACaptureRunsTheCaptureScriptAndStoresItsTextAtOnce) {
  // The earlier text makes sure the capture overwrites an entry and does not merely add one.
  StoreLayout(kBoth, "earlier layout\n");
  // The fields are the compile status, the run status and the script's output, with 0 meaning
  // success.
  automation->QueueScriptRun({0, 0, "/Users/me/Desktop/a.txt||10,20\n"});
  EXPECT_TRUE(DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution());
  // Comparing whole lists checks the exact text and also that just one script was run.
  EXPECT_EQ(automation->Sources(), QStringList{Framed(kCaptureBody)});
  // Written through without a save of the preferences.
  const DictionaryRef stored = StoredLayouts();
  ASSERT_TRUE(stored);
  // The output is kept verbatim, including its final line feed.
  EXPECT_EQ(stored->Lookup(kBoth, QVariant()).toString(), "/Users/me/Desktop/a.txt||10,20\n");
  EXPECT_TRUE(Log().isEmpty());
}

// A failed capture must never cost the user the layout saved before. Empty output fails silently,
// compile and run errors are logged, and a refusal is also remembered as the permission status.
TEST_F(DesktopLayoutManagerTest, AFailedCaptureKeepsTheEarlierLayoutWithTheRunnersLogLine) {
  struct Row {
    const char* what;
    SimulatedFileManagerAutomation::ScriptRun run;
    QStringList log;
    // Changes for -1743 and -10004 only. A timeout or a compile error says nothing about
    // permission, so later scripts stay allowed.
    qint64 statusAfter;
  } rows[] = {
      {"no desktop item, or another arrangement", {0, 0, ""}, {}, 0},
      {"does not compile",
       {-2740, 0, ""},
       {"Lumetra: desktop icon script could not compile: -2740"},
       0},
      {"the file manager did not answer",
       {0, -1712, ""},
       {"Lumetra: desktop icon layout unavailable: -1712"},
       0},
      {"automation refused",
       {0, -1743, ""},
       {"Lumetra: desktop icon layouts skipped; Finder automation status -1743",
        "Lumetra: desktop icon layout unavailable: -1743"},
       -1743},
      {"privilege error",
       {0, -10004, ""},
       {"Lumetra: desktop icon layouts skipped; Finder automation status -10004",
        "Lumetra: desktop icon layout unavailable: -10004"},
       -10004},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A refusal remembered from the previous row would keep this row's script from running at all.
    DesktopLayoutManager::SetFinderPermissionStatus(0);
    StoreLayout(kBoth, "earlier layout\n");
    GlobalMethods::ClearDebugLog();
    automation->QueueScriptRun(row.run);
    EXPECT_FALSE(DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution());
    // Looks at the table in memory, where a careless capture would have replaced the text first.
    EXPECT_EQ(DesktopLayoutManager::layouts->Value(kBoth).toString(), "earlier layout\n");
    EXPECT_EQ(Log(), row.log);
    EXPECT_EQ(DesktopLayoutManager::FinderPermissionStatus(), row.statusAfter);
  }
  // A refused permission stops later scripts before they are built.
  automation->ClearSources();
  // The last row left the status at -10004, and that is what blocks both calls here.
  EXPECT_FALSE(DesktopLayoutManager::CaptureDesktopLayoutForCurrentResolution());
  EXPECT_FALSE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  EXPECT_TRUE(automation->Sources().isEmpty());
}

TEST_F(DesktopLayoutManagerTest, TheRestoreScriptEscapesEachPathAndSkipsLinesThatDoNotParse) {
  // Lines behave as if cut at each "||" from the left: the last piece holds the coordinates and
  // the pieces before it form the path. So "a||b||30,40" gives the path "a||b". Coordinates need
  // exactly two integers that fit their type, and blanks or a carriage return around them are
  // ignored. The name with a line feed falls apart into a line without a separator, which is
  // skipped, and "feed||50,60", which is accepted.
  const QString layout =
      QStringList{
          "/Users/me/Desktop/say \"hi\".txt||10,20",
          "/Users/me/Desktop/back\\slash\\\\twice||-5,300",
          "/Users/me/Desktop/tab\there|| 7 , 8 ",
          "/Users/me/Desktop/a||b||30,40\r",  // CR LF line end
          "/Users/me/Desktop/x|||1,2",        // "||" found from the start leaves "|1" for x
          "no separator at all",
          "/Users/me/Desktop/three||1,2,3",
          "/Users/me/Desktop/letters||x,2",
          "/Users/me/Desktop/one||1",
          "",
          "/Users/me/Desktop/line\nfeed||50,60",  // a line feed ends a line
          "/Users/me/Desktop/huge||99999999999999999999,1",
      }
          .join('\n') +
      '\n';
  StoreLayout(kBoth, layout);
  // The count is padded and smaller than the five entries sent: the blanks must be trimmed, and
  // moving only some of the icons still counts as success.
  automation->QueueScriptRun({0, 0, " 4\n"});

  EXPECT_TRUE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  // Five entries in stored order. A quote or a backslash gains one backslash, so the two
  // backslashes before "twice" become four, and the tab becomes a backslash and a "t".
  EXPECT_EQ(automation->Sources(),
            QStringList{Framed(RestoreBody({
                "copy {\"/Users/me/Desktop/say \\\"hi\\\".txt\",10,20} to end of entries",
                "copy {\"/Users/me/Desktop/back\\\\slash\\\\\\\\twice\",-5,300} to end of entries",
                "copy {\"/Users/me/Desktop/tab\\there\",7,8} to end of entries",
                "copy {\"/Users/me/Desktop/a||b\",30,40} to end of entries",
                "copy {\"feed\",50,60} to end of entries",
            }))});
  // Lines that do not parse are dropped without a word in the log.
  EXPECT_TRUE(Log().isEmpty());
}

// True requires a script that ran and returned a number above zero. Zero, other text, blanks and a
// run error all give false, and so does a layout that yields no entry.
TEST_F(DesktopLayoutManagerTest, TheRestoreAnswersWhetherAnyIconMoved) {
  struct Row {
    // A variant and not a string, because the preferences may hold a value of another kind. The
    // number 5 is refused although it could be converted to text.
    QVariant layout;
    SimulatedFileManagerAutomation::ScriptRun run;
    bool moved;
    // Tells a script that moved nothing apart from one that was never built.
    bool scriptRan;
    QStringList log;
  } rows[] = {
      {"/a||1,2\n", {0, 0, "1"}, true, true, {}},
      {"/a||1,2\n", {0, 0, "0"}, false, true, {}},
      {"/a||1,2\n", {0, 0, "many"}, false, true, {}},
      {"/a||1,2\n", {0, 0, "  "}, false, true, {}},
      {"/a||1,2\n",
       {0, -1712, ""},
       false,
       true,
       {"Lumetra: desktop icon layout unavailable: -1712"}},
      {"nothing usable\n", {0, 0, "1"}, false, false, {}},
      {qint64(5),
       {0, 0, "1"},
       false,
       false,
       {"Lumetra: optional desktop layout operation failed: the layout stored for this arrangement "
        "is not text"}},
      {QVariant::fromValue(NewDictionary()),
       {0, 0, "1"},
       false,
       false,
       {"Lumetra: optional desktop layout operation failed: the layout stored for this arrangement "
        "is not text"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout.toString().toStdString());
    StoreLayout(kBoth, row.layout);
    automation->ClearSources();
    GlobalMethods::ClearDebugLog();
    // Queued for every row, including those where no script may run. A result is thus available if
    // the manager runs one by mistake, and the count of sources shows it.
    automation->QueueScriptRun(row.run);
    EXPECT_EQ(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution(), row.moved);
    EXPECT_EQ(automation->Sources().size(), row.scriptRan ? 1 : 0);
    EXPECT_EQ(Log(), row.log);
    // A row that ran no script leaves its result in the queue; a new service keeps the next row
    // from receiving it.
    FreshAutomation();
  }
}

// Control characters that a script literal has no escape for never reach the
// source raw.
TEST_F(DesktopLayoutManagerTest, EscapingDoublesBackslashesFirstAndLeavesNoRawControlCharacter) {
  using DesktopLayoutManager::EscapeAppleScriptString;
  EXPECT_EQ(EscapeAppleScriptString("a\\b"), "a\\\\b");
  EXPECT_EQ(EscapeAppleScriptString("\""), "\\\"");
  // Shows why backslashes go first. A backslash and a quote become three backslashes and a quote.
  // With quotes handled first, the backslash added for the quote would be doubled too, and the
  // quote would end the literal.
  EXPECT_EQ(EscapeAppleScriptString("\\\""), "\\\\\\\"");
  EXPECT_EQ(EscapeAppleScriptString("\r\n\t"), "\\r\\n\\t");
  // A backslash followed by the letter n must stay two characters and not turn into the escape for
  // a line feed.
  EXPECT_EQ(EscapeAppleScriptString("\\n"), "\\\\n");
  // The character closes the literal, is joined on by its number and the literal is reopened. The
  // result is therefore only valid between the outer quotes that the entry line supplies.
  EXPECT_EQ(EscapeAppleScriptString(QString("a") + QChar(1) + "b"), "a\" & (character id 1) & \"b");

  QString every = "/Users/me/Desktop/";
  // Carriage return and line feed are left out because they act as line ends in a stored layout
  // and would break this one path apart.
  for (char16_t c = 0; c < 0x20; ++c)
    if (c != '\r' && c != '\n') every += QChar(c);
  // Delete, next line and line separator lie outside the range of the loop and need the same
  // treatment.
  every += QChar(0x7F);
  every += QChar(0x85);
  every += QChar(0x2028);
  StoreLayout(kBoth, every + "||3,4\n");
  automation->QueueScriptRun({0, 0, "1"});
  EXPECT_TRUE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  ASSERT_EQ(automation->Sources().size(), 1);
  const QString source = automation->Sources()[0];
  // The carriage return is allowed because the frame joins the script's lines with it.
  for (QChar c : source)
    EXPECT_TRUE(c == '\r' || (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0x85 &&
                              c.unicode() != 0x2028))
        << "raw character " << int(c.unicode());
  // Neighbouring control characters leave an empty literal between them, here between the
  // characters 0 and 1.
  EXPECT_TRUE(source.contains(
      "copy {\"/Users/me/Desktop/\" & (character id 0) & \"\" & (character id 1) & \""));
  // The tab has an escape of its own and does not go through its character number.
  EXPECT_TRUE(source.contains("\\t"));
}

TEST_F(DesktopLayoutManagerTest, WithOneDisplayTheLegacyKeyIsCopiedOverAndStoredAtOnce) {
  // The legacy key is just the main display's width and height. It cannot tell two arrangements of
  // several displays apart, so it serves only when a single display is online.
  StoreLayout("1440x900", "/a||1,2\n");
  // Two displays: the legacy key is not consulted.
  EXPECT_FALSE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  EXPECT_TRUE(automation->Sources().isEmpty());

  displays->Unplug(kMonitor);
  automation->QueueScriptRun({0, 0, "1"});
  EXPECT_TRUE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  EXPECT_EQ(automation->Sources().size(), 1);
  const DictionaryRef stored = StoredLayouts();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Lookup(kBuiltinOnly, QVariant()).toString(), "/a||1,2\n");
  // The old entry is copied and not moved, so it remains available under its own key.
  EXPECT_EQ(stored->Lookup("1440x900", QVariant()).toString(), "/a||1,2\n");

  // A mode with nothing stored under either key.
  displays->SetCurrentMode(kBuiltin, 1);
  // Drops the script of the successful restore above, so that an empty list proves this attempt
  // ran none.
  automation->ClearSources();
  EXPECT_FALSE(DesktopLayoutManager::RestoreDesktopLayoutForCurrentResolution());
  EXPECT_TRUE(automation->Sources().isEmpty());
}

TEST_F(DesktopLayoutManagerTest, TheDeferredRestoreRunsOnce600msAfterTheLastRequest) {
  // No result is queued, because the test is about when the script is sent and not about its
  // outcome.
  StoreLayout(kBoth, "/a||1,2\n");
  DesktopLayoutManager::RequestRestoreDesktopLayout();
  clock->Advance(300);
  DesktopLayoutManager::RequestRestoreDesktopLayout();
  // The clock now stands at 899 ms. The first request alone would have fired at 600, so the empty
  // list shows that the second one restarted the delay; it is due at 300 + 600 = 900.
  clock->Advance(599);
  EXPECT_TRUE(automation->Sources().isEmpty());
  clock->Advance(1);
  EXPECT_EQ(automation->Sources().size(), 1);
  EXPECT_FALSE(DesktopLayoutManager::IsRestorePending());
  // The key remembered at the request has to go as well, or it would describe an arrangement that
  // nothing waits for.
  EXPECT_TRUE(DesktopLayoutManager::mRestoreExpectedKey.isEmpty());
}

TEST_F(DesktopLayoutManagerTest, TheDeferredRestoreIsDroppedWhenItNoLongerApplies) {
  struct Row {
    const char* what;
    // Runs between the request and the moment the delay ends.
    std::function<void(SimulatedDisplayServices&)> meanwhile;
  } rows[] = {
      {"the arrangement changed again", [](SimulatedDisplayServices& d) { d.Unplug(kMonitor); }},
      {"the main display's mode changed",
       [](SimulatedDisplayServices& d) { d.SetCurrentMode(kBuiltin, 1); }},
      {"the setting was switched off", [](SimulatedDisplayServices&) { Remember(false); }},
      {"the preferences were reloaded",
       [](SimulatedDisplayServices&) { DesktopLayoutManager::PreferencesReloaded(); }},
      {"the layouts shut down",
       [](SimulatedDisplayServices&) {
         // Shutting down performs a pending restore when that is still allowed. Refusing
         // permission first leaves only the question of whether the timer still fires afterwards.
         DesktopLayoutManager::SetFinderPermissionStatus(-1743);
         DesktopLayoutManager::Shutdown();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    StoreLayout(kBoth, "/a||1,2\n");
    // Gives the arrangement without the monitor a layout too. The missing script in that row then
    // means the request was dropped, not that there was nothing to restore.
    StoreLayout(kBuiltinOnly, "/b||1,2\n");
    DesktopLayoutManager::RequestRestoreDesktopLayout();
    row.meanwhile(*displays);
    clock->Advance(DesktopLayoutManager::kRestoreDelayMs);
    EXPECT_TRUE(automation->Sources().isEmpty());
    TearDown();
  }
  SetUp();
  // Without any display there is nothing to arm.
  displays->Unplug(kMonitor);
  // With no display left the resolution key is empty, and a request has no arrangement to wait
  // for.
  displays->Unplug(kBuiltin);
  DesktopLayoutManager::RequestRestoreDesktopLayout();
  EXPECT_FALSE(DesktopLayoutManager::IsRestorePending());
}

// Only the first row meets all the conditions; each of the others breaks exactly one, so a failing
// row names the condition that is not honoured.
TEST_F(DesktopLayoutManagerTest, ShutdownPerformsAPendingRestoreOnlyWhenItStillApplies) {
  struct Row {
    const char* what;
    bool pending;
    qint64 status;
    bool remember;
    bool sameArrangement;
    bool restored;
  } rows[] = {
      {"pending, allowed, on, same arrangement", true, 0, true, true, true},
      {"nothing pending", false, 0, true, true, false},
      {"automation not allowed", true, -1743, true, true, false},
      {"setting off", true, 0, false, true, false},
      {"arrangement changed", true, 0, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    StoreLayout(kBoth, "/a||1,2\n");
    StoreLayout(kBuiltinOnly, "/b||1,2\n");
    // Requested while scripts are allowed, the setting is on and both displays are present. The
    // row's obstacles come afterwards, so they are tested at shutdown and not at the request.
    if (row.pending) DesktopLayoutManager::RequestRestoreDesktopLayout();
    DesktopLayoutManager::SetFinderPermissionStatus(row.status);
    // A check this module started is dropped at shutdown.
    automation->HoldPermissionAnswers();
    // The answer is held back, which keeps the check open until shutdown has to deal with it.
    DesktopLayoutManager::RequestFinderPermissionCheck(true);
    ASSERT_NE(DesktopLayoutManager::mPermissionRequest, nullptr);
    Remember(row.remember);
    if (!row.sameArrangement) displays->Unplug(kMonitor);
    automation->QueueScriptRun({0, 0, "1"});

    DesktopLayoutManager::Shutdown();
    // The restore happens inside the shutdown call itself, as the clock has not moved.
    EXPECT_EQ(automation->Sources().size(), row.restored ? 1 : 0);
    EXPECT_EQ(DesktopLayoutManager::mPermissionRequest, nullptr);
    EXPECT_FALSE(DesktopLayoutManager::IsRestorePending());

    // Afterwards nothing is requested any more.
    DesktopLayoutManager::RequestRestoreDesktopLayout();
    EXPECT_FALSE(DesktopLayoutManager::IsRestorePending());
    clock->Advance(DesktopLayoutManager::kRestoreDelayMs);
    // The count is unchanged after a full delay: neither the old timer nor the late request has
    // run a second script.
    EXPECT_EQ(automation->Sources().size(), row.restored ? 1 : 0);
    // Released before the requests are finished, since the check begun above is still waiting for
    // its answer.
    automation->ReleasePermissionAnswers();
    FinishPermissionRequests();
    TearDown();
  }
  SetUp();
}

}  // namespace
