// Every window of the program, on every page and tab, opened as the program
// opens it at the default font and with the application font at 11 and 14
// points, on screens of 1024 x 768 and 1280 x 800: every label, button,
// check box, radio button and list heading has room for its whole text (a
// label as a label of Qt's measures it, a caption as it is drawn, a heading
// against its column), none lies over another, the window with its frame
// lies inside the screen's free area and every control can be reached.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <cmath>
#include <memory>

#include "app/AppTestBed.h"
#include "display/FinderPermissionTestSupport.h"
#include "platform/windowframes/WindowFrames.h"
#include "support/ProgramWindows.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/TextFit.h"
#include "ui/windowing/WindowPlacement.h"
#include "ui/windowing/WindowScreens.h"
#include "ui/windowing/WindowTQR.h"

namespace {

// A control by its name, or by its class, text and place when it has none.
QString Described(const QWidget* control) {
  const QString name = control->objectName();
  if (!name.isEmpty()) return name;
  const QRect place = control->geometry();
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(control))
    text = label->text();
  else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
    text = button->text();
  return QStringLiteral("%1 \"%2\" %3,%4 %5x%6")
      .arg(QString::fromLatin1(control->metaObject()->className()), text.left(40))
      .arg(place.x())
      .arg(place.y())
      .arg(place.width())
      .arg(place.height());
}

QString Needs(const QWidget* control, QSize need, QSize room) {
  if (need.width() <= room.width() && need.height() <= room.height()) return {};
  return QStringLiteral("%1: needs %2x%3, has %4x%5")
      .arg(Described(control))
      .arg(need.width())
      .arg(need.height())
      .arg(room.width())
      .arg(room.height());
}

// A plain label's need, as a label of Qt's with its text and font lays it
// out: at its width when it wraps, else on one line.
QSize LabelNeeds(const QLabel* label, QSize room) {
  QLabel same(label->text());
  same.setFont(label->font());
  same.setTextFormat(label->textFormat());
  same.setWordWrap(label->wordWrap());
  same.setIndent(label->indent());
  same.setMargin(0);
  if (label->wordWrap()) return {0, same.heightForWidth(room.width())};
  return same.sizeHint();
}

QSize RichLabelNeeds(const QLabel* label, QSize room) {
  QTextDocument document;
  document.setDefaultFont(label->font());
  document.setDocumentMargin(0);
  document.setHtml(label->text());
  if (label->wordWrap()) document.setTextWidth(room.width());
  QSize need = document.size().toSize();
  need.setWidth(label->wordWrap() ? 0 : int(document.idealWidth()));
  return need;
}

// A button of the same kind, caption, font and style as the one given, at
// the size given, as drawn.
QImage Drawn(const QAbstractButton* button, const QString& caption, QSize size) {
  std::unique_ptr<QAbstractButton> same;
  if (qobject_cast<const QCheckBox*>(button))
    same = std::make_unique<QCheckBox>();
  else if (qobject_cast<const QRadioButton*>(button))
    same = std::make_unique<QRadioButton>();
  else {
    auto push = std::make_unique<QPushButton>();
    const auto* original = static_cast<const QPushButton*>(button);
    push->setFlat(original->isFlat());
    push->setAutoDefault(original->autoDefault());
    push->setDefault(original->isDefault());
    same = std::move(push);
  }
  same->setText(caption);
  same->setFont(button->font());
  same->setIcon(button->icon());
  same->setIconSize(button->iconSize());
  same->setStyle(button->style());
  same->setEnabled(button->isEnabled());
  same->resize(size);
  return same->grab().toImage();
}

// The pixels the caption puts on the button at that size.
qsizetype CaptionInk(const QAbstractButton* button, QSize size) {
  const QImage with = Drawn(button, button->text(), size);
  const QImage without = Drawn(button, QString(), size);
  qsizetype ink = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) ink += with.pixel(x, y) != without.pixel(x, y);
  return ink;
}

