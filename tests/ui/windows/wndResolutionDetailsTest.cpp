// The details window of one mode on the laptop with a 4K monitor: its three
// states, the name and favourite it stores, the user's view across rescans,
// and its copied and exported report.
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "statusmenu/MenuActionTestSupport.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "support/ApplicationFonts.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windows/wndResolutionDetails.h"

namespace {

// Both ids are looked up in the display list that laptop-4k-monitor.json gives; the tests open the
// window on the monitor and use the laptop only as a display the window must ignore.
constexpr DisplayID kLaptop = 1;
constexpr DisplayID kMonitor = 2;
// An index into the monitor's AvailableModes, like the one below. It only has to name a different
// mode from kSafe1440p.
constexpr int kMonitorStart = 2;
constexpr int kSafe1440p = 4;  // 2560 × 1440 at 60 Hz

// Each test opens the real window through the status menu, acts on it, and then checks two sides:
// what the window shows, and what DisplayFavorites, the log, the clipboard or the save panel
// received. Changes to the hardware go through sim and take effect on the window only once
// BuildDisplayList runs, so the two calls belong together in that order.
class wndResolutionDetailsTest : public MenuActionTest {
 protected:
  void SetUp() override {
    MenuActionTest::SetUp();
    MachineFile("laptop-4k-monitor.json");
  }

  // The window as the status menu's Details… opens it.
  wndResolutionDetails* Details(DisplayID id = kMonitor, int mode = kSafe1440p) {
    StatusMenuItem::ShowResolutionDetails(CoreEngine::ResolveDisplay(Listed(id)),
                                          Listed(id)->AvailableModes.at(mode));
    // The menu call returns no window, so the newest one is taken from the open windows. With none
    // open, value(-1) yields a null pointer instead of reading out of range; the check is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    const QList<wndResolutionDetails*> open = OpenWindows<wndResolutionDetails>();
    EXPECT_FALSE(open.isEmpty());
    // Lines logged while opening are dropped, so a test's log holds only what its own steps cause.
    GlobalMethods::ClearDebugLog();
    return open.value(open.size() - 1);
  }
  // Reads the name from the stored preferences, not from the window, so it tells whether a typed
  // name was really saved.
  static QString Name(const CGDisplayRef& display, int mode) {
    return DisplayFavorites::ModeName(display, display->AvailableModes.at(mode));
  }
  // Texts come in the list's present row order, which makes the result usable for checking a sort.
  static QStringList Column(const SidebarListbox* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->RowCount(); ++row) texts << list->CellTextAt(row, column);
    return texts;
  }
  // Leaves the text typed but not committed; pressing Return or leaving the field is a separate
  // step. The window is shown and made active first because a widget in an inactive window does
  // not get the keyboard focus, and without it a later loss of focus could not store the name.
  static void Type(wndResolutionDetails* window, const QString& text) {
    window->show();
    QApplication::setActiveWindow(window);
    window->txtFavoriteName()->setFocus();
    window->txtFavoriteName()->setText(text);
  }
  static void PressReturn(wndResolutionDetails* window) {
    QTest::keyClick(window->txtFavoriteName(), Qt::Key_Return);
  }
  QString Monitor() const { return Listed(kMonitor)->DisplayName(); }
};

