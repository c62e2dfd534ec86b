// What a user reads anywhere in the program names this system's things: the
// windows, menus, boxes, tooltips, help texts and reports, gathered from the
// real program on the laptop with a 4K monitor.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>

#include "services/BugReporter.h"
#include "statusmenu/DisplayFieldHelp.h"
#include "statusmenu/MenuActionCodes.h"
#include "statusmenu/MenuActionTestSupport.h"
#include "statusmenu/StatusMenuItemModeSwitch.h"
#include "support/ProgramWindows.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windows/wndUnsafeResolution.h"

namespace {

// The display whose modes and menu items the test uses; it has to be an ID found in the machine
// file that SetUp loads.
constexpr DisplayID kMonitor = 2;

// Gathers every text into one list, each with the place it came from in front, so that a single
// search can judge them all and a failure says where the text is shown.
class WordingTest : public MenuActionTest {
 protected:
  // The machine's displays and the folder for a pending revert are set before the status item is
  // created, so the menu is built for that machine. The clipboard is emptied so that a report
  // found there later was copied by this test.
  void SetUp() override {
    MenuActionTest::SetUp();
    ASSERT_TRUE(support.isValid());
    MachineFile("laptop-4k-monitor.json");
    sim->SetPendingRevertFolder(support.path());
    CreateStatusItem();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // Each QPointer is turned into a plain pointer only when its turn comes. A window that is
    // already gone, even through an earlier delete in this loop, therefore reads as null, and
    // deleting null does nothing.
    for (QWidget* window : made) delete window;
    MenuActionTest::TearDown();
  }

  // Blank texts are dropped. The place becomes part of the stored text, so the first line of an
  // entry starts with the place and not with the text itself.
  void Read(const QString& where, const QString& text) {
    if (!text.trimmed().isEmpty()) texts << where + QStringLiteral(": ") + text;
  }

  // Every item of a status menu and its submenus.
  void ReadMenu(const NativeMenuRef& menu, const QString& path) {
    // A null menu counts as an empty one, which is what ends the recursion at an item without a
    // submenu.
    for (const NativeMenuItemRef& item : menu ? menu->items : QList<NativeMenuItemRef>{}) {
      Read(path, item->title);
      Read(path + QStringLiteral(" tooltip"), item->toolTip);
      ReadMenu(item->submenu, path + QStringLiteral(" > ") + item->title);
    }
  }