// Whether all of the caption shows, judged from what is drawn: the caption
// leaves as many pixels on the button as on one with room to spare.
QString ButtonCut(const QAbstractButton* button) {
  const qsizetype roomy = CaptionInk(button, button->size() + QSize(200, 100));
  const qsizetype shown = CaptionInk(button, button->size());
  if (shown >= roomy * 97 / 100) return {};
  return QStringLiteral("%1: shows %2 of its caption's %3 pixels")
      .arg(Described(button))
      .arg(shown)
      .arg(roomy);
}

// What of the control's text would not show, or empty when all of it does.
QString Cut(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QSize room = label->contentsRect().size();
    return Needs(control, rich ? RichLabelNeeds(label, room) : LabelNeeds(label, room), room);
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    if (!qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button) &&
        !qobject_cast<const QPushButton*>(button))
      return {};
    if (button->text().isEmpty()) return {};
    return ButtonCut(button);
  }
  if (const auto* list = dynamic_cast<const ListBoxView*>(control)) {
    // The header draws each heading 4 points in from its column's edges.
    ListBoxModel& model = const_cast<ListBoxView*>(list)->Model();
    if (!model.HasHeader()) return {};
    const QFontMetrics metrics(list->viewport()->font());
    QStringList cut;
    // Whole when the header would not elide it in its room.
    for (int column = 0; column < model.ColumnCount(); ++column)
      if (metrics.elidedText(model.HeaderAt(column), Qt::ElideRight,
                             model.ColumnWidthActual(column) - 8) != model.HeaderAt(column))
        cut << model.HeaderAt(column);
    if (!cut.isEmpty()) return Described(control) + ": cuts the headings " + cut.join(", ");
  }
  return {};
}

// Whether all of the control shows inside its window, or can be scrolled to.
bool Reachable(const QWidget* control) {
  QRect shown = control->rect();
  const QWidget* widget = control;
  for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
    shown.translate(widget->pos());
    const QWidget* parent = widget->parentWidget();
    if (!parent) break;
    // A scroll area's viewport scrolls to what it does not show.
    if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())) return true;
    shown = shown.intersected(parent->rect());
  }
  return shown.size() == control->size();
}

// A control of the program's own: not one a compound control of Qt's
// (a scroll area, a tab panel, a toolbar) made for itself and places.
bool OwnControl(const QWidget* control) {
  for (const QObject* parent = control->parent(); parent; parent = parent->parent()) {
    if (qobject_cast<const QAbstractScrollArea*>(parent) || qobject_cast<const QToolBar*>(parent))
      return false;
    if (parent->isWidgetType() && static_cast<const QWidget*>(parent)->isWindow()) break;
  }
  const QWidget* parent = control->parentWidget();
  return !qobject_cast<const QTabWidget*>(parent) && !qobject_cast<const QAbstractButton*>(parent);
}

// A page or pane that only holds controls, drawing nothing of its own: its
// controls are looked at, not where it runs past its own parent.
bool OnlyHolds(const QWidget* control) {
  return control->metaObject() == &QWidget::staticMetaObject ||
         qobject_cast<const QStackedWidget*>(control) || control->inherits("ContainerTQR");
}

// A plain frame drawn around or behind the control it encloses.
bool Borders(const QWidget* frame, const QWidget* control) {
  return frame->metaObject() == &QFrame::staticMetaObject &&
         frame->findChildren<QWidget*>().isEmpty() &&
         frame->geometry().contains(control->geometry());
}

// The controls of the window that cover one another or are cut by their
// parent's edge, where no scroll area holds them.
QStringList Crowded(WindowTQR* window) {
  QStringList problems;
  QHash<const QWidget*, QList<QWidget*>> byParent;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window || !control->isVisible() || !OwnControl(control)) continue;
    if (control->width() <= 0 || control->height() <= 0) continue;
    byParent[control->parentWidget()] << control;
    if (!OnlyHolds(control) && !Reachable(control))
      problems << Described(control) + " is cut by its parent's edge";
  }
  for (const QList<QWidget*>& siblings : std::as_const(byParent))
    for (qsizetype a = 0; a < siblings.size(); ++a)
      for (qsizetype b = a + 1; b < siblings.size(); ++b) {
        const QWidget* one = siblings[a];
        const QWidget* other = siblings[b];
        if (one->geometry().intersects(other->geometry()) && !Borders(one, other) &&
            !Borders(other, one))
          problems << Described(one) + " overlaps " + Described(other);
      }
  return problems;
}