TEST_F(wndResolutionDetailsTest, AShownModeFillsTitleSummaryAndSortedProperties) {
  wndResolutionDetails* window = Details();
  EXPECT_EQ(window->windowTitle(), Monitor() + ": 2560 × 1440");
  EXPECT_EQ(window->lblResolutionTitle()->text(), "2560 × 1440");
  EXPECT_EQ(window->lblResolutionSummary()->text(),
            Monitor() + " · 5120 × 2880 pixels · 60 Hz · Millions (24 bit)");
  SidebarListbox* list = window->lstDetails();
  ASSERT_EQ(list->RowCount(), 28);
  QStringList fields = Column(list, 0);
  QStringList sorted = fields;
  // The expected order ignores case, so a plain QString sort, which puts capitals before small
  // letters, would not do here.
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(fields, sorted);
  // Only the caption column is bold; the value beside it is not.
  EXPECT_TRUE(list->CellBoldAt(0, 0));
  EXPECT_FALSE(list->CellBoldAt(0, 1));
  EXPECT_EQ(list->ColumnAlignment(0), ListBoxModel::AlignRight);
  // An empty QString equals a null one, so this catches either kind of blank cell in the third
  // column.
  EXPECT_FALSE(Column(list, 2).contains(QString()));
  EXPECT_TRUE(window->txtFavoriteName()->isEnabled());
  for (const char* item : {"btnFavorite", "btnExport", "btnCopy"})
    EXPECT_TRUE(window->ToolbarItem(item)->Enabled()) << item;
  EXPECT_EQ(window->ToolbarItem("btnFavorite")->Label(), "Add Favorite");
  EXPECT_EQ(window->txtFavoriteName()->placeholderText(), "Optional resolution name");
}

TEST_F(wndResolutionDetailsTest, EveryFieldCaptionShowsWholeAtEachFontSize) {
  AtEachApplicationFont({0, 11, 14, 20}, [&](const QFont& font) {
    wndResolutionDetails* window = Details();
    const SidebarListbox* list = window->lstDetails();
    // Captions are drawn bold, and bold text is usually wider, so measuring with the regular font
    // could pass while the text is cut off.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    // With no rows the loop below would check nothing and the test would still pass.
    ASSERT_GT(list->RowCount(), 0);
    // Right-aligned with 4 points of room at either edge, and the text's
    // start inside the cell.
    for (int row = 0; row < list->RowCount(); ++row)
      EXPECT_LE(metrics.horizontalAdvance(list->CellTextAt(row, 0)) + 12,
                list->ColumnWidthActual(0))
          << list->CellTextAt(row, 0).toStdString();
    EXPECT_GE(list->ColumnWidthActual(0), 200) << "the designed width is the least";
    window->close();
    // Deferred deletions wait for an event loop that is not running here. Sending them by hand
    // clears a closed window away before the next font size opens its own.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

TEST_F(wndResolutionDetailsTest, AModeNoLongerOfferedAndAnUnpluggedDisplayEmptyTheWindow) {
  wndResolutionDetails* window = Details();
  // Read while the monitor is still plugged in, since the window's title must go on showing this
  // name after the display has left the list.
  const QString monitor = Monitor();
  // A name typed just before the mode goes is stored for it.
  Type(window, "Studio");
  // The rescan result is a copy with one mode removed. The listed display keeps its mode at index
  // 4, so the name can still be looked up there afterwards.
  auto rescan = std::make_shared<CGDisplayTQR>(*Listed(kMonitor));
  rescan->AvailableModes.removeAt(kSafe1440p);
  window->RefreshDisplay(rescan, nullptr);
  EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), "Studio");

  struct State {
    const char* name;
    // The rows run in order on one window. The first arranges nothing because the rescan above has
    // already brought that state about; the second unplugs the monitor and rebuilds the list.
    std::function<void()> arrange;
    QString title;
    QString summary;
  } states[] = {
      {"unavailable", [] {}, "Resolution unavailable",
       "This resolution is no longer offered by the display."},
      {"disconnected",
       [&] {
         sim->Unplug(kMonitor);
         BuildDisplayList();
       },
       "Display disconnected", "Reconnect this display to view its resolution."},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.arrange();
    EXPECT_EQ(window->windowTitle(), monitor + ": Resolution Details");
    EXPECT_EQ(window->lblResolutionTitle()->text(), state.title);
    EXPECT_EQ(window->lblResolutionSummary()->text(), state.summary);
    EXPECT_EQ(window->lstDetails()->RowCount(), 0);
    EXPECT_FALSE(window->txtFavoriteName()->isEnabled());
    // The field is emptied although "Studio" stays stored, so an empty field here must not be
    // taken for a cleared name.
    EXPECT_EQ(window->txtFavoriteName()->text(), "");
    for (const char* item : {"btnFavorite", "btnExport", "btnCopy"})
      EXPECT_FALSE(window->ToolbarItem(item)->Enabled()) << item;
    EXPECT_EQ(window->InformationReport(false), "");
  }

  // Plugged in again: the mode shows with its name.
  sim->Plug(kMonitor);
  BuildDisplayList();
  // The same window object recovers. Its field was empty while disconnected, so "Studio" can only
  // have come back from the stored preferences.
  EXPECT_FALSE(window->IsDisplayDisconnected());
  EXPECT_EQ(window->lblResolutionTitle()->text(), "2560 × 1440 · Studio");
  EXPECT_EQ(window->txtFavoriteName()->text(), "Studio");
  EXPECT_TRUE(window->txtFavoriteName()->isEnabled());
  EXPECT_EQ(window->lstDetails()->RowCount(), 28);
}

TEST_F(wndResolutionDetailsTest, ANameIsStoredNormalisedAndShownAsPlainText) {
  const QString long1000(1000, u'x');
  struct Row {
    const char* name;
    QString typed;
    // In the second row the tab becomes one space, \r and \n become one space each, and the outer
    // spaces go: "left\r\nside" ends up as "left  side" with two spaces. Markup is kept letter for
    // letter, and 1000 characters are cut to the first 100.
    QString stored;
  } rows[] = {
      {"plain", "Work", "Work"},
      {"breaks, tabs and spaces", "  Desk\tleft\r\nside  ", "Desk left  side"},
      {"markup", "<b>Bold</b> &amp;", "<b>Bold</b> &amp;"},
      {"1000 characters", long1000, long1000.left(100)},
  };
  wndResolutionDetails* window = Details();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GlobalMethods::ClearDebugLog();
    Type(window, row.typed);
    PressReturn(window);
    EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), row.stored);
    EXPECT_EQ(window->txtFavoriteName()->text(), row.stored);
    EXPECT_EQ(window->lblResolutionTitle()->text(), "2560 × 1440 · " + row.stored);
    // A label left to detect the format itself would render "<b>Bold</b>" as bold text instead of
    // showing the tags.
    EXPECT_EQ(window->lblResolutionTitle()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->windowTitle(), Monitor() + ": 2560 × 1440 · " + row.stored);
    // Compares the entire log, so one Return must store exactly once, even though it also takes
    // the focus from the field.
    EXPECT_EQ(Log(), QStringList{"Lumetra: resolution preferences renamed for " + Monitor()});
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
  }
  EXPECT_TRUE(CorePreferences::GetPrefsDictionaryValue(QStringLiteral("ResolutionDisplayNames")));

  // Return with nothing changed stores nothing; clearing removes the name.
  GlobalMethods::ClearDebugLog();
  // The field still holds the last row's 100 characters, which equal the stored name.
  PressReturn(window);
  EXPECT_TRUE(Log().isEmpty());
  Type(window, "");
  // No Return is pressed: closing has to store the empty text, and storing an empty text removes
  // the name.
  window->close();
  EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), "");
  EXPECT_EQ(window->lblResolutionTitle()->text(), "2560 × 1440");
}