  // Hidden by the program, not merely a page not shown yet: out of reach.
  static bool OutOfReach(const QWidget* widget) {
    // Climbs from the widget to its window, because a widget inside a hidden group does not itself
    // count as hidden. The climb ends at the first window and ignores whether that window is
    // shown, so the contents of a closed window are still read.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      if (w->isWindow()) return false;
      // A stacked widget hides every page but the current one, so a hidden page directly inside a
      // stack is no sign that the program took it away. A tab widget keeps its pages in such a
      // stack, which is why the check below looks two parents up for it.
      if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget())) return true;
      // A page whose tab the program hid.
      if (const auto* panel =
              w->parentWidget() ? qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget())
                                : nullptr;
          panel && panel->indexOf(const_cast<QWidget*>(w)) >= 0 &&
          !panel->isTabVisible(panel->indexOf(const_cast<QWidget*>(w))))
        return true;
    }
    return false;
  }

  // The texts of every widget a window shows or can show: captions, titles,
  // tooltips, fields, lists and menus.
  void ReadWidgets() {
    // This covers all existing widgets, including hidden ones and those without a parent, so
    // windows need not be in front but must still exist when this runs.
    for (QWidget* widget : QApplication::allWidgets()) {
      const QString where =
          QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
      if (auto* menu = qobject_cast<QMenu*>(widget)) {
        Read(where, menu->title());
        for (QAction* action : menu->actions()) {
          Read(where, action->text());
          // Qt gives an action without a tooltip its own text as one, so a text may be listed
          // twice; that changes nothing for the search.
          Read(where + QStringLiteral(" tooltip"), action->toolTip());
        }
        continue;
      }
      if (OutOfReach(widget)) continue;
      if (widget->isWindow()) Read(where + QStringLiteral(" title"), widget->windowTitle());
      Read(where + QStringLiteral(" tooltip"), widget->toolTip());
      if (auto* bar = qobject_cast<QMenuBar*>(widget))
        for (QAction* action : bar->actions()) Read(where, action->text());
      if (auto* label = qobject_cast<QLabel*>(widget)) Read(where, label->text());
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) Read(where, button->text());
      if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        Read(where, field->text());
        Read(where, field->placeholderText());
      }
      // QTextEdit and QPlainTextEdit are not derived from each other, so each needs its own cast.
      if (auto* area = qobject_cast<QTextEdit*>(widget)) Read(where, area->toPlainText());
      if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) Read(where, area->toPlainText());
      if (auto* combo = qobject_cast<QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i) Read(where, combo->itemText(i));
      // A tab widget's captions belong to its tab bar, which is a widget of its own in this loop.
      // Tabs that the program hid are passed over, in step with OutOfReach.
      if (auto* tabs = qobject_cast<QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i) {
          if (!tabs->isTabVisible(i)) continue;
          Read(where, tabs->tabText(i));
          Read(where + QStringLiteral(" tooltip"), tabs->tabToolTip(i));
        }
      if (auto* list = dynamic_cast<ListBoxView*>(widget)) {
        // The cells are read from the model, so rows that are scrolled out of view are included.
        ListBoxModel& model = list->Model();
        for (int column = 0; column < model.ColumnCount(); ++column)
          Read(where + QStringLiteral(" heading"), model.HeaderAt(column));
        for (int row = 0; row < model.RowCount(); ++row)
          for (int column = 0; column < model.ColumnCount(); ++column)
            Read(where, model.CellTextAt(row, column));
      }
    }
  }

  // A failed assertion here leaves only this method; the test that called it goes on.
  void Choose(const CocoaAppMenuItemRef& item) {
    ASSERT_TRUE(item);
    item->Action();
    clock->Advance(1);
  }
  // Returns the first listed mode that the condition accepts, or null when there is none, so the
  // caller has to check. Null entries in the list are skipped before the condition sees them.
  static CGDisplayModeRef FirstMode(DisplayID id,
                                    const std::function<bool(const CGDisplayModeTQR&)>& wanted) {
    for (const CGDisplayModeRef& mode : Listed(id)->AvailableModes)
      if (mode && wanted(*mode)) return mode;
    return nullptr;
  }

  QTemporaryDir support;
  QStringList texts;
  QList<QPointer<QWidget>> made;
};

