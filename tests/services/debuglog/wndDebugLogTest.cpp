/*
 * Exercises the debug log window: how logged lines reach its list, and how they are exported,
 * cleared and searched by typing. A line logged through DebugLogTQR goes into the shared log at
 * once and into the open window when the update timer fires; AddLog puts a row straight into the
 * window and leaves the log alone. The tests drive time by a manual clock, so a delivery happens
 * only when they advance it. A second fixture checks the toolbar against stored preferences.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <utility>

#include "app/CoreBasicUI.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "foundation/PreferencesFixture.h"
#include "io/IoTestSupport.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/systemlog/SystemLog.h"
#include "services/debuglog/wndDebugLog.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {

class wndDebugLogTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Time stands still from here on until a test advances it, which makes the limits exact to the
    // millisecond.
    clock = &Scheduler::UseManualClock();
    auto panels = std::make_unique<RecordingFilePanels>();
    Panels = panels.get();
    Platform::SetFilePanels(std::move(panels));
    // The log outlives a single test, so lines of an earlier one would show up in the next window.
    GlobalMethods::ClearDebugLog();
    timer = std::make_unique<TimerUpdateDebugLog>();
    timer->ClearNewLines();
    // The logging functions reach the timer through this shared pointer. The old value is kept so
    // that TearDown can put it back before the fixture's own timer is destroyed.
    previous = std::exchange(CoreBasicUI::tmrUpdateDebugLog, timer.get());
  }
  void TearDown() override {
    // The windows go first, while the timer they work with still exists.
    for (QWidget* window : Windowing::ApplicationWindows()) delete window;
    TimerUpdateDebugLog::SetOpenViewer(nullptr);
    CoreBasicUI::tmrUpdateDebugLog = previous;
    IoTest::TearDown();
  }

  wndDebugLog* Open() {
    wndDebugLog::DebugLogShow();
    auto* window = Windowing::FirstOpenWindow<wndDebugLog>();
    EXPECT_NE(window, nullptr);
    return window;
  }
  static QStringList Rows(wndDebugLog& window) {
    QStringList rows;
    for (int row = 0; row < window.lstLog().RowCount(); ++row)
      rows << window.lstLog().CellTextAt(row, 0);
    return rows;
  }
  QByteArray Export(wndDebugLog& window) {
    const QString path = Path("work/log.txt");
    // Removes the last export, so that a command that writes nothing cannot pass on an old file.
    QFile::remove(path);
    Panels->saveAnswer = path;
    window.xToolbar_Action("btnExport");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "nothing written";
    return file.readAll();
  }

  RecordingFilePanels* Panels = nullptr;
  Scheduler::ManualClock* clock = nullptr;
  TimerUpdateDebugLog* previous = nullptr;
  std::unique_ptr<TimerUpdateDebugLog> timer;
};

TEST_F(wndDebugLogTest, OpensFilledNewestFirstAndShowsEarlierLinesOnce) {
  for (const char* line : {"one", "two", "three"}) CoreBasicUI::DebugLogTQR(line);
  wndDebugLog* window = Open();
  EXPECT_EQ(window->windowTitle(), "Debug Log");
  EXPECT_EQ(Rows(*window), (QStringList{"three", "two", "one"}));
  // Well past the 100 ms delay: a second delivery of the three lines would have come by now.
  clock->Advance(500);
  EXPECT_EQ(Rows(*window), (QStringList{"three", "two", "one"}))
      << "lines logged before the window opened come from the log only";

  CoreBasicUI::DebugLogTQR("four");
  clock->Advance(100);
  EXPECT_EQ(Rows(*window), (QStringList{"four", "three", "two", "one"}));

  // Asking again brings the open window forward without refilling it.
  window->lstLog().RemoveRowAtBase(3);
  // The row just removed gives a refill away: with one, the count would be four again.
  wndDebugLog::DebugLogShow();
  EXPECT_EQ(Windowing::FirstOpenWindow<wndDebugLog>(), window);
  EXPECT_EQ(window->lstLog().RowCount(), 3);
}

TEST_F(wndDebugLogTest, ABurstArrivesIn100msAfterItsLastLineNewestOnTop) {
  wndDebugLog* window = Open();
  for (int i = 1; i <= 5; ++i) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("line %1").arg(i));
    clock->Advance(i < 5 ? 50 : 99);
    EXPECT_EQ(window->lstLog().RowCount(), 0) << "after line " << i;
  }
  CoreBasicUI::DebugLogTQR("line 5");  // the same text again is not merged
  clock->Advance(99);
  EXPECT_EQ(window->lstLog().RowCount(), 0);
  clock->Advance(1);
  EXPECT_EQ(Rows(*window),
            (QStringList{"line 5", "line 5", "line 4", "line 3", "line 2", "line 1"}));
}

TEST_F(wndDebugLogTest, FillIsUncutButDeliveriesKeepTheNewestThousandRows) {
  for (int i = 0; i < 10001; ++i) CoreBasicUI::DebugLogTQR(QString::number(i));
  wndDebugLog* window = Open();
  EXPECT_EQ(window->lstLog().RowCount(), 10001);
  CoreBasicUI::DebugLogTQR("new");
  clock->Advance(100);
  ASSERT_EQ(window->lstLog().RowCount(), 1000);
  EXPECT_EQ(window->lstLog().CellTextAt(0, 0), "new");
  // "new" and the 999 newest earlier lines, 10000 down to 9002, make up the thousand.
  EXPECT_EQ(window->lstLog().CellTextAt(999, 0), "9002");
  // AddLog needs no clock, but it keeps to the same limit: one row in at the top, "9002" out at
  // the bottom.
  window->AddLog("newer");
  ASSERT_EQ(window->lstLog().RowCount(), 1000);
  EXPECT_EQ(window->lstLog().CellTextAt(999, 0), "9003");

  // A burst longer than the list: its newest thousand lines, newest on top.
  for (int i = 0; i < 1500; ++i) CoreBasicUI::DebugLogTQR(QStringLiteral("burst %1").arg(i));
  clock->Advance(100);
  ASSERT_EQ(window->lstLog().RowCount(), 1000);
  EXPECT_EQ(window->lstLog().CellTextAt(0, 0), "burst 1499");
  EXPECT_EQ(window->lstLog().CellTextAt(999, 0), "burst 500");
}

TEST_F(wndDebugLogTest, ExportWritesTheWholeLogWithAByteOrderMark) {
  const QByteArray bom("\xEF\xBB\xBF");
  wndDebugLog* window = Open();
  EXPECT_EQ(Export(*window), bom) << "an empty log is a file of no lines";
  EXPECT_EQ(Panels->lastSave->title, std::optional<QString>("Save Debug Log"));
  EXPECT_EQ(Panels->lastSave->nameFieldValue, "Debug Log for Lumetra 6.txt");

  // If the export read the list instead of the log, these rows would be in the file.
  for (int i = 0; i < 1200; ++i) window->AddLog("row");  // rows shown, not logged
  CoreBasicUI::DebugLogTQR("first");
  CoreBasicUI::DebugLogTQR(QString::fromUtf8("zweite Zeile \xC3\xA4"));
  // Newest first as in the window, in UTF-8, with a newline between the lines but none after the
  // last.
  EXPECT_EQ(Export(*window), bom + QByteArray("zweite Zeile \xC3\xA4\nfirst"));

  // Delivers the two waiting lines first, so that the clearing has both rows and log to empty.
  clock->Advance(100);
  window->xToolbar_Action("btnClear");
  EXPECT_EQ(window->lstLog().RowCount(), 0);
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  CoreBasicUI::DebugLogTQR("after");
  EXPECT_EQ(Export(*window), bom + "after");
  clock->Advance(100);
  EXPECT_EQ(Rows(*window), QStringList{"after"});

  // A cancelled panel writes nothing.
  const QString kept = Path("work/log.txt");
  Panels->saveAnswer.reset();
  // Changes the log, so that a write in spite of the cancelled panel would alter the file.
  CoreBasicUI::DebugLogTQR("more");
  window->xToolbar_Action("btnExport");
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), bom + "after");
}

TEST_F(wndDebugLogTest, UnknownToolbarItemBeeps) {
  wndDebugLog* window = Open();
  int beeps = 0;
  // Replaces the real beep by a counter.
  window->Beep = [&beeps] { ++beeps; };
  window->xToolbar_Action("btnOther");
  EXPECT_EQ(beeps, 1);
  QStringList items;
  // Actions without a text are skipped, as they are not commands.
  for (QAction* action : window->ToolbarWidget()->actions())
    if (!action->text().isEmpty()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Save As...", "Clear Log"}));
}

TEST_F(wndDebugLogTest, TheViewMenusToolbarCommandsActOnTheWindowsToolbar) {
  wndDebugLog* window = Open();
  ASSERT_EQ(window->GetToolbarTQR(), window->xToolbar());
  ASSERT_TRUE(window->NativeToolbar());
  EXPECT_EQ(window->NativeToolbar()->Identifier(), "CF:WindowDebugLog");
  EXPECT_TRUE(!window->xToolbarWin() || window->xToolbarWin()->IsClosed());
  QToolBar* bar = window->ToolbarWidget();
  ASSERT_NE(bar, nullptr);
  // Asks whether the bar would show if the window did. isVisible() would be false as long as the
  // window itself is not shown.
  EXPECT_TRUE(bar->isVisibleTo(window));

  // The same command hides and shows, so the second call has to bring the bar back.
  EXPECT_TRUE(window->HandleMenuItem("ViewHideShowToolbar"));
  EXPECT_FALSE(bar->isVisibleTo(window));
  EXPECT_TRUE(window->HandleMenuItem("ViewHideShowToolbar"));
  EXPECT_TRUE(bar->isVisibleTo(window));
  EXPECT_TRUE(window->HandleMenuItem("ToolbarViewText"));
  EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextOnly);
  EXPECT_TRUE(window->HandleMenuItem("ToolbarViewSmall"));
  EXPECT_EQ(bar->iconSize(), QSize(24, 24));

  // A press on an item reaches the window's command.
  window->AddLog("to be cleared");
  // Triggers the action itself instead of calling xToolbar_Action, which tests the connection
  // between the two.
  for (QAction* action : bar->actions())
    if (action->text() == "Clear Log") action->trigger();
  EXPECT_TRUE(Rows(*window).isEmpty());
}

TEST_F(wndDebugLogTest, TypeToSelectFindsTheNewestMatchingRow) {
  wndDebugLog* window = Open();
  for (const char* line : {"Start B", "sand", "Sample", "other", "SANE"}) window->AddLog(line);
  // Rows now: SANE, other, Sample, sand, Start B.
  struct Step {
    qint64 waitMs;
    QString key;
    Qt::KeyboardModifiers modifiers;
    bool used;
    int selected;
    const char* what;
  } steps[] = {
      {1000, "s", {}, true, 0, "first match from the top, any case"},
      {400, "a", {}, true, 0, "within a second the keys add up"},
      {400, "m", {}, true, 2, "sam"},
      {400, "x", {}, false, -1, "no match clears the selection"},
      {1000, "S", {}, true, 0, "a second's pause starts afresh"},
      {100, "s", {}, false, 0, "the same key within a third of a second is a held key"},
      {500, "t", {}, true, 4, "st"},
      {1000, "o", Qt::ControlModifier, false, 4, "with Control the key is not typed"},
      {1000, "o", Qt::AltModifier, false, 4, "nor with Alt"},
      {1000, QString(QChar(8)), {}, false, 4, "control characters pass"},
      {1000, QString(QChar(127)), {}, false, 4, "Delete passes"},
      {1000, "", {}, false, 4, "an empty key passes"},
  };
  // The steps build on one another and cannot be reordered: each one finds the typed prefix, the
  // selection and the time that the earlier ones left. The held "s" shows why: had it been added,
  // the "t" after it would make "sst", which matches nothing, instead of "st" for "Start B".
  for (const Step& step : steps) {
    clock->Advance(step.waitMs);
    EXPECT_EQ(window->HandleLogTypeSelectionKey(step.key, step.modifiers), step.used) << step.what;
    EXPECT_EQ(window->lstLog().SelectedRowIndexBase(), step.selected) << step.what;
  }
  clock->Advance(1000);
  window->HandleLogTypeSelectionKey("s", {});
  // A tick is a sixtieth of a second: 400 ms are 24 ticks, more than the 20 of a third of a
  // second, so the second "s" counts as typed and not as held.
  clock->Advance(400);  // 24 ticks: the same letter twice
  window->HandleLogTypeSelectionKey("s", {});
  EXPECT_EQ(window->mLogTypeSelectionPrefix, "ss");
}

TEST_F(wndDebugLogTest, AMegabyteLineIsShownCutAndExportedWhole) {
  wndDebugLog* window = Open();
  const QString huge(1 << 20, u'x');
  CoreBasicUI::DebugLogTQR(huge);
  clock->Advance(100);
  ASSERT_EQ(window->lstLog().RowCount(), 1);
  EXPECT_EQ(window->lstLog().CellTextAt(0, 0), huge.left(wndDebugLog::kShownChars));
  // Painting runs the drawing code on the long row as well.
  window->show();
  window->lstLogView()->repaint();
  // Three bytes of byte order mark and one byte for each of the 1,048,576 letters.
  EXPECT_EQ(Export(*window).size(), 3 + huge.size());
}

TEST_F(wndDebugLogTest, AClosedWindowTakesNoMoreLinesAndTheNextOneStartsAfresh) {
  CoreBasicUI::DebugLogTQR("kept");
  // Closing may destroy the window, and a QPointer then turns null instead of dangling.
  QPointer<wndDebugLog> window = Open();
  window->close();
  EXPECT_EQ(TimerUpdateDebugLog::OpenViewer(), nullptr);
  CoreBasicUI::DebugLogTQR("while closed");
  clock->Advance(100);
  wndDebugLog* next = Open();
  EXPECT_NE(next, window.data());
  // The line logged while no window was open came with the fill; had it also stayed queued, it
  // would now appear twice.
  clock->Advance(100);
  EXPECT_EQ(Rows(*next), (QStringList{"while closed", "kept"}));
}

class wndDebugLogStateTest : public PreferencesFixture {};

TEST_F(wndDebugLogStateTest, TheToolbarFollowsTheStoredWindowState) {
  struct Row {
    // Modes 1, 2 and 3 mean icon with text, icon alone and text alone; size 1 gives 32 pixels and
    // size 2 gives 24. Without a record the toolbar looks as with mode 1 and size 1.
    int mode;  // 0: no record
    int size;
    Qt::ToolButtonStyle style;
    int iconSize;
  } rows[] = {
      {0, 0, Qt::ToolButtonTextUnderIcon, 32},
      {2, 2, Qt::ToolButtonIconOnly, 24},
      {3, 1, Qt::ToolButtonTextOnly, 32},
      {1, 1, Qt::ToolButtonTextUnderIcon, 32},
  };
  for (const Row& row : rows) {
    // Starts every row afresh, so that the state seeded for the previous one does not carry over.
    Relaunch();
    if (row.mode) {
      PlistRef state = PlistValue::NewDictionary();
      state->SetValue("ToolbarViewMode", PlistValue::NewInteger(row.mode));
      state->SetValue("ToolbarViewSize", PlistValue::NewInteger(row.size));
      Seed("WindowDebugLog", state);
    }
    // Comes after the seeding and before the window is made, because the toolbar is checked right
    // after construction and has to find the stored state by then.
    CorePreferences::Load();
    wndDebugLog window;
    EXPECT_EQ(window.ToolbarWidget()->toolButtonStyle(), row.style) << row.mode;
    EXPECT_EQ(window.ToolbarWidget()->iconSize(), QSize(row.iconSize, row.iconSize)) << row.mode;
  }
}

}  // namespace