TEST_F(wndResolutionDetailsTest, AddingAFavouriteStoresItAndAsksForAName) {
  wndResolutionDetails* window = Details();
  window->show();
  window->activateWindow();
  Type(window, "Cinema");
  // Moving the focus to the list stores "Cinema" before the log is cleared, and leaves the field
  // unfocused for the button to act on.
  window->lstDetailsView()->setFocus();
  GlobalMethods::ClearDebugLog();
  window->ToolbarItem("btnFavorite")->Action();
  const CGDisplayModeRef mode = Listed(kMonitor)->AvailableModes.at(kSafe1440p);
  EXPECT_TRUE(DisplayFavorites::IsFavorite(Listed(kMonitor), mode));
  EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), "Cinema");
  EXPECT_EQ(window->ToolbarItem("btnFavorite")->Label(), "Remove Favorite");
  // The whole name is selected, so the user can type over it at once.
  EXPECT_EQ(window->txtFavoriteName()->selectedText(), "Cinema");
  EXPECT_TRUE(Log().contains("Lumetra: resolution preferences updated for " + Monitor()));
  EXPECT_TRUE(CorePreferences::GetPrefsDictionaryValue(QStringLiteral("FavoriteDisplayModes")));

  // The same button toggles: a second press takes the favourite away again.
  window->ToolbarItem("btnFavorite")->Action();
  EXPECT_FALSE(DisplayFavorites::IsFavorite(Listed(kMonitor), mode));
  EXPECT_EQ(window->ToolbarItem("btnFavorite")->Label(), "Add Favorite");
}