// The window's scrolling pages that scroll sideways though the free area
// has the room to show them whole.
QStringList ScrollSideways(WindowTQR* window, const QRect& available) {
  QStringList problems;
  const int frame = window->FrameMarginsTQR().left() + window->FrameMarginsTQR().right();
  for (const ScrollingPage* page : window->findChildren<ScrollingPage*>()) {
    const QScrollBar* sideways = page->horizontalScrollBar();
    if (page->isVisible() && sideways->isVisible() &&
        window->width() + frame + sideways->maximum() <= available.width())
      problems << Described(page->Page()) + " scrolls sideways by " +
                      QString::number(sideways->maximum()) + " with room beside its window";
  }
  return problems;
}

class WindowsFitTheirTextTest : public AppTestBed {
 protected:
  void SetUp() override {
    AppTestBed::SetUp();
    savedSource = WindowPlacement::DisplaySource();
    auto frames = std::make_unique<SimulatedWindowFrames>();
    frames->frame = QMargins(1, 24, 1, 4);
    Platform::SetWindowFrames(std::move(frames));
  }
  void TearDown() override {
    QApplication::setFont(savedFont);
    WindowPlacement::DisplaySource() = savedSource;
    WindowPlacement::ScreenSource() = savedScreens;
    Platform::SetWindowFrames(std::make_unique<SimulatedWindowFrames>());
    FinishPermissionRequests();
    AppTestBed::TearDown();
  }
  // The window's frame where it leaves the free area.
  static QStringList FrameLeaves(WindowTQR* window, const QRect& available) {
    QRect frame = window->geometry().marginsAdded(window->FrameMarginsTQR());
    // Where a window nobody placed goes is the window manager's choice.
    if (!window->testAttribute(Qt::WA_Moved)) frame.moveTopLeft(available.topLeft());
    if (available.contains(frame)) return {};
    return {QStringLiteral("the frame %1,%2 %3x%4 leaves the free area %5,%6 %7x%8")
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())
                .arg(available.x())
                .arg(available.y())
                .arg(available.width())
                .arg(available.height())};
  }
  // Screens of that size with a panel of that height along the top.
  static QRect UseScreen(QSize screen, int panel) {
    WindowPlacement::DisplayArea area{
        0, 0, screen.width(), screen.height(), panel, screen.height() - panel};
    WindowPlacement::DisplaySource() = [area] { return QList<WindowPlacement::DisplayArea>{area}; };
    const QRect available = WindowPlacement::AvailableArea(area);
    // The screen the windows show on is that display.
    WindowPlacement::ScreenSource() = [screen, available] {
      return QList<WindowPlacement::ShownScreen>{{QRect(QPoint(), screen), available}};
    };
    return available;
  }
  // The problems of the window as it shows now.
  static QStringList Problems(WindowTQR* window, const QRect& available) {
    QStringList problems = FrameLeaves(window, available);
    QList<QWidget*> texts;
    for (QWidget* control : window->findChildren<QWidget*>()) {
      if (control->window() != window || !control->isVisible()) continue;
      const QString cut = Cut(control);
      if (!cut.isEmpty()) problems << cut;
      const bool input =
          qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control);
      if ((input || Windowing::ShowsText(control)) && !Reachable(control))
        problems << Described(control) + " cannot be reached";
      if (Windowing::ShowsText(control)) texts << control;
    }
    // A control grown over its neighbour hides its text.
    for (qsizetype a = 0; a < texts.size(); ++a)
      for (qsizetype b = a + 1; b < texts.size(); ++b)
        if (texts[a]->parentWidget() == texts[b]->parentWidget() &&
            texts[a]->geometry().intersects(texts[b]->geometry()))
          problems << Described(texts[a]) + " overlaps " + Described(texts[b]);
    return problems;
  }

  const QFont savedFont = QApplication::font();
  std::function<QList<WindowPlacement::DisplayArea>()> savedSource;
  std::function<QList<WindowPlacement::ShownScreen>()> savedScreens =
      WindowPlacement::ScreenSource();
};

