/*
 * Checks the window and pane base classes: closing out of full screen, frame buttons, resizing,
 * undo resets, opening and the control height check. Small subclasses override the hooks and count
 * or record the calls, so a test can see what the base class asked for and in which order. The
 * fixture gives each test a manual clock, an empty debug log and an empty trace, because these are
 * shared by the whole program. Timers therefore run only when a test advances the clock.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ExtensionRectControl.h"
#include "app/SystemFonts.h"
#include "base/DebugLog.h"
#include "base/Scheduler.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/UndoResetHook.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// Filled by RecordingPane in order of the calls; it is global because the panes have no link to
// the test that made them.
QStringList gTrace;

// Works on a copy and turns it round, so index 0 is the entry that DebugLog lists last.
QStringList Log() {
  QStringList lines = GlobalMethods::DebugLog();
  std::reverse(lines.begin(), lines.end());
  return lines;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Log and trace outlive a test, so they are emptied before each one and not left to the test
    // before it.
    gTrace.clear();
    GlobalMethods::ClearDebugLog();
    clock = &Scheduler::UseManualClock();
  }
  void TearDown() override {
    // Deferred deletions have to run first. The list below is then made from what is left, and no
    // window is deleted twice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<WindowTQR*>(widget)) delete widget;
    // Comes last, so that windows and their timers still go away under the clock they were made
    // with.
    Scheduler::UseSystemClock();
  }
  Scheduler::ManualClock* clock = nullptr;
};

// Counts the requests to leave full screen; its class may refuse to close.
class FullScreenWindow : public WindowTQR {
 public:
  bool refuse = false;
  int toggles = 0;
  int asked = 0;
  // Counts without changing any state, so the window stays in full screen until the test itself
  // reports the exit.
  void ToggleFullScreen() override { ++toggles; }

 protected:
  // True means that the closing is called off. The count shows how often the base class put the
  // question.
  bool CancelClosing(bool) override {
    ++asked;
    return refuse;
  }
};

TEST_F(FrameTest, AFullScreenWindowLeavesFullScreenBeforeItCloses) {
  // A guarded pointer, as the window may be deleted while closing; the test can then fail on a
  // null check instead of reading freed memory.
  QPointer<FullScreenWindow> window = new FullScreenWindow;
  window->Show(QString(), true);
  window->Interface_FullScreenEntered();
  // The close is refused for now, but it asks for the exit and starts the timer that waits for it.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(window->toggles, 1);
  EXPECT_EQ(window->WaitNotFullScreenTimer()->RunMode(), Scheduler::Timer::Mode::Multiple);
  EXPECT_FALSE(window->close());  // already leaving: no second request
  EXPECT_EQ(window->toggles, 1);
  clock->Advance(5);
  EXPECT_FALSE(window->ClosedForSureTQR);  // still full screen, no time limit
  window->Interface_FullScreenExited();
  // With the exit reported, the next run of the timer closes the window without another call from
  // the test.
  clock->Advance(1);
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->ClosedForSureTQR);
  // Two calls of close() and the final closing make three. The timer's runs during the wait did
  // not ask the class.
  EXPECT_EQ(window->asked, 3);
  EXPECT_EQ(window->WaitNotFullScreenTimer()->RunMode(), Scheduler::Timer::Mode::Off);
}

TEST_F(FrameTest, TheClassDecidesFirstAndQuittingIsNeverHeldUp) {
  FullScreenWindow window;
  window.Show(QString(), true);
  window.refuse = true;
  window.Interface_FullScreenEntered();
  EXPECT_TRUE(window.CancelClosingTQR(false));
  // The refusal of the class counts even when quitting. What quitting skips is the wait for full
  // screen, as the next calls show.
  EXPECT_TRUE(window.CancelClosingTQR(true));
  EXPECT_EQ(window.toggles, 0);
  window.refuse = false;
  // A window that never leaves full screen does not hold up the quit.
  EXPECT_FALSE(window.CancelClosingTQR(true));
  EXPECT_EQ(window.toggles, 0);
  window.Interface_FullScreenExited();
  EXPECT_FALSE(window.CancelClosingTQR(false));
  EXPECT_TRUE(window.FullScreenMacOS() == false);
}

TEST_F(FrameTest, TheDelegateReportsFullScreenChangesUntilItsWindowIsGone) {
  auto* window = new WindowTQR;
  // The window takes ownership, while the delegate keeps a plain pointer back to it.
  window->SetNSWindowDelegate(std::make_unique<WindowTQR_NSWindowDelegate>(window));
  WindowTQR_NSWindowDelegate* delegate = window->NSWindowDelegate();
  delegate->windowDidEnterFullScreen();
  EXPECT_TRUE(window->MacFullScreen());
  delegate->windowDidExitFullScreen();
  EXPECT_FALSE(window->MacFullScreen());
  EXPECT_TRUE(WindowTQR_NSWindowDelegate::IsEventImplemented("windowDidEnterFullScreen"));
  // The answer is given by name, and an event without a handler has to be denied.
  EXPECT_FALSE(WindowTQR_NSWindowDelegate::IsEventImplemented("windowDidResize"));
  // Lets go of the delegate while the window still exists, so the local pointer must not be used
  // from here on.
  window->TeardownWindow();
  EXPECT_EQ(window->NSWindowDelegate(), nullptr);
  delete window;
}

TEST_F(FrameTest, EachFrameButtonSetterChangesThatButtonOfTheRealWindowOnly) {
  const Qt::WindowFlags buttons =
      Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  struct Row {
    const char* setter;
    // Pointers to members let one loop body test the three setter and getter pairs against their
    // flags.
    void (WindowTQR::*set)(bool);
    bool (WindowTQR::*read)() const;
    Qt::WindowType hint;
  };
  const Row rows[] = {
      {"close box", &WindowTQR::SetHasCloseBoxTQR, &WindowTQR::HasCloseBoxTQR,
       Qt::WindowCloseButtonHint},
      {"minimize box", &WindowTQR::SetHasMinimizeBoxTQR, &WindowTQR::HasMinimizeBoxTQR,
       Qt::WindowMinimizeButtonHint},
      {"maximize box", &WindowTQR::SetHasMaximizeBoxTQR, &WindowTQR::HasMaximizeBoxTQR,
       Qt::WindowMaximizeButtonHint},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setter);
    // A window that named no buttons has all of them.
    WindowTQR window;
    window.resize(300, 200);
    window.Show(QString(), true);
    // Has to hold before the change, or the false read afterwards would prove nothing.
    ASSERT_TRUE((window.*row.read)());
    (window.*row.set)(false);
    EXPECT_FALSE((window.*row.read)());
    // Compares all three flags at once, so a setter that also touched another button is caught.
    EXPECT_EQ(window.windowFlags() & buttons, buttons & ~Qt::WindowFlags(row.hint));
    // Qt hides a window when its flags change, so the setter has to show it again.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ResizeableTQR());
    (window.*row.set)(false);
    // Setting the same value a second time must not toggle the button back.
    EXPECT_EQ(window.windowFlags() & buttons, buttons & ~Qt::WindowFlags(row.hint));
    (window.*row.set)(true);
    EXPECT_TRUE((window.*row.read)());
    EXPECT_EQ(window.windowFlags() & buttons, buttons);
  }
  // A window made with a close button only reads back just that.
  WindowTQR dialog;
  // CustomizeWindowHint makes Qt take the listed hints literally instead of adding its default
  // buttons.
  dialog.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
  EXPECT_EQ(dialog.StyleMask(), WindowTQR::kClosable | WindowTQR::kResizable);
  EXPECT_FALSE(dialog.HasMaximizeBoxTQR());
  dialog.SetHasCloseBoxTQR(false);
  EXPECT_EQ(dialog.StyleMask(), WindowTQR::kResizable);
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  // The title bar has to survive the loss of the last button.
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
}

TEST_F(FrameTest, AWindowThatMayNotBeResizedKeepsItsSizeUntilItMayAgain) {
  WindowTQR window;
  window.setMinimumSize(64, 64);
  window.resize(300, 200);
  window.Show(QString(), true);
  ASSERT_TRUE(window.ResizeableTQR());
  window.SetResizeableTQR(false);
  EXPECT_FALSE(window.ResizeableTQR());
  // The lock works by making minimum and maximum equal to the current size, so the limits from
  // before have to be kept somewhere else.
  EXPECT_EQ(window.minimumSize(), QSize(300, 200));
  EXPECT_EQ(window.maximumSize(), QSize(300, 200));
  // Qt cuts the request down to the limits, so even a resize from code has no effect.
  window.resize(500, 400);
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_EQ(window.StyleMask() & WindowTQR::kResizable, 0);
  window.SetResizeableTQR(true);
  // The repeated call must leave the restored limits alone; the minimum of 64 x 64 is checked
  // after both.
  window.SetResizeableTQR(true);
  EXPECT_TRUE(window.ResizeableTQR());
  EXPECT_EQ(window.minimumSize(), QSize(64, 64));
  window.resize(500, 400);
  EXPECT_EQ(window.size(), QSize(500, 400));
  // Buttons and resizing are apart.
  EXPECT_TRUE(window.HasMaximizeBoxTQR());

  // A window whose layout fixes its size cannot be resized, and then can.
  WindowTQR fixed;
  auto* layout = new QVBoxLayout(&fixed);
  // Such a layout sets the window's limits itself each time it is activated, so changing the
  // limits alone would not last.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* content = new QWidget(&fixed);
  content->setMinimumSize(200, 100);
  layout->addWidget(content);
  EXPECT_FALSE(fixed.ResizeableTQR());
  fixed.SetResizeableTQR(true);
  EXPECT_TRUE(fixed.ResizeableTQR());
  fixed.Show(QString(), true);
  // Done after showing, which activates the layout: a constraint still in place would have fixed
  // the size again.
  fixed.resize(400, 300);
  EXPECT_EQ(fixed.size(), QSize(400, 300));
}

TEST_F(FrameTest, AnimationStyleReadsBackTheBehaviourItSet) {
  WindowTQR window;
  EXPECT_EQ(window.AnimationStyle(), 0);
  // Values outside 1 to 3 change nothing. That includes 4, although the getter can return it.
  for (qint64 ignored : {0, 4, -1}) {
    window.SetAnimationStyle(ignored);
    EXPECT_EQ(window.AnimationStyle(), 0) << ignored;
  }
  struct Row {
    qint64 style, behaviour;
  };
  // Getter and setter use different numbers: 1 reads back as 4 and 2 as 5, while 3 stays 3. A
  // value read must therefore not be passed back as a style.
  for (const Row& row : {Row{1, 4}, Row{2, 5}, Row{3, 3}}) {
    window.SetAnimationStyle(row.style);
    EXPECT_EQ(window.AnimationStyle(), row.behaviour) << row.style;
  }
  // Ignored, so the 3 from the last row stays; it does not fall back to 0.
  window.SetAnimationStyle(9);
  EXPECT_EQ(window.AnimationStyle(), 3);
}

// Least stand-ins of the undoable text controls, recording their history.
class FieldStandIn : public QLineEdit, public UndoResettable {
 public:
  using QLineEdit::QLineEdit;
  void ResetHistory() override { history = {text()}; }
  // Starts with made-up entries, so a field that was passed over can be told from one that was
  // reset.
  QStringList history{"old", "older"};
};

class AreaStandIn : public QPlainTextEdit, public UndoResettable {
 public:
  AreaStandIn(bool multiLine, QWidget* parent) : QPlainTextEdit(parent), multiLine(multiLine) {}
  // A multi-line area keeps its history even when the reset reaches it.
  void ResetHistory() override {
    if (!multiLine) history = {toPlainText()};
  }
  bool multiLine;
  QStringList history{"old"};
};

class ComboStandIn : public QComboBox, public UndoResettable {
 public:
  explicit ComboStandIn(QWidget* parent) : QComboBox(parent) { setEditable(true); }
  void ResetHistory() override { history = {currentText()}; }
  // Reports a text once: it is compared with the last one reported, and only a difference adds an
  // entry and counts an event. The new text is then remembered, so a repeated call does nothing.
  void ForceCheckTextChanged() override {
    if (currentText() == reported) return;
    history << currentText();
    reported = currentText();
    ++changedEvents;
  }
  QStringList history{"a", "b"};
  QString reported;
  int changedEvents = 0;
};

class RecordingPane : public ContainerTQR {
 public:
  using ContainerTQR::ContainerTQR;
  void ResetUndo() override {
    // Written before the base class runs, so the trace shows the call even if there is nothing to
    // reset.
    gTrace << "pane ResetUndo";
    ContainerTQR::ResetUndo();
  }

 protected:
  void Opening() override { gTrace << "pane Opening"; }
  void Resizing() override { gTrace << "pane Resizing"; }
  void Resized() override { gTrace << "pane Resized"; }
};

TEST_F(FrameTest, TheWindowsUndoResetPassesEmbeddedPanesOver) {
  WindowTQR window;
  auto* field = new FieldStandIn("now", &window);
  auto* area = new AreaStandIn(true, &window);
  auto* pane = new RecordingPane(&window);
  auto* paneField = new FieldStandIn("inside", pane);
  window.ResetUndo();
  EXPECT_EQ(field->history, QStringList({"now"}));
  EXPECT_EQ(area->history, QStringList({"old"}));
  // The window's reset must not go down into a pane, whose controls are the pane's own affair.
  EXPECT_EQ(paneField->history, QStringList({"old", "older"}));
  // The pane was not even called, which the untouched field alone would not show.
  EXPECT_TRUE(gTrace.isEmpty());
  pane->ResetUndo();
  EXPECT_EQ(paneField->history, QStringList({"inside"}));
}

TEST_F(FrameTest, APanesComboBoxReportsATextNotYetReportedOnce) {
  RecordingPane pane;
  auto* combo = new ComboStandIn(&pane);
  auto* single = new AreaStandIn(false, &pane);
  single->setPlainText("line");
  combo->setEditText("same");
  // Makes the current text count as already reported, so the first reset has no event to raise.
  combo->reported = "same";
  pane.ResetUndo();
  EXPECT_EQ(combo->history, QStringList({"same"}));
  EXPECT_EQ(combo->changedEvents, 0);
  EXPECT_EQ(single->history, QStringList({"line"}));
  combo->setEditText("new");
  pane.ResetUndo();
  // The doubled entry shows the order: the reset leaves one "new", then the check finds it
  // unreported and adds another. The other way round, the reset would have wiped the check's
  // entry.
  EXPECT_EQ(combo->history, QStringList({"new", "new"}));
  EXPECT_EQ(combo->changedEvents, 1);
  RecordingPane empty;
  empty.ResetUndo();  // nothing to reset
}

TEST_F(FrameTest, APaneChecksItsControlsBeforeItsOpeningAndPassesResizesOn) {
  WindowTQR window;
  // Fitting would raise the label to the height it needs, and the check would have nothing to log.
  window.FitsTextWhenShown = false;  // the check alone
  auto* pane = new RecordingPane(&window);
  auto* label = new QLabel("Text", pane);
  label->setGeometry(0, 0, 200, 5);
  window.Show(QString(), true);
  // Exactly one entry: the label inside the pane is not checked a second time on behalf of the
  // window.
  ASSERT_EQ(Log().size(), 1);
  EXPECT_TRUE(Log()[0].startsWith("Invalid Control Height (is: 5; should be: "));
  EXPECT_EQ(gTrace.count("pane Opening"), 1);
  window.hide();
  window.show();  // opens once
  EXPECT_EQ(gTrace.count("pane Opening"), 1);
  // Drops the resizes that came with showing, so that the next comparison sees a single one.
  gTrace.clear();
  // A visible widget gets its resize event at once, so the trace can be read without running the
  // event loop.
  pane->resize(300, 120);
  EXPECT_EQ(gTrace, QStringList({"pane Resizing", "pane Resized"}));
}

TEST_F(FrameTest, HeightChecksCompareSmallBevelButtonsAndLabelsOnly) {
  const QFont small = SystemFonts::Small();
  QWidget holder;
  const auto bevel = [&](const QString& caption, bool smallFont, int height) {
    auto* button = new QToolButton(&holder);
    button->setText(caption);
    if (smallFont) button->setFont(small);
    button->setGeometry(0, 0, 80, height);
    return button;
  };
  const auto label = [&](const QString& text, const QFont* font, int height) {
    auto* made = new QLabel(text, &holder);
    if (font) made->setFont(*font);
    made->setGeometry(0, 0, 300, height);
    return made;
  };
  QFont thirteen = QApplication::font();
  thirteen.setPointSize(13);
  // A style of the application's font, not another font.
  QFont bold = QApplication::font();
  bold.setBold(true);
  struct Row {
    const char* shows;
    // Owned by the holder, which is declared before the table and so outlives the pointers in it.
    QWidget* control;
    bool logged;
  };
  // Whole lines pass for labels without a size of their own: 34 is 2 x 17, and 28 and 14 are whole
  // lines of 14 in the small font. Bold alone does not count as another font, but an own size of
  // 13 does, and then 34 is measured against the best height for the text.
  const Row rows[] = {
      {"a small bevel button 22 high", bevel("Go", true, 22), true},
      {"a small bevel button 20 high", bevel("Go", true, 20), false},
      {"a small bevel button without caption", bevel("", true, 22), false},
      {"a bevel button in another font", bevel("Go", false, 22), false},
      {"a system label two lines of 17 high", label("Text", nullptr, 34), false},
      {"a small label two lines of 14 high", label("Text", &small, 28), false},
      {"a bold label at the default size two lines of 17 high", label("Text", &bold, 34), false},
      {"a label in the windows' small font 14 high", label("Text", &small, 14), false},
      {"a label at its own size 13, 34 high", label("Text", &thirteen, 34), true},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so the size of the log is the result of that one control.
    GlobalMethods::ClearDebugLog();
    WindowTQR::DebugCheckControlHeightsMacTQR(row.control);
    EXPECT_EQ(GlobalMethods::DebugLog().size(), row.logged ? 1 : 0) << row.shows;
  }
  GlobalMethods::ClearDebugLog();
  WindowTQR::DebugCheckControlHeightsMacTQR(rows[0].control);
  // The expected 20 can be written out because it is a fixed height for such buttons. For the
  // label below it depends on the font and has to be asked for.
  EXPECT_EQ(Log(), QStringList({"Invalid Control Height (is: 22; should be: 20) on " +
                                ExtensionRectControl::PathToControlTQR(rows[0].control)}));
  // The cast relies on the position in the table: row 8 was made by the label helper and row 0 by
  // the bevel helper. Rows inserted before them shift these indices.
  auto* text = static_cast<QLabel*>(rows[8].control);
  GlobalMethods::ClearDebugLog();
  WindowTQR::DebugCheckControlHeightsMacTQR(text);
  EXPECT_EQ(Log(),
            QStringList({QStringLiteral("Invalid Control Height (is: 34; should be: %1) on ")
                             .arg(ExtensionRectControl::GetBestHeightTQR(text)) +
                         ExtensionRectControl::PathToControlTQR(text) + "; Contents: Text"}));
}

}  // namespace