TEST_F(wndResolutionDetailsTest, ARescanKeepsTypedTextSelectionAndScroll) {
  wndResolutionDetails* window = Details();
  // Kept low so that the 28 rows do not all fit and the list can scroll.
  window->resize(900, 440);
  window->show();
  SidebarListbox* list = window->lstDetails();
  // Descending by the Value column.
  list->SetSortColumnBase(1);
  list->SetSortAscending(false);
  list->Sort();
  for (int row : {2, 5, 20}) list->SetRowSelectedAt(row, true);
  // Selected rows are remembered by caption, because rows with equal values may swap places in a
  // rescan and row numbers would then mislead.
  const QStringList selected = {list->CellTextAt(2, 0), list->CellTextAt(5, 0),
                                list->CellTextAt(20, 0)};
  list->SetScrollPosition(12);
  // Read back rather than assumed to be 12, as the list may limit the position. At 0 the later
  // comparison would prove nothing, hence the ASSERT.
  const int firstRow = list->ScrollPosition();
  ASSERT_GT(firstRow, 0);
  // Equal values may change places; the values' order may not.
  const QStringList order = Column(list, 1);
  Type(window, "Not yet stored");

  // The engine's refresh after a rescan, twice.
  BuildDisplayList();
  // The second pass starts from a list that has itself been refilled, so a state restored only
  // once would show up here.
  BuildDisplayList();
  EXPECT_EQ(window->txtFavoriteName()->text(), "Not yet stored");
  // A rescan must keep the typed text without saving it.
  EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), "");
  EXPECT_EQ(Column(list, 1), order);
  QStringList now;
  for (int row = 0; row < list->RowCount(); ++row)
    if (list->RowSelectedAt(row)) now << list->CellTextAt(row, 0);
  // Both caption lists are sorted before comparing, since only the set of selected rows has to
  // survive.
  std::sort(now.begin(), now.end());
  QStringList expected = selected;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(now, expected);
  EXPECT_EQ(list->ScrollPosition(), firstRow);
  // Leaving the field stores it.
  window->txtFavoriteName()->clearFocus();
  EXPECT_EQ(Name(Listed(kMonitor), kSafe1440p), "Not yet stored");
}

TEST_F(wndResolutionDetailsTest, CopyTakesTheSelectedRowsElseTheWholeReport) {
  wndResolutionDetails* window = Details();
  SidebarListbox* list = window->lstDetails();
  Type(window, "Studio");
  // Copied without Return, yet the report must already carry the typed name.
  window->CopyInformation();
  const QString whole = QGuiApplication::clipboard()->text();
  const QStringList lines = whole.split(u'\n');
  // Two heading lines, one empty line and 28 property rows make 31; property row n is therefore
  // lines[3 + n].
  ASSERT_EQ(lines.size(), 2 + 1 + 28);
  EXPECT_EQ(lines[0], Monitor() + ": 2560 × 1440");
  EXPECT_EQ(lines[1], "Resolution name: Studio");
  EXPECT_EQ(lines[2], "");
  for (int row = 0; row < 28; ++row)
    EXPECT_EQ(lines[3 + row], list->CellTextAt(row, 0) + "\t" + list->CellTextAt(row, 1) + "\t" +
                                  list->CellTextAt(row, 2));
  EXPECT_FALSE(whole.endsWith(u'\n'));

  list->SetRowSelectedAt(1, true);
  list->SetRowSelectedAt(4, true);
  window->CopyInformation();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lines[3 + 1] + "\n" + lines[3 + 4]);

  // Without a name the empty line follows the first one.
  list->SetSelectedRowIndex(-1);
  Type(window, "");
  window->CopyInformation();
  EXPECT_EQ(QGuiApplication::clipboard()->text().split(u'\n').mid(0, 2),
            (QStringList{Monitor() + ": 2560 × 1440", ""}));

  // Nothing to report: the clipboard stays as it was.
  sim->Unplug(kMonitor);
  BuildDisplayList();
  // Set after the unplugging, so that even writing an empty text would be noticed.
  QGuiApplication::clipboard()->setText("before");
  window->CopyInformation();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  window->ExportInformation();
  // No save panel was opened: the export stops before asking for a path.
  EXPECT_FALSE(panels->lastSave);
}

