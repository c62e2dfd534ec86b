/*
 * Follows a message from its text to a window on the screen. MsgBoxSplitTQR cuts the text into
 * header and description, MsgBoxLayoutTQR turns measured heights and the screen area into
 * positions, and ShowMsgBoxWindow opens the window that shows both parts. The first two are
 * checked as plain functions with tables, the windows through WindowList. MsgBoxTQR hands a modal
 * message to the platform's box instead of opening the window itself. A modal window blocks its
 * caller, so its checks are queued with a zero timer beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "app/MenuBarMain.h"
#include "app/MenuItemAccessors.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/windowframes/WindowFrames.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/MsgBoxTQR.h"
#include "ui/windows/ccMsgBox.h"
#include "ui/windows/wndMsgBox.h"

namespace {

using CoreBasicUI::MsgBoxLayoutInput;

struct SplitRow {
  const char* shows;
  QString text;
  bool quotes;
  QString header;
  QString description;
};

// A blank line is two line ends with nothing between them, be they LF, CR or CR LF. Both are
// dropped and the rest is kept whole: A, three LF, B gives the header A and the description LF B,
// and a later blank line stays inside the description.
TEST(MsgBoxTQRTest, TheFirstBlankLineDividesHeaderFromDescription) {
  const SplitRow rows[] = {
      {"two LF", "First\n\nSecond", false, "First", "Second"},
      {"two CR", "First\r\rSecond", false, "First", "Second"},
      {"two CR LF", "First\r\n\r\nSecond", false, "First", "Second"},
      {"no blank line: all header", "One\nline", false, "One\nline", ""},
      {"leading blank line: no header", "\n\nBody", false, "", "Body"},
      {"three paragraphs", "A\n\nB\n\nC", false, "A", "B\n\nC"},
      {"three line ends begin the description", "A\n\n\nB", false, "A", "\nB"},
      {"a line of spaces is no blank line", "A\n \nB", false, "A\n \nB", ""},
      {"apostrophes as double quotes", "It's\n\ndon't \u2019", true, "It\"s", "don\"t \u2019"},
      {"apostrophes kept", "It's", false, "It's", ""},
      {"NUL removed, nothing trimmed", QString::fromLatin1("  A\0B \n\n x ", 14), false, "  AB ",
       " x "},
      {"empty", "", false, "", ""},
  };
  for (const SplitRow& row : rows) {
    const CoreBasicUI::MsgBoxParts parts = CoreBasicUI::MsgBoxSplitTQR(row.text, row.quotes);
    EXPECT_EQ(parts.header, row.header) << row.shows;
    EXPECT_EQ(parts.description, row.description) << row.shows;
  }
}

struct LayoutRow {
  const char* shows;
  MsgBoxLayoutInput in;
  int descriptionTop, descriptionHeight, buttonTop, windowHeight, windowTop;
};

MsgBoxLayoutInput Input(bool header, int headerBest, int descriptionBest, int top,
                        bool onScreen = false, int availableTop = 0, int availableHeight = 0) {
  MsgBoxLayoutInput in;
  in.hasHeader = header;
  in.headerBest = headerBest;
  in.headerLine = 16;
  in.descriptionBest = descriptionBest;
  in.descriptionLine = 14;
  in.windowTop = top;
  in.onScreen = onScreen;
  in.availableTop = availableTop;
  in.availableHeight = availableHeight;
  return in;
}

// In the worked example the header's 16 puts the description at 39, its 42 and a gap of 12 put the
// button at 93, and 40 below that the box ends at 133. For the text that is too long, the screen
// ends at 25 + 875 = 900, less 8 is 892; 892 - 300 leaves 592 for the box and 592 - 40 - 12 - 39 =
// 501 for the description.
TEST(MsgBoxTQRTest, LayoutFollowsTheTextsAndKeepsTheBoxOnItsScreen) {
  // The box at 850 has 42 points left down to 892, too few for one line. The description drops to
  // 14, the box to 105, and its top moves up to 892 - 105 = 787. On the screen of 60 the same sum
  // gives 52 - 105, below zero, so the top stops at the screen's own. In a box cut like this the
  // icon no longer holds the button at 91.
  const LayoutRow rows[] = {
      {"worked example", Input(true, 16, 42, 300), 39, 42, 93, 133, 300},
      {"one line each: the icon keeps the button at 91", Input(true, 16, 14, 300), 39, 14, 91, 131,
       300},
      {"empty text: icon and button", Input(false, 0, 0, 300), 15, 0, 91, 131, 300},
      {"fits on the screen", Input(true, 16, 42, 300, true, 25, 875), 39, 42, 93, 133, 300},
      {"too long: cut 8 points above the bottom", Input(true, 16, 600, 300, true, 25, 875), 39, 501,
       552, 592, 300},
      {"no screen: no limit", Input(true, 16, 600, 300, false), 39, 600, 651, 691, 300},
      // Within 80 points of the limit the cap would be zero or less.
      {"too low for a line: one line, moved up", Input(true, 16, 600, 850, true, 25, 875), 39, 14,
       65, 105, 787},
      {"screen smaller than the box", Input(true, 16, 600, 10, true, 0, 60), 39, 14, 65, 105, 0},
  };
  for (const LayoutRow& row : rows) {
    const CoreBasicUI::MsgBoxLayout out = CoreBasicUI::MsgBoxLayoutTQR(row.in);
    EXPECT_EQ(out.descriptionTop, row.descriptionTop) << row.shows;
    EXPECT_EQ(out.descriptionHeight, row.descriptionHeight) << row.shows;
    EXPECT_EQ(out.buttonTop, row.buttonTop) << row.shows;
    EXPECT_EQ(out.windowHeight, row.windowHeight) << row.shows;
    EXPECT_EQ(out.windowTop, row.windowTop) << row.shows;
  }
}

TEST(MsgBoxTQRTest, AHeaderTallerThanTheScreenGivesWayDownToOneLine) {
  // Everything but the header takes 23 + 14 + 12 + 40 = 89 points, so of the 792 that may be used
  // at most 703 are left for a header that wants 5000.
  const CoreBasicUI::MsgBoxLayout out =
      CoreBasicUI::MsgBoxLayoutTQR(Input(true, 5000, 14, 100, true, 0, 800));
  EXPECT_EQ(out.windowTop, 0);
  EXPECT_LE(out.windowTop + out.windowHeight, 800 - 8);
  EXPECT_GE(out.headerHeight, 16);
  EXPECT_EQ(out.descriptionHeight, 14);
}

// Works on a copy of the input. windowTop is the top of the content, and the frame comes in
// addition: frameTop above it, frameBottom below.
MsgBoxLayoutInput Framed(MsgBoxLayoutInput in, int frameTop, int frameBottom) {
  in.frameTop = frameTop;
  in.frameBottom = frameBottom;
  return in;
}

TEST(MsgBoxTQRTest, TheWindowFrameIsPartOfTheBoxThatMustFitTheScreen) {
  // In the first row 888 - 300 = 588 is left for the box and 588 - 40 - 12 - 39 = 497 for the
  // description, 4 less than without a frame. In the second the content can go no higher than 22,
  // where the title bar starts at the top of the screen.
  const LayoutRow rows[] = {
      // The content ends at 888, the frame 4 lower: 8 above 900.
      {"too long: the frame ends 8 points above the bottom",
       Framed(Input(true, 16, 600, 300, true, 25, 875), 22, 4), 39, 497, 548, 588, 300},
      {"too low for a line: moved up no further than its title bar allows",
       Framed(Input(true, 16, 600, 10, true, 0, 60), 22, 4), 39, 14, 65, 105, 22},
      {"fits with its frame", Framed(Input(true, 16, 42, 300, true, 25, 875), 22, 4), 39, 42, 93,
       133, 300},
  };
  for (const LayoutRow& row : rows) {
    const CoreBasicUI::MsgBoxLayout out = CoreBasicUI::MsgBoxLayoutTQR(row.in);
    EXPECT_EQ(out.descriptionHeight, row.descriptionHeight) << row.shows;
    EXPECT_EQ(out.buttonTop, row.buttonTop) << row.shows;
    EXPECT_EQ(out.windowHeight, row.windowHeight) << row.shows;
    EXPECT_EQ(out.windowTop, row.windowTop) << row.shows;
  }
}

class MsgBoxWindowTest : public ::testing::Test {
 protected:
  // Deleting a window may take another with it; its QPointer is then null and the delete does
  // nothing. Deferred deletions need the explicit call, as no event loop runs here to carry them
  // out.
  void TearDown() override {
    for (const QPointer<QObject>& window : WindowList::Windows()) delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A closed box can stay in the list until it is deleted, hence the test for visibility.
  static MsgBoxHost* OpenBox() {
    for (const QPointer<QObject>& window : WindowList::Windows())
      if (auto* box = qobject_cast<MsgBoxHost*>(window.data()); box && box->isVisible()) return box;
    return nullptr;
  }

  // The key goes to the widget with the focus, as from a keyboard. sendEvent returns once it is
  // handled, so the effect can be checked on the next line.
  static void Press(QWidget* window, int key) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
};

TEST_F(MsgBoxWindowTest, AModalBoxClosesWithReturnAndNotWithEscape) {
  bool escapeLeftItOpen = false;
  // Queued before the box opens and run by the event loop inside it: the modal call below does not
  // return until Return has closed the box.
  QTimer::singleShot(0, [&] {
    MsgBoxHost* box = OpenBox();
    ASSERT_NE(box, nullptr);
    Press(box, Qt::Key_Escape);
    escapeLeftItOpen = OpenBox() == box;
    Press(box, Qt::Key_Return);
  });
  CoreBasicUI::ShowMsgBoxWindow(QStringLiteral("Header\n\nDescription"), false, true, false,
                                nullptr);
  EXPECT_TRUE(escapeLeftItOpen);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(OpenBox(), nullptr);
}

TEST_F(MsgBoxWindowTest, LabelsShowMarkupAsTypedAndTheBoxStaysOutOfTheWindowMenu) {
  CoreBasicUI::ShowMsgBoxWindow(QStringLiteral("<b>Display</b>\n\n<i>server</i>"), false, false,
                                false, nullptr);
  MsgBoxHost* box = OpenBox();
  ASSERT_NE(box, nullptr);
  ccMsgBox* pane = box->ctnMsgBox();
  EXPECT_EQ(pane->lblHeader()->text(), QStringLiteral("<b>Display</b>"));
  // text() gives back the typed source in either format; it is the plain format that keeps QLabel
  // from rendering the tags.
  EXPECT_EQ(pane->lblHeader()->textFormat(), Qt::PlainText);
  EXPECT_EQ(pane->lblDescription()->textFormat(), Qt::PlainText);
  EXPECT_FALSE(box->IncludeInWindowMenu);
  // Style 2 reads back as the native behaviour it set.
  EXPECT_EQ(box->AnimationStyle(), 5);
  // The plain window has a close button, the modal one none.
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  wndMsgBoxModal modal;
  EXPECT_FALSE(modal.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(modal.width(), box->width());
}

TEST_F(MsgBoxWindowTest, OnlyThePlainWindowOffersFileClose) {
  MenuBarMain bar;
  SetApplicationMenuBar(&bar);
  const struct {
    bool modal;
    bool closes;
  } rows[] = {{true, false}, {false, true}};
  for (const auto& row : rows) {
    MsgBoxHost* box = row.modal ? static_cast<MsgBoxHost*>(new wndMsgBoxModal())
                                : static_cast<MsgBoxHost*>(new wndMsgBox());
    box->show();
    // The items are told first and the box last, so what the box offers is what stands when
    // checked.
    for (MenuItemTQR* item : bar.AllItems()) item->Event_MenuBarSelected();
    box->Event_MenuBarSelected();
    EXPECT_EQ(FileClose()->Enabled(), row.closes) << row.modal;
    EXPECT_FALSE(WindowMinimize()->Enabled());
    EXPECT_FALSE(WindowZoom()->Enabled());
    EXPECT_FALSE(ViewHideShowToolbar()->Enabled());
    box->close();
  }
  // The bar is a local object, so it must be taken out of use before the test ends.
  SetApplicationMenuBar(nullptr);
}

TEST_F(MsgBoxWindowTest, TwoModelessBoxesAreIndependentAndOkClosesOne) {
  CoreBasicUI::MsgBoxTQR(QStringLiteral("One"), false, false, false, nullptr);
  // Asks for a sheet but names no parent, and still opens as a box beside the first.
  CoreBasicUI::MsgBoxTQR(QStringLiteral("Two"), false, false, true, nullptr);
  QList<MsgBoxHost*> open;
  for (const QPointer<QObject>& window : WindowList::Windows())
    if (auto* box = qobject_cast<MsgBoxHost*>(window.data()); box && box->isVisible()) open << box;
  ASSERT_EQ(open.size(), 2);
  open.first()->ctnMsgBox()->btnDismiss()->click();
  // Reading the box after the click relies on it being closed here but not yet deleted.
  EXPECT_FALSE(open.first()->isVisible());
  EXPECT_TRUE(open.last()->isVisible());
}

TEST_F(MsgBoxWindowTest, ASheetNeedsAParentAndHangsFromIt) {
  QWidget parent;
  parent.show();
  CoreBasicUI::MsgBoxTQR(QStringLiteral("Sheet"), false, false, true, &parent);
  auto* sheet = qobject_cast<wndMsgBoxSheet*>(OpenBox());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->parentWidget(), &parent);
  EXPECT_EQ(sheet->AnimationStyle(), 0);
  sheet->ctnMsgBox()->btnDismiss()->click();
}

TEST_F(MsgBoxWindowTest, HugeAndUnbrokenTextsGiveAUsableBoxOnTheScreen) {
  const QString messages[] = {
      QStringLiteral("Header\n\n") + QString(100000, QLatin1Char('x')),
      QStringLiteral("Header\n\n") + QStringLiteral("word ").repeated(20000),
      QString(50000, QLatin1Char('y')) + QStringLiteral(" end"),
      QStringLiteral("\u05E9\u05DC\u05D5\u05DD\n\n\u0645\u0631\u062D\u0628\u0627"),
  };
  for (const QString& message : messages) {
    CoreBasicUI::ShowMsgBoxWindow(message, false, false, false, nullptr);
    MsgBoxHost* box = OpenBox();
    ASSERT_NE(box, nullptr);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QPushButton* ok = box->ctnMsgBox()->btnDismiss();
    const QPoint buttonBottom = ok->mapTo(box, QPoint(0, ok->height()));
    EXPECT_LE(box->geometry().top() + buttonBottom.y(), area.bottom())
        << message.left(20).toStdString();
    EXPECT_GE(box->ctnMsgBox()->lblDescription()->height(), 0);
    // Closed here, or OpenBox could find this box again for the next message.
    ok->click();
  }
}

TEST_F(MsgBoxWindowTest, ABoxTooTallForItsScreenEndsWithItsFrame8PointsAboveTheBottom) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QString text = QStringLiteral("Header\n\n") + QStringLiteral("line\n").repeated(200);
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "modeless");
    QRect frame, content;
    int paneHeight = 0;
    // One measurement for both kinds. A modal box has to be measured from inside its own event
    // loop, a modeless one once the call has returned. The values are copied out before the click
    // closes the box.
    const auto measure = [&] {
      MsgBoxHost* box = OpenBox();
      ASSERT_NE(box, nullptr);
      frame = box->frameGeometry();
      content = box->geometry();
      paneHeight = box->ctnMsgBox()->height();
      box->ctnMsgBox()->btnDismiss()->click();
    };
    if (modal) QTimer::singleShot(0, measure);
    CoreBasicUI::ShowMsgBoxWindow(text, false, modal, false, nullptr);
    if (!modal) measure();
    // No menu bar joins the box when it is shown: the pane is all of it.
    EXPECT_EQ(content.height(), paneHeight);
    // Written as top + height because QRect's bottom() is one less than that.
    EXPECT_EQ(frame.top() + frame.height(), area.top() + area.height() - 8);
    EXPECT_GE(frame.top(), area.top());
  }
}

// Where a box's content lies as it is shown, before anything learnt later.
class PlaceAtShow : public QObject {
 public:
  QRect content;

 protected:
  // Installed on the application, this sees the events of other objects too, so it looks for a box
  // being shown. Returning false lets the event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<MsgBoxHost*>(watched))
      content = static_cast<QWidget*>(watched)->geometry();
    return false;
  }
};

// The window manager frames a window only once it is shown; the frame it
// announces counts, before the show or as soon as it comes after, so the box
// does not stay running off the screen.
TEST_F(MsgBoxWindowTest, TheFrameAnnouncedKeepsATallBoxOnItsScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "announced after the show" : "announced before the show");
    auto announced = std::make_unique<SimulatedWindowFrames>();
    announced->frame = QMargins(1, 22, 1, 4);
    announced->answerLater = late;
    // Ownership goes to Platform on the next line; the bare pointer is kept for reading what was
    // asked and for sending the late answers.
    SimulatedWindowFrames* frames = announced.get();
    Platform::SetWindowFrames(std::move(announced));
    PlaceAtShow shown;
    qApp->installEventFilter(&shown);
    CoreBasicUI::ShowMsgBoxWindow(
        QStringLiteral("Header\n\n") + QStringLiteral("line\n").repeated(200), false, false, false,
        nullptr);
    qApp->removeEventFilter(&shown);
    MsgBoxHost* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(frames->asked, QList<quintptr>{quintptr(box->winId())});
    QRect content = shown.content;
    // An early answer must already count at the show, so the place recorded then is checked. A
    // late one moves the box afterwards, so its place is read again.
    if (late) {
      frames->AnswerAll();
      content = box->geometry();
    }
    EXPECT_EQ(content.top() + content.height() + 4, area.top() + area.height() - 8);
    EXPECT_GE(content.top() - 22, area.top());
    box->ctnMsgBox()->btnDismiss()->click();
  }
  // Platform keeps what it is given past the end of the test, so the frame set here is replaced.
  Platform::SetWindowFrames(std::make_unique<SimulatedWindowFrames>());
}

TEST_F(MsgBoxWindowTest, ThePlatformsRealBoxShowsTheProgramsOwnOnceHandedIt) {
  // Opens a modal box, so Show below returns after the queued click has closed it.
  Platform::SetOwnMessageBox([](const QString& text) {
    CoreBasicUI::ShowMsgBoxWindow(text, false, true, false, nullptr);
  });
  QString shown;
  QTimer::singleShot(0, [&] {
    MsgBoxHost* box = OpenBox();
    ASSERT_NE(box, nullptr);
    shown = box->ctnMsgBox()->lblDescription()->text();
    box->ctnMsgBox()->btnDismiss()->click();
  });
  QtPlainMessageBox().Show(QStringLiteral("Header\n\nOwn box"));
  Platform::SetOwnMessageBox({});
  EXPECT_EQ(shown, QStringLiteral("Own box"));
}

TEST_F(MsgBoxWindowTest, ModalMessagesGoThroughThePlatformBox) {
  auto recorder = std::make_unique<RecordingPlainMessageBox>();
  RecordingPlainMessageBox* box = recorder.get();
  Platform::SetPlainMessageBox(std::move(recorder));
  CoreBasicUI::MsgBoxTQR(QStringLiteral("Can't\n\nsay"), true, true, false, nullptr);
  // The platform box gets the whole text undivided, with the apostrophe already turned into a
  // double quote.
  EXPECT_EQ(box->Shown(), QStringList{"Can\"t\n\nsay"});
}

}  // namespace