TEST_F(WindowsFitTheirTextTest, EveryPageShowsItsWholeTextInsideTheScreenAtEachFontSize) {
  Startup::CachedDebugMode = true;  // the settings window with its Debug pane
  app->Opening();
  ProgramWindows::CloseAll();
  ASSERT_FALSE(CoreEngine::xConnectedDisplays.isEmpty());
  for (const QSize screen : {QSize(1024, 768), QSize(1280, 800)}) {
    // A panel along the top, as a tray host keeps.
    const QRect available = UseScreen(screen, 32);
    for (const int points : {0, 11, 14}) {
      QFont font = savedFont;
      if (points) font.setPointSize(points);
      QApplication::setFont(font);
      for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
        if (!listed.filled) continue;
        SCOPED_TRACE(testing::Message() << listed.name << " at " << font.pointSize() << " pt on "
                                        << screen.width() << "x" << screen.height());
        WindowTQR* window = listed.open();
        ASSERT_NE(window, nullptr);
        ProgramWindows::ForEachPage(window, [&](const QString& page) {
          const QStringList problems = Problems(window, available);
          EXPECT_TRUE(problems.isEmpty()) << page.toStdString() << ":\n"
                                          << problems.join('\n').toStdString();
        });
        ProgramWindows::CloseAll();
      }
    }
  }
}

// Down to 640 x 480 under a top panel, at the default font and at 14
// points, on every page: the window lies inside the free area, and no
// control covers another of its parent nor runs past its parent's edge
// unless a scroll area holds it; a panel made taller while the window is
// open fits it again, and once the panel is as it was, the window has its
// minimum again.
TEST_F(WindowsFitTheirTextTest, EveryPageKeepsItsControlsApartAndWholeOnSmallScreens) {
  Startup::CachedDebugMode = true;
  app->Opening();
  ProgramWindows::CloseAll();
  ASSERT_FALSE(CoreEngine::xConnectedDisplays.isEmpty());
  for (const QSize screen :
       {QSize(1280, 800), QSize(1024, 768), QSize(1024, 600), QSize(800, 600), QSize(640, 480)}) {
    const QRect available = UseScreen(screen, 32);
    for (const int points : {0, 14}) {
      QFont font = savedFont;
      if (points) font.setPointSize(points);
      QApplication::setFont(font);
      for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
        SCOPED_TRACE(testing::Message() << listed.name << " at " << font.pointSize() << " pt on "
                                        << screen.width() << "x" << screen.height());
        WindowTQR* window = listed.open();
        ASSERT_NE(window, nullptr);
        ProgramWindows::ForEachPage(window, [&](const QString& page) {
          // A message box keeps to the screen Qt shows it on, which here
          // is not the display given.
          const bool ownScreen = window->inherits("MsgBoxHost");
          const QStringList problems =
              (ownScreen ? QStringList()
                         : FrameLeaves(window, available) + ScrollSideways(window, available)) +
              Crowded(window);
          EXPECT_TRUE(problems.isEmpty()) << page.toStdString() << ":\n"
                                          << problems.join('\n').toStdString();
        });
        if (screen == QSize(1024, 768) && !points) {
          const QSize minimum = window->minimumSize();
          const QRect under = UseScreen(screen, 200);
          Windowing::KeepWindowsOnScreen();
          QApplication::processEvents();
          const QStringList problems = FrameLeaves(window, under) + Crowded(window);
          EXPECT_TRUE(problems.isEmpty()) << "under a 200 point panel:\n"
                                          << problems.join('\n').toStdString();
          // The panel back as it was gives the window its minimum back.
          UseScreen(screen, 32);
          Windowing::KeepWindowsOnScreen();
          QApplication::processEvents();
          EXPECT_EQ(window->minimumSize(), minimum) << "once the panel is back at 32 points";
        }
        ProgramWindows::CloseAll();
      }
    }
  }
}

// Whether a control of the window's own lies in a list, a toolbar or
// another part a compound control of Qt's shows as it chooses.
bool InsideACompound(const QWidget* control, const QWidget* window) {
  for (const QWidget* parent = control->parentWidget(); parent && parent != window;
       parent = parent->parentWidget())
    if ((qobject_cast<const QAbstractScrollArea*>(parent) &&
         !qobject_cast<const ScrollingPage*>(parent)) ||
        qobject_cast<const QToolBar*>(parent))
      return true;
  return false;
}