TEST_F(wndResolutionDetailsTest, ExportWritesTheWholeReportOrSaysItCouldNot) {
  wndResolutionDetails* window = Details();
  // A selected row must not narrow the export, unlike a copy; InformationReport(false) gives the
  // full text to compare with.
  window->lstDetails()->SetRowSelectedAt(3, true);
  const QString path = QDir(temporaryFolder.path()).filePath("report.txt");
  panels->saveAnswer = path;
  window->ExportInformation();
  ASSERT_TRUE(panels->lastSave);
  EXPECT_EQ(panels->lastSave->title, "Export Resolution Information");
  EXPECT_EQ(panels->lastSave->nameFieldValue, "Lumetra Resolution.txt");
  EXPECT_TRUE(panels->lastSave->allowedFileTypes.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), window->InformationReport(false).toUtf8());
  file.close();

  // A folder that is not there: one log line and one message.
  panels->saveAnswer = QDir(temporaryFolder.path()).filePath("missing/report.txt");
  GlobalMethods::ClearDebugLog();
  window->ExportInformation();
  // The save's own reason, then the product's line.
  ASSERT_EQ(Log().size(), 2);
  EXPECT_TRUE(Log()[1].startsWith("Lumetra: display report export failed: "))
      << Log()[1].toStdString();
  // Messages add up over the test, so this also shows that the successful export above raised
  // none.
  EXPECT_EQ(Messages(), QStringList{"The display report could not be saved. Please choose another "
                                    "folder and try again."});

  // Cancelled: nothing more.
  panels->saveAnswer.reset();
  window->ExportInformation();
  // Still the one message from the failed save.
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(wndResolutionDetailsTest, AReloadOfThePreferencesReplacesAnUnsavedName) {
  wndResolutionDetails* window = Details();
  // Written straight to the preferences, behind the open window's back.
  DisplayFavorites::SetModeName(Listed(kMonitor), Listed(kMonitor)->AvailableModes.at(kSafe1440p),
                                "Stored");
  Type(window, "Typed");
  // Unlike a rescan, which keeps uncommitted text, a reload lets the stored name win over "Typed".
  window->PreferencesReloaded();
  EXPECT_EQ(window->txtFavoriteName()->text(), "Stored");
  EXPECT_EQ(window->lblResolutionTitle()->text(), "2560 × 1440 · Stored");
}

TEST_F(wndResolutionDetailsTest, CallsForAnotherDisplayChangeNothing) {
  wndResolutionDetails* window = Details();
  const QString title = window->windowTitle();
  // The window belongs to the monitor, so a refresh carrying the laptop is ignored.
  window->RefreshDisplay(Listed(kLaptop), Listed(kLaptop)->AvailableModes.at(0));
  EXPECT_EQ(window->windowTitle(), title);
  EXPECT_TRUE(window->Mode()->EqualTo(Listed(kMonitor)->AvailableModes.at(kSafe1440p)));
  // Another identity's hint does not turn the window into that mode's.
  window->RefreshDisplay(Listed(kMonitor), Listed(kMonitor)->AvailableModes.at(kMonitorStart));
  // The hint names the mode at index 2, but the window stays with the one at index 4 because that
  // is still offered.
  EXPECT_TRUE(window->Mode()->EqualTo(Listed(kMonitor)->AvailableModes.at(kSafe1440p)));
  window->xToolbar_Action("btnUnknown");
  // The log was cleared when the window opened, so this covers both refreshes as well as the
  // unknown button.
  EXPECT_TRUE(Log().isEmpty());
}

}  // namespace
