/*
 * Tests a combo box popup menu: its rows' tags, descriptions and icons, selection by value,
 * committing a choice, mouse and key handling, and row painting. Many tests build a popup on its
 * own, add rows and read its state back. Tests of real input go through OpenPopup, which shows a
 * window, sends events to the list and records the rows chosen. The painting test draws a row view
 * into an image and looks for the colours of a simulated appearance. The clock and the appearance
 * are shared by the whole process, so a test that replaces one puts another back when it ends.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include "PaintedControlsTestSupport.h"
#include "app/SystemFonts.h"
#include "base/Scheduler.h"
#include "support/ApplicationFonts.h"
#include "ui/controls/PopupMenuTQR.h"

namespace {
using namespace PaintedControlsTest;

class ScaledPopup : public PopupMenuTQR {
 public:
  // Zero stands for a window that reports no scale; the icon test expects the 1x picture for it.
  double factor = 0;

 protected:
  double WindowScaleFactor() const override { return factor; }
};

// Red is the 16-pixel picture and blue the 32-pixel one, so the colour of one pixel tells which of
// them was used.
PictureTQRRef TwoColours() { return FilledPicture(16, Qt::red, Qt::blue); }

TEST(PopupMenuTQRTest, TaggedRowCarriesTagToolTipAndRowViewOnlyWithADescription) {
  PopupMenuTQR popup;
  popup.AddRowWithTagTQR(QStringLiteral("Save & Quit"), 7, nullptr, QStringLiteral("  Leave  "));
  // A description of nothing but white space counts as none: no tool tip and no row view.
  popup.AddRowWithTagTQR(QStringLiteral("Plain"), QStringLiteral("p"), nullptr,
                         QStringLiteral(" \t "));
  EXPECT_EQ(popup.itemText(0), QStringLiteral("Save & Quit"));
  EXPECT_EQ(popup.itemData(0, PopupMenuTQR::TagRole), QVariant(7));
  EXPECT_EQ(popup.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Leave"));
  EXPECT_EQ(popup.itemData(1, Qt::ToolTipRole).toString(), QString());
  // The list keeps an entry for each row, null where there is no description, so an index into it
  // is also the row's index.
  ASSERT_EQ(popup.RowViewsTQR().size(), 2);
  ASSERT_TRUE(popup.RowViewsTQR()[0]);
  EXPECT_EQ(popup.RowViewsTQR()[0]->SubTitleText, QStringLiteral("Leave"));
  EXPECT_EQ(popup.RowViewsTQR()[0]->Owner(), &popup);
  // The list paints a row through its delegate, so the row view has to be installed as the
  // delegate of its own row.
  EXPECT_EQ(popup.view()->itemDelegateForRow(0), popup.RowViewsTQR()[0].data());
  EXPECT_FALSE(popup.RowViewsTQR()[1]);
  EXPECT_EQ(popup.view()->itemDelegateForRow(1), nullptr);
  ASSERT_NE(popup.MenuHookTQR(), nullptr);
  EXPECT_EQ(popup.MenuHookTQR()->TQROwner(), &popup);
}

TEST(PopupMenuTQRTest, IconTakesThe2xPictureOnDenseWindowsAt18Points) {
  struct Case {
    double factor;
    QColor shown;
  };
  for (const Case& c : {Case{0, Qt::red}, Case{1.0, Qt::red}, Case{2.0, Qt::blue}}) {
    SCOPED_TRACE(c.factor);
    ScaledPopup popup;
    popup.factor = c.factor;
    popup.AddRowWithTagTQR(QStringLiteral("Row"), 1, TwoColours(), QStringLiteral("With view"));
    const QIcon icon = popup.itemIcon(0);
    ASSERT_FALSE(icon.isNull());
    // Sampled at the middle of the 18-point icon, away from the edges, where scaling or padding
    // could change the colour.
    EXPECT_EQ(icon.pixmap(QSize(18, 18)).toImage().pixelColor(9, 9), c.shown);
    EXPECT_EQ(popup.iconSize(), QSize(18, 18));
    const QPixmap rowIcon = popup.RowViewsTQR()[0]->Icon;
    // Measured in points: a pixmap of 36 pixels with a ratio of 2 also counts as 18.
    EXPECT_EQ(rowIcon.deviceIndependentSize(), QSizeF(18, 18));
  }
}

// A row's description is a note under its title: in the program's one small
// font, whatever the application's size.
TEST(PopupMenuTQRTest, RowDescriptionsAreInTheSmallFont) {
  AtEachApplicationFont({9, 14}, [](const QFont&) {
    EXPECT_TRUE(SystemFonts::IsSmallSystem(TQRPopupMenuItemView::SubtitleFont()))
        << TQRPopupMenuItemView::SubtitleFont().pointSizeF();
  });
}

TEST(PopupMenuTQRTest, RowViewsAreAtLeast320PointsWide) {
  for (const int width : {200, 400}) {
    PopupMenuTQR popup;
    popup.resize(width, 24);
    popup.AddRowWithTagTQR(QStringLiteral("Row"), 1, nullptr, QStringLiteral("Described"));
    // The popup's width of 200 is raised to 320, while 400 is kept.
    EXPECT_EQ(popup.RowViewsTQR()[0]->FrameSize().width(), std::max(width, 320));
  }
}

// What to look for, among tags or titles, and what to do when no row matches. The fallback is then
// a row index, or, with fallbackIsValue, a second value to search for. A fallback of 3 as a value
// finds the tag 3 in row 2, though as an index it would mean row 3. A null fallback value matches
// the row without a tag, also row 3. In selected, -1 means no row.
struct SelectionCase {
  const char* name;
  QVariant value;
  bool byTag;
  QVariant fallback;
  bool fallbackIsValue;
  int selected;
};

// Rows: "One" tagged 1, "Two" tagged 2, "Three" tagged 3, "Untagged" without a
// tag, "Word" tagged "Alpha".
TEST(PopupMenuTQRTest, SelectionByTagOrTextWithFallback) {
  const SelectionCase cases[] = {
      {"numeric text finds a numeric tag", QStringLiteral("2"), true, -2, false, 1},
      {"a double finds an integer tag", 3.0, true, -2, false, 2},
      {"text tag, any letter case", QStringLiteral("ALPHA"), true, -2, false, 4},
      {"text, any letter case", QStringLiteral("tWo"), false, -2, false, 1},
      {"no match, fallback -2 selects none", QStringLiteral("nine"), false, -2, false, -1},
      {"no match, fallback index 0", 99, true, 0, false, 0},
      {"no match, fallback value by tag", 99, true, 3, true, 2},
      {"no match, fallback value matches nothing", 99, true, 42, true, -1},
      {"a null tag is passed over in the first pass", QVariant(), true, -2, false, -1},
      {"but compared in the fallback pass", 99, true, QVariant(), true, 3},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    PopupMenuTQR popup;
    popup.AddRowWithTagTQR(QStringLiteral("One"), 1, nullptr, QString());
    popup.AddRowWithTagTQR(QStringLiteral("Two"), 2, nullptr, QString());
    popup.AddRowWithTagTQR(QStringLiteral("Three"), 3, nullptr, QString());
    popup.AddRow(QStringLiteral("Untagged"));
    popup.AddRowWithTagTQR(QStringLiteral("Word"), QStringLiteral("Alpha"), nullptr, QString());
    // Each case starts with row 4 selected, so an expected -1 shows that the old selection was
    // cleared and not merely left unset.
    popup.setCurrentIndex(4);
    popup.SetPopupSelectionTQR(c.value, c.byTag, c.fallback, c.fallbackIsValue);
    EXPECT_EQ(popup.currentIndex(), c.selected);
  }
}

// The activated handler commits row 0 from inside the commit. Were that inner call obeyed, the
// current row would end as 0 and the list of activations would grow; the guard has to drop it and
// then be released for the next commit.
TEST(PopupMenuTQRTest, CommitSelectsAndActsOnceAndIgnoresReentry) {
  PopupMenuTQR popup;
  for (const char* text : {"A", "B", "C"}) popup.AddRow(QString::fromLatin1(text));
  QList<int> activated;
  QObject::connect(&popup, &QComboBox::activated, [&](int row) {
    activated << row;
    popup.TQR_CommitSelection(0);  // reached again from the row's own action
  });
  QList<int> changes;
  popup.onSelectionChanged = [&](int row) { changes << row; };
  popup.setCurrentIndex(0);
  // Forgets whatever the setup reported, so the list holds only changes caused by the commits
  // below.
  changes.clear();

  popup.TQR_CommitSelection(3);  // one past the last row
  EXPECT_EQ(popup.currentIndex(), 0);
  EXPECT_TRUE(activated.isEmpty());
  popup.TQR_CommitSelection(2);
  EXPECT_EQ(popup.currentIndex(), 2);
  EXPECT_EQ(activated, QList<int>{2});
  EXPECT_EQ(changes, QList<int>{2});
  popup.TQR_CommitSelection(1);  // the guard was cleared
  EXPECT_EQ(activated, (QList<int>{2, 1}));
}

TEST(PopupMenuTQRTest, RemoveAllRowsDropsTheRowViewsAndKeepsTheHook) {
  PopupMenuTQR popup;
  popup.AddRowWithTagTQR(QStringLiteral("Old"), 1, nullptr, QStringLiteral("Old description"));
  TQRPopupMenuHook* hook = popup.MenuHookTQR();
  popup.RemoveAllRows();
  EXPECT_TRUE(popup.RowViewsTQR().isEmpty());
  EXPECT_EQ(popup.MenuHookTQR(), hook);
  // Refreshing has to cope with a menu that has no rows left.
  popup.TQR_RefreshCustomMenuViews();
  // A new first row without a description is not drawn by the old row's view.
  popup.AddRowWithTagTQR(QStringLiteral("New"), 2, nullptr, QString());
  EXPECT_EQ(popup.view()->itemDelegateForRow(0), nullptr);
  EXPECT_EQ(popup.MenuHookTQR(), hook);
}

TEST(PopupMenuTQRTest, HookWithoutOrAfterItsOwnerIgnoresEvents) {
  // With neither a view nor an owner, each notification has to return without touching a popup.
  TQRPopupMenuHook orphan(nullptr, nullptr);
  EXPECT_EQ(orphan.TQROwner(), nullptr);
  orphan.WillOpen();
  orphan.DidClose();
  orphan.willHighlightItem({});

  auto popup = std::make_unique<PopupMenuTQR>();
  popup->AddRow(QStringLiteral("A"));
  TQRPopupMenuHook hook(popup->view(), popup.get());
  EXPECT_EQ(hook.TQROwner(), popup.get());
  // Destroys the popup, and its view with it, while the hook on the stack lives on. The hook must
  // then report a null owner instead of keeping a dangling pointer.
  popup.reset();
  EXPECT_EQ(hook.TQROwner(), nullptr);
  hook.WillOpen();
  hook.willHighlightItem({});
  hook.DidClose();
}

// A highlight is put down to the mouse or the keyboard by the age of the last hover. At 60 ticks a
// second, 10,000 ms is tick 600, the same tick as the hover, so the first highlight is the
// mouse's. After 50 ms more the hover is three ticks old, which is no longer recent, so keyboard
// mode begins.
TEST(PopupMenuTQRTest, HighlightWithoutARecentHoverMeansKeyboard) {
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  clock.Advance(10000);
  PopupMenuTQR popup;
  popup.AddRowWithTagTQR(QStringLiteral("A"), 1, nullptr, QStringLiteral("a"));
  popup.AddRowWithTagTQR(QStringLiteral("B"), 2, nullptr, QStringLiteral("b"));
  popup.mTQRLastMouseHoverTick = 600;  // ticks at 10 s
  popup.TQR_MenuWillHighlight(1);
  EXPECT_EQ(popup.HighlightedIndexTQR(), 1);
  EXPECT_FALSE(popup.KeyboardModeTQR());
  clock.Advance(50);  // three ticks later
  // There is no row 7 among the two, so the highlight becomes -1, yet the input mode is still
  // updated.
  popup.TQR_MenuWillHighlight(7);
  EXPECT_EQ(popup.HighlightedIndexTQR(), -1);
  EXPECT_TRUE(popup.KeyboardModeTQR());
  // The manual clock is shared, so it is replaced before other tests run.
  Scheduler::UseSystemClock();
}

// An open popup whose three rows have row views; the third is disabled.
class OpenPopup {
 public:
  OpenPopup() {
    popup = new PopupMenuTQR(&window);
    for (const char* text : {"A", "B", "C"})
      popup->AddRowWithTagTQR(QString::fromLatin1(text), 0, nullptr, QStringLiteral("Row"));
    // A combo box's default model is a QStandardItemModel, which lets a single row be disabled.
    qobject_cast<QStandardItemModel*>(popup->model())->item(2)->setEnabled(false);
    // Adding rows to an empty combo box selects the first; clearing that leaves a later current
    // row to come from the events alone.
    popup->setCurrentIndex(-1);
    QObject::connect(popup, &QComboBox::activated, [this](int row) { chosen << row; });
    window.resize(300, 100);
    window.show();
    popup->showPopup();
  }
  // An item view receives mouse events on its viewport but key events on itself, hence the
  // different targets in Mouse and Key.
  QWidget* Viewport() const { return popup->view()->viewport(); }
  QPoint Centre(int row) const {
    return popup->view()->visualRect(popup->model()->index(row, 0)).center();
  }
  // The event as the list would receive it; true when something took it.
  bool Mouse(QEvent::Type type, int row) {
    const QPoint at = Centre(row);
    // A mouse event names the button that caused it apart from the buttons held. A move has no
    // causing button, and a release no longer holds the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, Viewport()->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    return QCoreApplication::sendEvent(Viewport(), &event);
  }
  bool Key(int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return QCoreApplication::sendEvent(popup->view(), &event);
  }
  bool Open() const { return popup->view()->isVisible(); }

  // Owns the popup as its child, so the popup is destroyed together with this window.
  QWidget window;
  PopupMenuTQR* popup = nullptr;
  QList<int> chosen;
};

TEST(PopupMenuTQRTest, ARowIsChosenOnlyByAPressAndReleaseInsideIt) {
  enum Step { Press, Move, Release };
  struct Case {
    const char* name;
    QList<std::pair<Step, int>> steps;
    QList<int> chosen;
  };
  const Case cases[] = {
      {"press and release in the row", {{Press, 0}, {Release, 0}}, {0}},
      {"released in another row", {{Press, 0}, {Move, 1}, {Release, 1}}, {}},
      {"released without a press", {{Move, 1}, {Release, 1}}, {}},
      {"left and came back", {{Press, 0}, {Move, 1}, {Move, 0}, {Release, 0}}, {}},
      {"a disabled row", {{Press, 2}, {Release, 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new popup for each case, so a press or an open list cannot carry over from the case
    // before.
    OpenPopup open;
    ASSERT_TRUE(open.Open());
    for (const auto& [step, row] : c.steps) {
      const QEvent::Type type = step == Press  ? QEvent::MouseButtonPress
                                : step == Move ? QEvent::MouseMove
                                               : QEvent::MouseButtonRelease;
      open.Mouse(type, row);
    }
    EXPECT_EQ(open.chosen, c.chosen);
    // The list closes when a row is chosen and stays open after each gesture that chooses nothing.
    EXPECT_EQ(open.Open(), c.chosen.isEmpty());
    if (!c.chosen.isEmpty()) {
      EXPECT_EQ(open.popup->currentIndex(), c.chosen.first());
    }
  }
}

TEST(PopupMenuTQRTest, ReturnChoosesTheHighlightedRowAndNothingOnADisabledOne) {
  OpenPopup open;
  auto* model = qobject_cast<QStandardItemModel*>(open.popup->model());
  // The fixture disables this row; it is enabled for a moment so that it can become the
  // highlighted one.
  model->item(2)->setEnabled(true);
  open.popup->view()->setCurrentIndex(model->index(2, 0));
  // Disabled while highlighted: Return is taken and does nothing.
  model->item(2)->setEnabled(false);
  // The key counts as handled although nothing is chosen, so it does not travel on to a parent
  // widget.
  EXPECT_TRUE(open.Key(Qt::Key_Return));
  EXPECT_TRUE(open.chosen.isEmpty());
  EXPECT_TRUE(open.Open());
  open.popup->view()->setCurrentIndex(model->index(1, 0));
  EXPECT_TRUE(open.Key(Qt::Key_Enter));
  EXPECT_EQ(open.chosen, QList<int>{1});
  EXPECT_EQ(open.popup->currentIndex(), 1);
  EXPECT_FALSE(open.Open());
}

// The row view as the popup's list draws it, at a scale of 1 or 2.
QImage RenderRow(PopupMenuTQR& popup, int row, QStyle::State state, int scale) {
  TQRPopupMenuItemView* rowView = popup.RowViewsTQR()[row];
  const QSize size = rowView->FrameSize();
  QImage image(size * scale, QImage::Format_ARGB32);
  image.fill(kBlank);
  // The image has size times scale pixels; with this ratio the painter works in points, so one
  // option.rect serves both scales.
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(QPoint(0, 0), size);
  option.state = state;
  rowView->paint(&painter, option, popup.model()->index(row, 0));
  // Painting has to end before the ratio is reset. At a ratio of 1, At and Holds then address
  // plain pixels.
  painter.end();
  image.setDevicePixelRatio(1);
  return image;
}

bool CheckColumnHolds(const QImage& image, int scale, const QColor& colour) {
  // The column runs from 6 to 24 points across the full height; at 2x that is 36 pixels starting
  // at pixel 12.
  const QImage column = image.copy(6 * scale, 0, 18 * scale, image.height());
  return Holds(column, colour);
}

TEST(PopupMenuTQRTest, RowViewDrawsHighlightCheckMarkAndIconPerAppearanceAndScale) {
  for (const bool dark : {false, true}) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (dark ? "dark" : "light") << " at " << scale << "x");
      // Declared before the popup, so it is destroyed after it and the colours referred to below
      // stay valid throughout.
      ScopedAppearance appearance(dark);
      const SimulatedAppearance& colours = *appearance.simulated;
      PopupMenuTQR popup;
      popup.AddRowWithTagTQR(QStringLiteral("First"), 1, TwoColours(), QStringLiteral("One"));
      popup.AddRowWithTagTQR(QStringLiteral("Second"), 2, nullptr, QStringLiteral("Two"));
      // Puts the check mark on the first row, leaving the second without one.
      popup.setCurrentIndex(0);

      const QImage selected = RenderRow(popup, 0, QStyle::State_Enabled, scale);
      EXPECT_EQ(At(selected, 2, 2, scale), kBlank);  // no background
      EXPECT_TRUE(CheckColumnHolds(selected, scale, colours.TextColor()));
      // The height is halved in points because At multiplies by the scale again. Red is expected
      // at both scales: the picture follows the window's scale, not that of the image drawn into.
      EXPECT_EQ(At(selected, 39, selected.height() / scale / 2, scale), QColor(Qt::red));
      EXPECT_TRUE(Holds(selected, colours.TextColor()));

      const QImage highlighted =
          RenderRow(popup, 1, QStyle::State_Enabled | QStyle::State_Selected, scale);
      EXPECT_EQ(At(highlighted, 2, 2, scale), colours.HighlightColor());
      // Being highlighted is not being chosen: the check column stays free of the colour that text
      // takes on a highlight.
      EXPECT_FALSE(CheckColumnHolds(highlighted, scale, colours.HighlightedTextColor()));
      EXPECT_TRUE(Holds(highlighted, colours.HighlightedTextColor()));

      // Without State_Enabled the selected state is ignored: no highlight is painted and the text
      // takes the disabled colour.
      const QImage disabled = RenderRow(popup, 1, QStyle::State_Selected, scale);
      EXPECT_EQ(At(disabled, 2, 2, scale), kBlank);
      EXPECT_TRUE(Holds(disabled, colours.DisabledTextColor()));
    }
  }
}

}  // namespace