// The controls with a text, the inputs and the lists of the window that
// do not lie whole inside it.
QStringList OutsideTheWindow(const WindowTQR* window) {
  QStringList problems;
  for (const QWidget* control : window->findChildren<QWidget*>()) {
    if (control->window() != window || !control->isVisible() || InsideACompound(control, window))
      continue;
    const bool shown = Windowing::ShowsText(control) ||
                       qobject_cast<const QAbstractButton*>(control) ||
                       qobject_cast<const QLineEdit*>(control) ||
                       (qobject_cast<const QAbstractScrollArea*>(control) &&
                        !qobject_cast<const ScrollingPage*>(control));
    const QRect place(control->mapTo(window, QPoint()), control->size());
    if (shown && !window->rect().contains(place))
      problems << QStringLiteral("%1 at %2,%3 %4x%5 runs past the window's edge")
                      .arg(Described(control))
                      .arg(place.x())
                      .arg(place.y())
                      .arg(place.width())
                      .arg(place.height());
  }
  return problems;
}

// Made as small as it lets itself be on a large screen, every window shows
// each of its pages whole: none scrolls, neither up and down nor sideways,
// and no control runs past the window's edge.
TEST_F(WindowsFitTheirTextTest, AtItsSmallestSizeEveryPageShowsWholeWithoutScrolling) {
  Startup::CachedDebugMode = true;
  app->Opening();
  ProgramWindows::CloseAll();
  ASSERT_FALSE(CoreEngine::xConnectedDisplays.isEmpty());
  UseScreen(QSize(2560, 1600), 32);
  for (const int points : {0, 14}) {
    QFont font = savedFont;
    if (points) font.setPointSize(points);
    QApplication::setFont(font);
    for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
      SCOPED_TRACE(testing::Message() << listed.name << " at " << font.pointSize() << " pt");
      WindowTQR* window = listed.open();
      ASSERT_NE(window, nullptr);
      ProgramWindows::ForEachPage(window, [&](const QString& page) {
        window->resize(window->minimumSize());
        QApplication::processEvents();
        QStringList problems;
        for (const ScrollingPage* scrolling : window->findChildren<ScrollingPage*>())
          for (const QScrollBar* bar :
               {scrolling->verticalScrollBar(), scrolling->horizontalScrollBar()})
            if (scrolling->isVisible() && bar->isVisible())
              problems << QStringLiteral("%1 scrolls %2 by %3 in a window of %4x%5")
                              .arg(Described(scrolling->Page()),
                                   bar->orientation() == Qt::Vertical ? "up and down" : "sideways")
                              .arg(bar->maximum())
                              .arg(window->width())
                              .arg(window->height());
        problems << OutsideTheWindow(window);
        EXPECT_TRUE(problems.isEmpty()) << page.toStdString() << ":\n"
                                        << problems.join('\n').toStdString();
      });
      ProgramWindows::CloseAll();
    }
  }
}

// At the default font a window made as small as it lets itself be shows
// its page at the smallest size designed for it, under its menu bar and
// toolbar.
TEST_F(WindowsFitTheirTextTest, AtTheDefaultFontTheSmallestPagesAreAsDesigned) {
  app->Opening();
  ProgramWindows::CloseAll();
  UseScreen(QSize(2560, 1600), 32);
  const struct {
    const char* name;
    QSize page;
  } rows[] = {{"information", {680, 520}}, {"update available", {650, 650}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const ProgramWindows::Window& listed : ProgramWindows::All()) {
      if (QLatin1String(listed.name) != QLatin1String(row.name)) continue;
      WindowTQR* window = listed.open();
      ASSERT_NE(window, nullptr);
      window->resize(window->minimumSize());
      QApplication::processEvents();
      const QList<ScrollingPage*> pages = window->findChildren<ScrollingPage*>();
      ASSERT_EQ(pages.size(), 1);
      EXPECT_EQ(pages.first()->size(), row.page);
      ProgramWindows::CloseAll();
    }
  }
}

}  // namespace