TEST_F(WordingTest, NoTextNamesAnotherSystemsThings) {
  // A mode that needs confirming and one drawn at twice the density, so the
  // menu has its badges and the confirmation window opens.
  CorePreferences::SetPrefsValue(QStringLiteral("ShowUnsafe"), true, false, {});
  // The database is rebuilt after the preference changes and before any mode is looked up, so that
  // the lists and the menu follow the new setting.
  CoreEngine::UpdateInternalDisplayDB(true);
  const CGDisplayModeRef unsafe =
      FirstMode(kMonitor, [](const CGDisplayModeTQR& m) { return !m.Safe; });
  const CGDisplayModeRef dense =
      FirstMode(kMonitor, [](const CGDisplayModeTQR& m) { return m.IsRetina(); });
  ASSERT_TRUE(unsafe && dense);
  ReadMenu(StatusMenuItem::mCurrentMenu, QStringLiteral("status menu"));

  VersionHistoryIn(temporaryFolder.path());
  for (qint64 tag :
       {MenuTag::kAbout, MenuTag::kSettings, MenuTag::kContactSupport, MenuTag::kDebugLog,
        MenuTag::kReleaseNotes, MenuTag::kCopyAllDisplayInformation})
    Choose(GlobalItem(tag));
  // The copy command is the last in the list above and the clipboard holds one text at a time, so
  // it is read before further commands run.
  Read(QStringLiteral("copied report"), QGuiApplication::clipboard()->text());
  Choose(DisplayItem(kMonitor, -2));
  Choose(DisplayItem(kMonitor, -6, dense));
  StatusMenuItem::ApplyResolution(CoreEngine::ResolveDisplay(Listed(kMonitor)), unsafe);
  // Applying the unsafe mode must really have opened its confirmation window, or that window's
  // texts would be left out unnoticed.
  ASSERT_EQ(OpenWindows<wndUnsafeResolution>().size(), 1);
  // Every other window of the program.
  for (const ProgramWindows::Window& window : ProgramWindows::All()) {
    WindowTQR* opened = window.open();
    ASSERT_TRUE(opened) << window.name;
    // Each window is recorded as soon as it is open, so TearDown deletes it even if a later one
    // fails to open and ends the test.
    made << opened;
  }
  // One pass at the end is enough, as the windows opened above are all still there.
  ReadWidgets();

  // Boxes, reports and help texts that no window above shows.
  Read(QStringLiteral("help"), DisplayFieldHelp::Description(QString(), QString()));
  Read(QStringLiteral("saved system profile"),
       BugReporter::SystemProfileForReading(BugReporter::GetSystemProfile(false, false)));
  for (const QString& box : Messages()) Read(QStringLiteral("box"), box);
  // The old item is removed first so that the status item can be created anew under two failures.
  // The tray is made available again before the item is refused; otherwise the second attempt
  // would meet the first failure again.
  StatusMenuItem::RemoveMenu();
  statusBar->available = false;
  Read(QStringLiteral("no tray"), StatusMenuItem::CreateStatusItem());
  statusBar->available = true;
  statusBar->refuseItem = true;
  Read(QStringLiteral("no icon"), StatusMenuItem::CreateStatusItem());
  // Each place was read: a word from each.
  const QString all = texts.join(u'\n');
  for (const char* sample : {"Quit Lumetra", "Welcome to Lumetra", "Include unsafe display modes",
                             "Confirm Display Resolution", "Report Crash",
                             "Pixel Size:", "Computer model:", "No system tray was found."})
    ASSERT_TRUE(all.contains(QString::fromUtf8(sample))) << sample << "\n" << all.toStdString();

  // The multiline option lets ^ match at the start of each line within a text. Since Read puts the
  // place in front, those patterns can match only from the second line of an entry on, as in a
  // report with one field to a line.
  const QRegularExpression foreign(
      QStringLiteral(
          "macOS|\\bMac\\b|Finder|menu bar|Retina|ColorSync|Force Quit|App Store|"
          "Applications folder|System Preferences|"
          // Another system's words and raw notations in reports and menus.
          "Orbisto|Sandboxed|Wired Memory|Page Ins|\\bHDD\\b|\\bZoom\\b|"
          "Bring All to Front|Millions \\(32 bit\\)|\\\" => \\\"|RRRRRRRR|"
          "^Rotation\\t|Display Icon:\\t\\t|AirPlay|system console|this panel in Preferences|"
          "HTTP Sockets|Retail Build|^Runtime\\."),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  const QRegularExpression mac(QStringLiteral("\\bMac\\b"));
  QStringList wrong;
  for (QString text : texts) {
    // The search ignores case, so a match on the word Mac needs a second look with case. "MAC
    // address" is found as "MAC", fails the exact pattern and is accepted; "your Mac" passes it
    // and is wrong; a match on "Finder" is wrong at once.
    const QRegularExpressionMatch found = foreign.match(text);
    // "Mac" as a word in its own case; "MAC address" is this system's too.
    if (found.hasMatch() &&
        (found.captured().compare(QStringLiteral("mac"), Qt::CaseInsensitive) != 0 ||
         mac.match(text).hasMatch()))
      wrong << text;
  }
  EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
