#include <sys/stat.h>
// The information window of the 4K monitor beside a laptop: its device rows
// and overview, its modes, the custom name it stores, following the display
// away and back, and its copied and exported report; and displays that
// report little or too much.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "base/Dictionary.h"
#include "foundation/CorePreferences.h"
#include "statusmenu/DisplayFavorites.h"
#include "statusmenu/MenuActionTestSupport.h"
#include "support/ApplicationFonts.h"
#include "support/RecordingListGraphics.h"
#include "ui/controls/CanvasTQR.h"
#include "ui/controls/SidebarListbox.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/controls/TextFieldUndo.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/ScrollingPage.h"
#include "ui/windowing/WindowPlacement.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndResolutionDetails.h"

namespace {

// A safe 60 Hz mode of a machine fixture.
QString ModeJson(int width, int height, int modeId) {
  return QStringLiteral(
             R"({"width": %1, "height": %2, "refreshRate": 60, "ioFlags": "0x7", "modeId": %3})")
      .arg(width)
      .arg(height)
      .arg(modeId);
}

constexpr DisplayID kMonitor = 2;

class wndDetailedInformationTest : public MenuActionTest {
 protected:
  void SetUp() override {
    MenuActionTest::SetUp();
    MachineFile("laptop-4k-monitor.json");
  }

  // The window as "Detailed Information…" opens it.
  wndDetailedInformation* Information(DisplayID id = kMonitor) {
    wndDetailedInformation::ShowForDisplay(CoreEngine::ResolveDisplay(Listed(id)));
    const QList<wndDetailedInformation*> open = OpenWindows<wndDetailedInformation>();
    EXPECT_FALSE(open.isEmpty());
    GlobalMethods::ClearDebugLog();
    return open.value(open.size() - 1);
  }
  static QStringList Column(const SidebarListbox* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->RowCount(); ++row) texts << list->CellTextAt(row, column);
    return texts;
  }
  static QString Value(wndDetailedInformation* window, const QString& caption) {
    const SidebarListbox* list = window->lstDeviceInfo();
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->CellTextAt(row, 0) == caption) return list->CellTextAt(row, 1);
    return QStringLiteral("<no row>");
  }
};

TEST_F(wndDetailedInformationTest, OpensOnTheDeviceTabWithSortedBoldRowsAndTheOverview) {
  wndDetailedInformation* window = Information();
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Device");
  EXPECT_EQ(window->panMain()->currentIndex(), 0);
  SidebarListbox* list = window->lstDeviceInfo();
  EXPECT_FALSE(window->lstDeviceInfoView()->isVisibleTo(window));
  ASSERT_GE(list->RowCount(), 53);
  const QStringList captions = Column(list, 0);
  QStringList sorted = captions;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(captions, sorted);
  EXPECT_FALSE(captions.contains("Display Bundle"));
  for (int row = 0; row < list->RowCount(); ++row) {
    EXPECT_TRUE(list->CellBoldAt(row, 0)) << row;
    EXPECT_FALSE(list->CellBoldAt(row, 1)) << row;
    EXPECT_FALSE(list->CellTextAt(row, 2).trimmed().isEmpty()) << row;
  }
  EXPECT_EQ(list->ColumnAlignment(0), ListBoxModel::AlignRight);
  EXPECT_EQ(Value(window, "Serial Number:"), "810299980");
  EXPECT_EQ(Value(window, "Horizontal Image Size:"), "597 millimeters");
  EXPECT_EQ(Value(window, "Connected:"), "Yes");
  EXPECT_EQ(Value(window, "Built-in display:"), "No");
  // Where it is plugged in, and what X11 cannot tell.
  EXPECT_EQ(Value(window, "Location:"), "DP-2");
  EXPECT_EQ(Value(window, "OpenGL acceleration:"), "Unknown");

  const std::pair<QLabel*, const char*> overview[] = {
      {window->lblDeviceTitle(), "DELL U2720Q"},
      {window->lblDeviceSubtitle(), "1920 × 1080"},
      {window->lblDeviceType(), "External display"},
      {window->lblDeviceSize(), "59.7 × 33.6 cm"},
      {window->lblDeviceManufactured(), "2021 · Week 14"},
      {window->lblDeviceSerial(), "810299980"},
      {window->lblDeviceOnline(), "✓  Connected"},
      {window->lblDeviceMain(), "✓  Main display"},
      {window->lblDeviceMirroring(), "×  Mirroring"},
  };
  for (const auto& [label, text] : overview) {
    EXPECT_EQ(label->text(), QString::fromUtf8(text));
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
  }
  EXPECT_TRUE(window->btnCurrentResolutionInfo()->isEnabled());
  EXPECT_EQ(window->btnCurrentResolutionInfo()->text(), "Current Resolution Info…");
  EXPECT_EQ(window->lblBigInfo()->text(), "Display name:");
  // A display with an identity hints its product name in the name field.
  EXPECT_EQ(window->txtName()->placeholderText(), "DELL U2720Q");

  // The full list takes the overview's place.
  window->btnDeviceDetails_Pressed();
  EXPECT_TRUE(window->lstDeviceInfoView()->isVisibleTo(window));
  EXPECT_FALSE(window->lblDeviceHardware()->isVisibleTo(window));
  EXPECT_FALSE(window->cvsSerialIcon()->isVisibleTo(window));
  EXPECT_TRUE(window->cvsDeviceIcon()->isVisibleTo(window));
  // Select All takes every device row; the modes list, one row at a time,
  // leaves the command to others.
  EXPECT_TRUE(window->lstDeviceInfoView()->HandleMenuItem("EditSelectAll"));
  EXPECT_EQ(list->SelectedRowCount(), list->RowCount());
  EXPECT_FALSE(window->lstResolutionsView()->HandleMenuItem("EditSelectAll"));
  list->SetSelectedRowIndex(-1);
  EXPECT_EQ(window->btnDeviceDetails()->text(), "Hide Details");
  for (const char* item : {"btnFavorite", "btnExport", "btnCopy"})
    ASSERT_TRUE(window->ToolbarItem(item)) << item;
  EXPECT_EQ(window->xToolbar()->xMacToolbar->Identifier(), "CF:WindowDetailedInformation:Actions");
  EXPECT_TRUE(window->ToolbarItem("btnFavorite")->Enabled());
}

TEST_F(wndDetailedInformationTest, TheModesTabListsEachModeOnceWithTheCurrentOneBoldAndSelected) {
  wndDetailedInformation* window = Information();
  window->show();
  window->panMain()->setCurrentIndex(1);
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Available Modes");
  // Shown, the list still knows each row's mode.
  EXPECT_EQ(wndDetailedInformation::ModeIdentity(window->InspectedMode()),
            wndDetailedInformation::ModeIdentity(window->myDisplay->CurrentMode()));
  EXPECT_TRUE(window->ToolbarItem("btnFavorite")->Enabled());
  SidebarListbox* list = window->lstResolutions();
  QSet<QString> identities;
  for (const CGDisplayModeRef& mode : Listed(kMonitor)->AvailableModes)
    identities.insert(wndDetailedInformation::ModeIdentity(mode));
  ASSERT_EQ(list->RowCount(), identities.size());
  EXPECT_EQ(window->lblModeCount()->text(), QString::number(identities.size()) + " available");
  int bold = 0;
  for (int row = 0; row < list->RowCount(); ++row)
    if (list->CellBoldAt(row, 0)) {
      ++bold;
      EXPECT_TRUE(list->RowSelectedAt(row));
      EXPECT_EQ(list->CellTextAt(row, 0), "1920 × 1080");
      EXPECT_EQ(list->CellTextAt(row, 1), "3840 × 2160");
      EXPECT_EQ(list->CellTextAt(row, 3), "16:9");
      EXPECT_EQ(list->CellTextAt(row, 4), "Yes");
      for (int column = 1; column < 5; ++column) EXPECT_TRUE(list->CellBoldAt(row, column));
    }
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(window->lblSelectedModeTitle()->text(), "1920 × 1080");
  EXPECT_TRUE(window->lblSelectedModeSummary()->text().startsWith("3840 × 2160 pixels · "));
  EXPECT_TRUE(window->btnModeDetails()->isEnabled());
  // Smallest area first.
  EXPECT_EQ(Column(list, 0).first(), "1280 × 720");

  // A double press opens the selected mode's window; "Show Details" and
  // "Current Resolution Info…" find the same one.
  list->Event_DoublePressed();
  ASSERT_EQ(OpenWindows<wndResolutionDetails>().size(), 1);
  window->btnModeDetails()->click();
  window->btnCurrentResolutionInfo()->click();
  const QList<wndResolutionDetails*> details = OpenWindows<wndResolutionDetails>();
  ASSERT_EQ(details.size(), 1);
  EXPECT_TRUE(details[0]->Matches(window->myDisplay, window->myDisplay->CurrentMode()));

  // An appearance change keeps the tab and the title.
  window->RefreshAppearance();
  EXPECT_EQ(window->panMain()->currentIndex(), 1);
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Available Modes");
}

// The overview's columns follow the window's width; everything else keeps
// its distance to the edges it is locked to.
TEST_F(wndDetailedInformationTest, TheOverviewColumnsFollowTheWindowsWidth) {
  wndDetailedInformation* window = Information();
  window->show();
  const auto left = [window](const QWidget* control) {
    return control->mapTo(window, QPoint()).x();
  };
  struct Row {
    int width, column, statusLeft, labelWidth, titleWidth, countLeft;
  };
  const Row rows[] = {
      {760, 316, 404, 292, 588, 516},
      {680, 276, 364, 252, 508, 436},
      {761, 316, 404, 292, 589, 517},  // 316.5 truncated
      {1000, 436, 524, 412, 828, 756},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    window->resize(row.width, window->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(window->width(), row.width);
    for (const QLabel* heading : {window->lblDeviceHardware(), window->lblDeviceStatus()})
      EXPECT_EQ(heading->width(), row.column);
    EXPECT_EQ(left(window->lblDeviceHardware()), 40);
    EXPECT_EQ(left(window->lblDeviceStatus()), row.statusLeft);
    for (const QLabel* label : {window->lblDeviceTypeCaption(), window->lblDeviceSize(),
                                window->lblDeviceSerialCaption(), window->lblDeviceSerial()}) {
      EXPECT_EQ(left(label), 64);
      EXPECT_EQ(label->width(), row.labelWidth);
    }
    for (const QLabel* status : {window->lblDeviceOnline(), window->lblDeviceMirroring()}) {
      EXPECT_EQ(left(status), row.statusLeft);
      EXPECT_EQ(status->width(), row.column);
    }
    EXPECT_EQ(left(window->lblDeviceTitle()), 132);
    EXPECT_EQ(window->lblDeviceTitle()->width(), row.titleWidth);
    EXPECT_EQ(window->lblDeviceSubtitle()->width(), row.titleWidth);
    EXPECT_EQ(left(window->lblModeCount()), row.countLeft);
    EXPECT_EQ(window->lblModeCount()->width(), 204);
  }

  // The smallest window: 80 narrower and 40 lower than the design.
  window->resize(680, window->minimumHeight());
  QCoreApplication::processEvents();
  const QPoint panel = window->panMain()->mapTo(window, QPoint());
  const auto place = [window, panel](const QWidget* control) {
    return QRect(control->mapTo(window, QPoint()) - panel + QPoint(20, 12), control->size());
  };
  EXPECT_EQ(window->panMain()->size(), QSize(640, 488));
  EXPECT_EQ(place(window->lstResolutionsView()), QRect(40, 110, 600, 242));
  EXPECT_EQ(place(window->lstDeviceInfoView()).size(), QSize(600, 250));
  EXPECT_EQ(window->txtName()->width(), 490);
  // Its height is its text's (fitted when the window first showed).
  EXPECT_EQ(place(window->lblSelectedModeTitle()).left(), 40);
  EXPECT_EQ(window->lblSelectedModeTitle()->width(), 600);
  EXPECT_EQ(place(window->btnModeDetails()).topLeft(), QPoint(516, 470));
  EXPECT_EQ(place(window->btnDeviceDetails()).topLeft(), QPoint(516, 470));
  EXPECT_EQ(place(window->btnCurrentResolutionInfo()).topLeft(), QPoint(40, 470));
  EXPECT_EQ(place(window->cvsDeviceIcon()), QRect(40, 80, 76, 70));
  EXPECT_EQ(place(window->cvsConnectionIcon()), QRect(40, 270, 16, 16));
  EXPECT_EQ(place(window->cvsSerialIcon()), QRect(40, 414, 16, 16));
}

// A canvas whose window's scale factor the test chooses.
class ScaledCanvas : public CanvasTQR {
 public:
  double factor = 1;

 protected:
  double WindowScaleFactor() const override { return factor; }
};

const QColor kBlank(1, 2, 3);

// The canvas over a blank backdrop, two pixels to the point.
QImage RenderDense(QWidget& canvas) {
  QImage image(canvas.size() * 2, QImage::Format_ARGB32);
  image.fill(kBlank);
  image.setDevicePixelRatio(2);
  canvas.render(&image, {}, {}, QWidget::DrawChildren);
  image.setDevicePixelRatio(1);
  return image;
}

bool AllBlank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != kBlank) return false;
  return true;
}

using PaintHandler = void (wndDetailedInformation::*)(CanvasTQR&, QPainter&);
struct OverviewSymbol {
  const char* name;
  PictureTQRRef wndDetailedInformation::*glyph;
  PaintHandler paint;
  QSize canvas;
  QPoint corner;
};
const OverviewSymbol kOverviewSymbols[] = {
    {"display",
     &wndDetailedInformation::mDisplayGlyph,
     &wndDetailedInformation::cvsDeviceIcon_Paint,
     {76, 70},
     {2, 0}},
    {"connection",
     &wndDetailedInformation::mConnectionGlyph,
     &wndDetailedInformation::cvsConnectionIcon_Paint,
     {16, 16},
     {0, 0}},
    {"size",
     &wndDetailedInformation::mSizeGlyph,
     &wndDetailedInformation::cvsSizeIcon_Paint,
     {16, 16},
     {0, 0}},
    {"manufactured",
     &wndDetailedInformation::mManufacturedGlyph,
     &wndDetailedInformation::cvsManufacturedIcon_Paint,
     {16, 16},
     {0, 0}},
    {"serial",
     &wndDetailedInformation::mSerialGlyph,
     &wndDetailedInformation::cvsSerialIcon_Paint,
     {16, 16},
     {0, 0}},
};

// At 14 points the details list's caption column is as wide as its widest
// caption: none loses its first letters to the column's left edge.
TEST_F(wndDetailedInformationTest, AtALargeFontEveryCaptionFitsItsColumn) {
  AtEachApplicationFont({14}, [&](const QFont&) {
    wndDetailedInformation* window = Information();
    window->show();
    window->btnDeviceDetails()->click();
    QCoreApplication::processEvents();
    SidebarListbox* list = window->lstDeviceInfo();
    ASSERT_GT(list->RowCount(), 10);
    QFont bold = window->lstDeviceInfoView()->viewport()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The list draws a caption 4 points in from each edge.
    for (int row = 0; row < list->RowCount(); ++row)
      EXPECT_LE(metrics.horizontalAdvance(list->CellTextAt(row, 0)) + 8, list->ColumnWidthActual(0))
          << list->CellTextAt(row, 0).toStdString();
    // Where a column is still too narrow, a caption keeps its start and is
    // elided at its end (7 points a character on the recording surface).
    for (const int row : {0, list->RowCount() - 1}) {
      const QString caption = list->CellTextAt(row, 0);
      RecordingListGraphics narrow(7.0 * caption.size(), 22);
      list->PaintCellText(narrow, row, 0, false);
      ASSERT_FALSE(narrow.Log().isEmpty());
      EXPECT_TRUE(narrow.Log().first().startsWith(QStringLiteral("text '%1' 4 ").arg(caption)))
          << narrow.Log().first().toStdString();
    }
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

// A larger font widens the window for the name's caption: what is locked to
// the right and lower edges keeps its distance to them, as at the design.
TEST_F(wndDetailedInformationTest, ALargerFontKeepsTheRightAndLowerEdgesInLine) {
  AtEachApplicationFont({0, 14}, [&](const QFont&) {
    wndDetailedInformation* window = Information();
    window->show();
    QCoreApplication::processEvents();
    QTabWidget* panel = window->panMain();
    const QRect frame(panel->mapTo(window, QPoint()), panel->size());
    const auto place = [window](const QWidget* control) {
      return QRect(control->mapTo(window, QPoint()), control->size());
    };
    for (const int tab : {0, 1}) {
      panel->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      const QList<const QWidget*> right =
          tab == 0 ? QList<const QWidget*>{window->txtName(), window->sepMain(),
                                           window->lstDeviceInfoView(), window->btnDeviceDetails()}
                   : QList<const QWidget*>{window->lstResolutionsView(), window->btnModeDetails()};
      for (const QWidget* control : right)
        EXPECT_EQ(frame.right() - place(control).right(), 20)
            << control->objectName().toStdString();
      const QWidget* button = tab == 0 ? window->btnDeviceDetails() : window->btnModeDetails();
      EXPECT_EQ(frame.bottom() - place(button).bottom(), 10);
    }
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
}

// At 14 points the window is taller than the free area a panel leaves on a
// small screen, and its minimum taller still: it opens, every time at the same
// size, as tall as the area with its frame, its lists shorter, its buttons
// below them, where its content scrolls to them.
TEST_F(wndDetailedInformationTest, OnASmallScreenItIsAsTallAsTheFreeAreaAndItsButtonsShow) {
  const auto savedSource = WindowPlacement::DisplaySource();
  const WindowPlacement::DisplayArea screen{0, 0, 1024, 600, 32, 568};
  WindowPlacement::DisplaySource() = [screen] {
    return QList<WindowPlacement::DisplayArea>{screen};
  };
  AtEachApplicationFont({14}, [&](const QFont&) {
    QList<QSize> sizes;
    for (int opening = 0; opening < 2; ++opening) {
      wndDetailedInformation* window = Information();
      QCoreApplication::processEvents();
      const QRect outer = window->geometry().marginsAdded(window->FrameMarginsTQR());
      EXPECT_TRUE(WindowPlacement::AvailableArea(screen).contains(outer))
          << outer.y() << " to " << outer.bottom();
      EXPECT_EQ(outer.height(), 568);
      sizes << window->size();
      for (const int tab : {0, 1}) {
        window->panMain()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QWidget* list = tab == 0 ? static_cast<QWidget*>(window->lstDeviceInfoView())
                                       : static_cast<QWidget*>(window->lstResolutionsView());
        QWidget* button = tab == 0 ? window->btnDeviceDetails() : window->btnModeDetails();
        // The content scrolls to a button below the area's edge.
        auto* scrolling = window->findChild<ScrollingPage*>();
        ASSERT_NE(scrolling, nullptr);
        scrolling->ensureWidgetVisible(button, 0, 0);
        QCoreApplication::processEvents();
        const QRect shown(button->mapTo(window, QPoint()), button->size());
        EXPECT_TRUE(window->rect().contains(shown)) << "tab " << tab << " button at " << shown.y();
        EXPECT_GT(list->height(), 100) << "tab " << tab;
        EXPECT_LT(QRect(list->mapTo(window, QPoint()), list->size()).bottom(), shown.top());
      }
      window->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(sizes.value(0), sizes.value(1));
  });
  WindowPlacement::DisplaySource() = savedSource;
}

// Each symbol shows at its point size whatever the screen: from the 2x
// picture, pixel for pixel, on a window of scale 2; from the 1x one on a
// fractional scale; nothing for a null picture, and never a background.
TEST_F(wndDetailedInformationTest, EachSymbolIsDrawnAtItsPointSizeFromThePictureOfItsScale) {
  // 12 x 10 points: red at 1x; blue at 2x with a green first pixel column.
  auto pic = std::make_shared<QImage>(12, 10, QImage::Format_ARGB32);
  pic->fill(Qt::red);
  auto pic2x = std::make_shared<QImage>(24, 20, QImage::Format_ARGB32);
  pic2x->fill(Qt::blue);
  for (int y = 0; y < 20; ++y) pic2x->setPixelColor(0, y, Qt::green);
  const PictureTQRRef picture = std::make_shared<PictureTQR>(pic, pic2x);
  struct Scale {
    double factor;
    QColor first, second;  // the first two pixel columns of the symbol
  };
  const Scale scales[] = {
      {1, Qt::red, Qt::red},
      {1.5, Qt::red, Qt::red},
      {2, Qt::green, Qt::blue},
  };
  wndDetailedInformation window;
  for (const OverviewSymbol& symbol : kOverviewSymbols) {
    SCOPED_TRACE(symbol.name);
    ScaledCanvas canvas;
    canvas.resize(symbol.canvas);
    canvas.onPaint = [&](QPainter& g) { (window.*symbol.paint)(canvas, g); };
    window.*symbol.glyph = picture;
    const int left = symbol.corner.x() * 2, top = symbol.corner.y() * 2;
    for (const Scale& scale : scales) {
      SCOPED_TRACE(scale.factor);
      canvas.factor = scale.factor;
      const QImage image = RenderDense(canvas);
      EXPECT_EQ(image.pixelColor(left, top), scale.first);
      EXPECT_EQ(image.pixelColor(left + 1, top), scale.second);
      EXPECT_EQ(image.pixelColor(left + 23, top + 19), scale.second);
      EXPECT_EQ(image.pixelColor(left + 24, top), kBlank);
      EXPECT_EQ(image.pixelColor(left, top + 20), kBlank);
      if (left > 0) {
        EXPECT_EQ(image.pixelColor(left - 1, top), kBlank);
      }
    }
    window.*symbol.glyph = nullptr;
    EXPECT_TRUE(AllBlank(RenderDense(canvas)));
  }
}

// The window's own canvases show the symbols of its last toolbar set-up, in
// the label colour of that moment; a symbol the system lacks leaves its
// canvas empty. Each symbol has its own shape here, so a canvas showing
// another's symbol shows.
TEST_F(wndDetailedInformationTest, TheOverviewSymbolsFollowTheLastToolbarSetUp) {
  struct Shown {
    CanvasTQR* (wndDetailedInformation::*canvas)() const;
    const char* symbol;
    QSizeF natural;
    QRect drawn;  // in the canvas, in points
  };
  const Shown rows[] = {
      {&wndDetailedInformation::cvsDeviceIcon, "display", {16, 14}, {2, 0, 72, 63}},
      {&wndDetailedInformation::cvsConnectionIcon, "cable.connector", {8, 16}, {0, 0, 8, 16}},
      {&wndDetailedInformation::cvsSizeIcon, "ruler", {16, 6}, {0, 0, 16, 6}},
      {&wndDetailedInformation::cvsManufacturedIcon, "calendar", {16, 12}, {0, 0, 16, 12}},
      {&wndDetailedInformation::cvsSerialIcon, "number", {12, 16}, {0, 0, 12, 16}},
  };
  for (const Shown& row : rows) menuServices->AddSymbol(row.symbol, row.natural);
  wndDetailedInformation* window = Information();

  // Not shown, the window counts as scale 1.
  const auto check = [window](const Shown& row, const QColor& colour) {
    SCOPED_TRACE(row.symbol);
    CanvasTQR* canvas = (window->*row.canvas)();
    EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus);
    QImage image(canvas->size(), QImage::Format_ARGB32);
    image.fill(kBlank);
    canvas->render(&image, {}, {}, QWidget::DrawChildren);
    const QRect& drawn = row.drawn;
    EXPECT_EQ(image.pixelColor(drawn.topLeft()), colour);
    EXPECT_EQ(image.pixelColor(drawn.bottomRight()), colour);
    const QPoint outside[] = {drawn.topRight() + QPoint(1, 0), drawn.bottomLeft() + QPoint(0, 1),
                              drawn.topLeft() - QPoint(1, 0)};
    for (const QPoint& point : outside) {
      if (image.rect().contains(point)) {
        EXPECT_EQ(image.pixelColor(point), kBlank) << point.x() << "," << point.y();
      }
    }
  };
  for (const Shown& row : rows) check(row, menuServices->LabelColour());

  menuServices->SetLabelColour(QColor(200, 30, 40));
  window->RefreshAppearance();
  for (const Shown& row : rows) check(row, QColor(200, 30, 40));

  // A shown window draws the new symbols on its next pass, not during the set-up.
  window->show();
  QCoreApplication::processEvents();
  struct PaintWatch : QObject {
    QSet<QObject*> painted;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) painted.insert(watched);
      return false;
    }
  } watch;
  for (const Shown& row : rows) (window->*row.canvas)()->installEventFilter(&watch);
  window->RefreshAppearance();
  EXPECT_TRUE(watch.painted.isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(watch.painted.size(), 5);

  MenuSymbols::ResetState();
  menuServices->RemoveSymbol("ruler");
  window->RefreshAppearance();
  EXPECT_FALSE(window->mSizeGlyph);
  check(rows[4], QColor(200, 30, 40));
  EXPECT_TRUE(AllBlank(RenderDense(*window->cvsSizeIcon())));
  EXPECT_EQ(window->lblDeviceSize()->text(), "59.7 × 33.6 cm");
}

// Modes that tie on one key or another, and one offered at no fixed rate.
constexpr char kSortingDisplay[] = R"({"machine": "sorting", "displays": [
  {"id": 1, "main": true, "vendor": 4268, "model": 16621, "serial": 9, "origin": [0, 0],
   "screenName": "Sorter", "currentMode": 0, "modes": [
    {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x7", "modeId": 1},
    {"width": 1080, "height": 1920, "refreshRate": 60, "ioFlags": "0x7", "modeId": 2},
    {"width": 1440, "height": 900, "pixelWidth": 2880, "pixelHeight": 1800, "refreshRate": 60,
     "ioFlags": "0x7", "modeId": 3},
    {"width": 1920, "height": 1200, "refreshRate": 60, "ioFlags": "0x7", "modeId": 4},
    {"width": 2560, "height": 1080, "refreshRate": 60, "ioFlags": "0x7", "modeId": 5},
    {"width": 1280, "height": 800, "refreshRate": 0, "ioFlags": "0x7", "modeId": 6}]}]})";

TEST_F(wndDetailedInformationTest, AHeadingSortsTheModesByWhatItsColumnMeans) {
  Machine(kSortingDisplay);
  BuildDisplayList();
  wndDetailedInformation* window = Information(1);
  SidebarListbox* list = window->lstResolutions();
  ASSERT_EQ(list->RowCount(), 6);
  struct Row {
    int column;
    QStringList order;
  };
  const Row rows[] = {
      // Areas in points; a tie goes to the narrower.
      {0, {"1280 × 800", "1440 × 900", "1080 × 1920", "1920 × 1080", "1920 × 1200", "2560 × 1080"}},
      // Areas in pixels: the scaled mode last.
      {1, {"1280 × 800", "1080 × 1920", "1920 × 1080", "1920 × 1200", "2560 × 1080", "1440 × 900"}},
      // "Automatic" first.
      {2, {"1280 × 800", "1080 × 1920", "1440 × 900", "1920 × 1080", "1920 × 1200", "2560 × 1080"}},
      // The ratio's value, not its text: 16:10 before 16:9 before 2.37:1.
      {3, {"1080 × 1920", "1280 × 800", "1440 × 900", "1920 × 1200", "1920 × 1080", "2560 × 1080"}},
      {4, {"1080 × 1920", "1280 × 800", "1920 × 1080", "1920 × 1200", "2560 × 1080", "1440 × 900"}},
  };
  // Read again, the display's modes are listed in the order shown.
  const auto listedAfresh = [this, window] {
    Machine(kSortingDisplay);
    BuildDisplayList();
    return Column(window->lstResolutions(), 0);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.column);
    list->PressHeaderBase(row.column);
    EXPECT_EQ(Column(list, 0), row.order);
    EXPECT_EQ(listedAfresh(), row.order);
  }
  // Pressed again: the whole order turns round, ties included.
  list->PressHeaderBase(0);
  list->PressHeaderBase(0);
  QStringList reversed = rows[0].order;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(Column(list, 0), reversed);
  EXPECT_EQ(listedAfresh(), reversed);
  // The current mode's row stays bold where it moved.
  const int current = int(Column(list, 0).indexOf("1920 × 1080"));
  EXPECT_TRUE(list->CellBoldAt(current, 0));
}

// A television's modes of one size: progressive and interlaced at one rate,
// 59.94, and two rates alike to two decimals. Every row reads differently.
TEST_F(wndDetailedInformationTest, ModesOfOneSizeAtRatesThatReadAlikeAreToldApart) {
  Machine(R"({"machine": "television", "displays": [
    {"id": 1, "main": true, "vendor": 4268, "model": 16621, "serial": 9, "origin": [0, 0],
     "screenName": "Television", "currentMode": 0, "modes": [
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x7", "modeId": 1},
      {"width": 1920, "height": 1080, "refreshRate": 60, "ioFlags": "0x47", "modeId": 2},
      {"width": 1920, "height": 1080, "refreshRate": 59.94, "ioFlags": "0x7", "modeId": 3},
      {"width": 1920, "height": 1080, "refreshRate": 59.9962, "ioFlags": "0x7", "modeId": 4},
      {"width": 1280, "height": 720, "refreshRate": 60, "ioFlags": "0x7", "modeId": 5}]}]})");
  BuildDisplayList();
  wndDetailedInformation* window = Information(1);
  SidebarListbox* list = window->lstResolutions();
  QStringList rates = Column(list, 2);
  rates.sort();
  EXPECT_EQ(rates,
            (QStringList{"59.94 Hz", "59.996 Hz", "60 Hz", "60 Hz, interlaced", "60.000 Hz"}));
  QSet<QString> rows;
  for (int row = 0; row < list->RowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < list->ColumnCount(); ++column)
      cells << list->CellTextAt(row, column);
    rows.insert(cells.join(u'|'));
  }
  EXPECT_EQ(rows.size(), list->RowCount());
}

// The modes page reads as it would with its rows made at opening; the rows
// come when the tab first shows, with the mode its labels named selected:
// the current one, else the list's first in the order the user last chose,
// else one chosen earlier that survived a rescan.
TEST_F(wndDetailedInformationTest, TheModesAreListedWhenTheirTabFirstOpens) {
  // The sorting display with its current mode gone, and without 2560 x 1080.
  QString withoutCurrent = QString::fromLatin1(kSortingDisplay);
  withoutCurrent.replace(R"("currentMode": 0)", R"("currentMode": null)");
  QString fewer = withoutCurrent;
  fewer.replace(
      R"(    {"width": 2560, "height": 1080, "refreshRate": 60, "ioFlags": "0x7", "modeId": 5},
)",
      "");
  ASSERT_NE(fewer, withoutCurrent);
  const struct Case {
    const char* name;
    QString machine;  // empty: the 4K monitor
    DisplayID id;
    // Done on the modes tab before it is left and the display read again
    // as newMachine (empty: unchanged) while the Device tab shows.
    std::function<void(SidebarListbox*)> chooseFirst;
    QString newMachine;
    const char* selected;
    int rows;
  } cases[] = {
      {"the current mode", {}, kMonitor, nullptr, {}, "1920 × 1080", -1},
      {"no current mode", withoutCurrent, 1, nullptr, {}, "1280 × 800", 6},
      {"a choice kept over a rescan", QString::fromLatin1(kSortingDisplay), 1,
       [](SidebarListbox* list) {
         list->SetSelectedRowIndex(int(Column(list, 0).indexOf("1440 × 900")));
       },
       QString::fromLatin1(kSortingDisplay), "1440 × 900", 6},
      // By rate, highest first, then the widest and highest.
      {"a choice gone in a rescan", QString::fromLatin1(kSortingDisplay), 1,
       [](SidebarListbox* list) {
         list->PressHeaderBase(2);
         list->PressHeaderBase(2);
         list->SetSelectedRowIndex(int(Column(list, 0).indexOf("2560 × 1080")));
       },
       fewer, "1920 × 1200", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseAllWindows();
    if (!c.machine.isEmpty()) {
      Machine(c.machine.toUtf8().constData());
      BuildDisplayList();
    }
    wndDetailedInformation* window = Information(c.id);
    window->show();
    SidebarListboxView* view = window->panMain()->widget(1)->findChild<SidebarListboxView*>();
    ASSERT_TRUE(view);
    if (c.chooseFirst) {
      window->panMain()->setCurrentIndex(1);
      c.chooseFirst(window->lstResolutions());
      window->panMain()->setCurrentIndex(0);
      Machine(c.newMachine.toUtf8().constData());
      BuildDisplayList();
      ASSERT_EQ(window->myDisplay->AvailableModes.size(), c.rows);
    } else {
      EXPECT_EQ(view->Model().RowCount(), 0);
    }
    const int rows = c.rows >= 0 ? c.rows : int(window->myDisplay->AvailableModes.size());
    EXPECT_EQ(window->lblModeCount()->text(), QString::number(rows) + " available");
    EXPECT_EQ(window->lblSelectedModeTitle()->text(), QString::fromUtf8(c.selected));
    EXPECT_TRUE(window->btnModeDetails()->isEnabled());
    const QString summary = window->lblSelectedModeSummary()->text();
    EXPECT_FALSE(summary.isEmpty());

    window->panMain()->setCurrentIndex(1);
    ASSERT_EQ(view->Model().RowCount(), rows);
    SidebarListbox* list = window->lstResolutions();
    ASSERT_EQ(list->SelectedRowCount(), 1);
    EXPECT_EQ(list->CellTextAt(list->SelectedRowIndex(), 0), QString::fromUtf8(c.selected));
    EXPECT_EQ(window->lblSelectedModeTitle()->text(), QString::fromUtf8(c.selected));
    EXPECT_EQ(window->lblSelectedModeSummary()->text(), summary);
    EXPECT_EQ(window->lblModeCount()->text(), QString::number(rows) + " available");
  }

  // Shown the first time, the list is scrolled as one whose rows were made
  // before its window showed.
  const auto scrolledTo = [this](bool madeFirst) {
    CloseAllWindows();
    wndDetailedInformation* window = Information();
    if (madeFirst) window->lstResolutions();
    window->show();
    window->panMain()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    return window->lstResolutions()->ScrollPosition();
  };
  // Twelve modes, the current one the largest: the list's last row.
  QStringList modes;
  for (int i = 0; i < 12; ++i) modes << ModeJson(640 + i * 100, 480 + i * 50, i + 1);
  Machine(QStringLiteral(R"({"machine": "tall", "displays": [
    {"id": 2, "main": true, "vendor": 4268, "model": 16620, "serial": 7, "origin": [0, 0],
     "screenName": "Tall", "currentMode": 11, "modes": [%1]}]})")
              .arg(modes.join(','))
              .toUtf8()
              .constData());
  BuildDisplayList();
  const int madeFirst = scrolledTo(true);
  ASSERT_GT(madeFirst, 0);
  EXPECT_EQ(scrolledTo(false), madeFirst);
}

// Both windows build their toolbar from the view stored for the information
// window; the window base finds it for the View menu's commands.
TEST_F(wndDetailedInformationTest, TheToolbarsTakeTheStoredViewAndAnswerTheViewMenu) {
  auto stored = std::make_shared<Dictionary>();
  stored->SetValue("ToolbarViewMode", 3);
  stored->SetValue("ToolbarViewSize", 2);
  CorePreferences::SetPrefsDictionaryValue("WindowDetailedInformation", stored);
  wndDetailedInformation* information = Information();
  information->btnCurrentResolutionInfo()->click();
  const QList<wndResolutionDetails*> details = OpenWindows<wndResolutionDetails>();
  ASSERT_EQ(details.size(), 1);
  // The information window's content keeps its design size under the toolbar.
  const QToolBar* bar = information->xToolbar()->xMacToolbar->Widget();
  ASSERT_TRUE(bar);
  EXPECT_EQ(information->height() - bar->sizeHint().height(), 560);
  const std::pair<WindowTQR*, const char*> windows[] = {
      {information, "CF:WindowDetailedInformation:Actions"},
      {details[0], "CF:WindowDetailedInformation:ResolutionActions"},
  };
  for (const auto& [window, identifier] : windows) {
    SCOPED_TRACE(identifier);
    CrossToolbarTQR* toolbar = window->GetToolbarTQR();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(toolbar->xMacToolbar);
    EXPECT_EQ(toolbar->xMacToolbar->Identifier(), identifier);
    QStringList items;
    for (const NSToolbarItemRef& item : toolbar->xMacToolbar->xItems)
      items << item->ItemIdentifier() + '=' + item->Label();
    EXPECT_EQ(items, (QStringList{"btnFavorite=Add Favorite", "NSToolbarFlexibleSpaceItem=",
                                  "btnExport=Export", "btnCopy=Copy"}));
    EXPECT_EQ(toolbar->ViewMode(), 3);
    EXPECT_EQ(toolbar->ViewSize(), 2);
    EXPECT_TRUE(window->HandleMenuItem("ToolbarViewIcons"));
    EXPECT_EQ(toolbar->ViewMode(), 2);
    EXPECT_TRUE(window->HandleMenuItem("ToolbarViewSmall"));
    EXPECT_EQ(toolbar->ViewSize(), 1);
    EXPECT_TRUE(window->HandleMenuItem("ViewHideShowToolbar"));
    EXPECT_FALSE(toolbar->Visible());
    // A press on Copy comes back to the window.
    QGuiApplication::clipboard()->setText("before");
    toolbar->GetToolbarItemMac("btnCopy")->Action();
    EXPECT_NE(QGuiApplication::clipboard()->text(), "before");
  }
}

TEST_F(wndDetailedInformationTest, FollowsItsDisplayAwayAndBackInOneWindow) {
  wndDetailedInformation* window = Information();
  window->panMain()->setCurrentIndex(1);
  sim->Unplug(kMonitor);
  BuildDisplayList();
  EXPECT_TRUE(window->IsDisplayDisconnected());
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Available Modes (Disconnected)");
  EXPECT_EQ(window->lstResolutions()->RowCount(), 0);
  EXPECT_EQ(window->lblModeCount()->text(), "0 available");
  EXPECT_FALSE(window->txtName()->isEnabled());
  EXPECT_EQ(window->lblDeviceSubtitle()->text(), "Display disconnected");
  EXPECT_EQ(window->lblDeviceOnline()->text(), "×  Connected");
  EXPECT_EQ(Value(window, "Connected:"), "No");
  EXPECT_FALSE(window->ToolbarItem("btnFavorite")->Enabled());
  EXPECT_EQ(window->InformationReport().split('\n'),
            (QStringList{"Lumetra 6.0 Display Report", "DELL U2720Q",
                         "Status: Display disconnected", "", "Available modes",
                         "No modes are available while this display is disconnected."}));

  sim->Plug(kMonitor);
  BuildDisplayList();
  EXPECT_FALSE(window->IsDisplayDisconnected());
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Available Modes");
  EXPECT_GT(window->lstResolutions()->RowCount(), 0);
  EXPECT_EQ(window->myDisplay->UniqueUD, Listed(kMonitor)->UniqueUD);
  // The menu's next choice finds this window under the new number.
  EXPECT_EQ(Information(), window);
  EXPECT_EQ(OpenWindows<wndDetailedInformation>().size(), 1);
}

TEST_F(wndDetailedInformationTest, ADisplayGoneWhileTheWindowFillsShowsWhatWasRead) {
  const CGDisplayRef display = CoreEngine::ResolveDisplay(Listed(kMonitor));
  sim->Unplug(kMonitor);
  wndDetailedInformation::ShowForDisplay(display);
  const QList<wndDetailedInformation*> open = OpenWindows<wndDetailedInformation>();
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0]->windowTitle(), "DELL U2720Q: Device");
  EXPECT_GE(open[0]->lstDeviceInfo()->RowCount(), 53);
  BuildDisplayList();
  EXPECT_EQ(open[0]->windowTitle(), "DELL U2720Q: Device (Disconnected)");
}

TEST_F(wndDetailedInformationTest, ACustomNameIsStoredOnReturnAndShownAsTyped) {
  wndDetailedInformation* window = Information();
  window->show();
  QApplication::setActiveWindow(window);
  window->txtName()->setFocus();
  window->txtName()->setText("  <b>Desk</b> ");
  QTest::keyClick(window->txtName(), Qt::Key_Return);
  const QString id = window->myDisplay->GetUniqueID();
  const DictionaryRef names = CorePreferences::GetPrefsDictionaryValue("CustomDisplayNames");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->Value(id).toString(), "<b>Desk</b>");
  EXPECT_EQ(window->txtName()->text(), "<b>Desk</b>");
  EXPECT_EQ(window->windowTitle(), "<b>Desk</b>: Device");

  // An emptied name removes the entry only.
  window->txtName()->setFocus();
  window->txtName()->setText("");
  QTest::keyClick(window->txtName(), Qt::Key_Return);
  EXPECT_FALSE(CorePreferences::GetPrefsDictionaryValue("CustomDisplayNames")->HasKey(id));
  EXPECT_EQ(window->windowTitle(), "DELL U2720Q: Device");
}

TEST_F(wndDetailedInformationTest, ANameBeingTypedSurvivesARescan) {
  wndDetailedInformation* window = Information();
  window->txtName()->setText("Left");
  BuildDisplayList();
  EXPECT_EQ(window->txtName()->text(), "Left");
  EXPECT_FALSE(CorePreferences::GetPrefsDictionaryValue("CustomDisplayNames"));
  // Going away commits it.
  sim->Unplug(kMonitor);
  BuildDisplayList();
  EXPECT_EQ(CorePreferences::GetPrefsDictionaryValue("CustomDisplayNames")
                ->Value(window->myDisplay->GetUniqueID())
                .toString(),
            "Left");
  EXPECT_EQ(window->windowTitle(), "Left: Device (Disconnected)");
}

TEST_F(wndDetailedInformationTest, TheFavoriteItemActsOnTheInspectedMode) {
  wndDetailedInformation* window = Information();
  const CGDisplayModeRef current = window->myDisplay->CurrentMode();
  ASSERT_TRUE(window->InspectedMode());
  window->xToolbar_Action("btnFavorite");
  EXPECT_TRUE(DisplayFavorites::IsFavorite(window->myDisplay, current));
  EXPECT_EQ(window->ToolbarItem("btnFavorite")->Label(), "Remove Favorite");
  // Made a favourite: its details window opens to be named.
  EXPECT_EQ(OpenWindows<wndResolutionDetails>().size(), 1);
  window->xToolbar_Action("btnFavorite");
  EXPECT_FALSE(DisplayFavorites::IsFavorite(window->myDisplay, current));
  EXPECT_EQ(window->ToolbarItem("btnFavorite")->Label(), "Add Favorite");

  // On the modes tab, the selected mode; none selected, nothing to act on.
  window->panMain()->setCurrentIndex(1);
  window->lstResolutions()->SetSelectedRowIndex(-1);
  EXPECT_FALSE(window->InspectedMode());
  EXPECT_FALSE(window->ToolbarItem("btnFavorite")->Enabled());
}

TEST_F(wndDetailedInformationTest, CopiesTheSelectedRowsOrTheWholeReport) {
  wndDetailedInformation* window = Information();
  window->xToolbar_Action("btnCopy");
  QStringList lines = QGuiApplication::clipboard()->text().split('\n');
  EXPECT_EQ(lines[0], "Lumetra 6.0 Display Report");
  EXPECT_EQ(lines.mid(1, 3), (QStringList{"DELL U2720Q", "", "Current resolution"}));
  EXPECT_TRUE(lines[4].endsWith(" · 60 Hz")) << lines[4].toStdString();
  EXPECT_TRUE(lines.contains("Device information"));
  EXPECT_TRUE(lines.contains("Serial Number:\t810299980\tThe serial number of the display."));

  // Two rows selected in the full list: just those rows.
  window->btnDeviceDetails_Pressed();
  SidebarListbox* list = window->lstDeviceInfo();
  list->SetRowSelectedAt(1, true);
  list->SetRowSelectedAt(3, true);
  window->xToolbar_Action("btnCopy");
  const auto line = [list](int row) {
    return list->CellTextAt(row, 0) + '\t' + list->CellTextAt(row, 1) + '\t' +
           list->CellTextAt(row, 2);
  };
  EXPECT_EQ(QGuiApplication::clipboard()->text(), line(1) + '\n' + line(3));

  // The modes tab: a block for every mode of the display.
  window->panMain()->setCurrentIndex(1);
  window->xToolbar_Action("btnCopy");
  lines = QGuiApplication::clipboard()->text().split('\n');
  EXPECT_EQ(lines.count("Available modes"), 1);
  EXPECT_EQ(lines.filter(QRegularExpression("^Desktop size:\t")).size(),
            Listed(kMonitor)->AvailableModes.size() + 1);
}

TEST_F(wndDetailedInformationTest, ExportReplacesTheFileWholeOrSaysItCouldNot) {
  wndDetailedInformation* window = Information();
  const QString path = QDir(temporaryFolder.path()).filePath("report.txt");
  panels->saveAnswer = path;
  window->xToolbar_Action("btnExport");
  ASSERT_TRUE(panels->lastSave);
  EXPECT_EQ(panels->lastSave->title, "Export Display Information");
  EXPECT_EQ(panels->lastSave->nameFieldValue, "Lumetra Report.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), window->InformationReport().toUtf8());
  file.close();

  // A target that cannot be replaced keeps what it held.
  QDir(temporaryFolder.path()).mkpath("taken.txt/inside");
  panels->saveAnswer = QDir(temporaryFolder.path()).filePath("taken.txt");
  window->ExportInformation();
  EXPECT_TRUE(QDir(temporaryFolder.path()).exists("taken.txt/inside"));
  panels->saveAnswer = QDir(temporaryFolder.path()).filePath("missing/report.txt");
  window->ExportInformation();
  // Each failure: the save's reason, then the product's line.
  ASSERT_EQ(Log().size(), 4);
  EXPECT_TRUE(Log()[2].startsWith("The file could not be saved.\n" +
                                  QDir(temporaryFolder.path()).filePath("missing/report.txt")))
      << Log()[2].toStdString();
  EXPECT_TRUE(Log()[3].startsWith("Lumetra: display report export failed: "));
  EXPECT_EQ(Messages().size(), 2);
  EXPECT_EQ(Messages().last(),
            "The display report could not be saved. Please choose another folder and try again.");
}

TEST_F(wndDetailedInformationTest, ExportKeepsTheUsersFileItsPermissionsAndItsLink) {
  wndDetailedInformation* window = Information();
  const QDir folder(temporaryFolder.path());
  folder.mkpath("elsewhere");
  const QByteArray report = window->InformationReport().toUtf8();
  const auto mode = [](const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  const auto read = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
  };
  // A private file stays private, a shared one shared.
  for (const mode_t kept : {mode_t(0600), mode_t(0664)}) {
    const QString path = folder.filePath(QString("kept-%1.txt").arg(kept, 0, 8));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older report");
    old.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), kept), 0);
    panels->saveAnswer = path;
    window->ExportInformation();
    EXPECT_EQ(read(path), report);
    EXPECT_EQ(mode(path), kept);
  }
  // A link the user chose leads to its file, through a chain of links; the
  // links stay, and nothing is left in either folder.
  const QString target = folder.filePath("elsewhere/report.txt");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older report");
  old.close();
  ASSERT_TRUE(QFile::link(target, folder.filePath("elsewhere/second-link.txt")));
  ASSERT_TRUE(QFile::link("elsewhere/second-link.txt", folder.filePath("link.txt")));
  panels->saveAnswer = folder.filePath("link.txt");
  window->ExportInformation();
  EXPECT_EQ(read(target), report);
  EXPECT_EQ(QFileInfo(folder.filePath("link.txt")).symLinkTarget(),
            folder.filePath("elsewhere/second-link.txt"));
  EXPECT_TRUE(QFileInfo(folder.filePath("elsewhere/second-link.txt")).isSymLink());
  EXPECT_EQ(QDir(folder.filePath("elsewhere"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"report.txt", "second-link.txt"}));
  // A link to nothing yet makes the file it names.
  ASSERT_TRUE(QFile::link(folder.filePath("elsewhere/new.txt"), folder.filePath("dangling.txt")));
  panels->saveAnswer = folder.filePath("dangling.txt");
  window->ExportInformation();
  EXPECT_EQ(read(folder.filePath("elsewhere/new.txt")), report);
  EXPECT_TRUE(QFileInfo(folder.filePath("dangling.txt")).isSymLink());
  EXPECT_TRUE(Messages().isEmpty());
}

// A display with no modes, no identity, a name of control characters, and
// one with 400 modes.
constexpr char kOddDisplays[] = R"({"machine": "odd", "displays": [
  {"id": 1, "main": true, "vendor": 0, "model": 0, "serial": 0, "origin": [0, 0],
   "screenName": "", "currentMode": null, "modes": [],
   "information": {"DisplayProductName": {"en_US": "\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\u000b\u000e\u000f\u0010\u0011"}}},
  {"id": 2, "vendor": 4268, "model": 16620, "serial": 7, "origin": [1920, 0],
   "screenName": "Wall", "currentMode": 0, "modes": [%1]}]})";

TEST_F(wndDetailedInformationTest, DisplaysWithoutModesOrWithManyStayUsable) {
  QStringList modes;
  for (int i = 0; i < 400; ++i) modes << ModeJson(640 + i * 8, 480 + (i % 50) * 4, 1000 + i);
  Machine(QString::fromLatin1(kOddDisplays).arg(modes.join(',')).toUtf8().constData());
  BuildDisplayList();

  wndDetailedInformation* empty = Information(1);
  EXPECT_EQ(empty->lstResolutions()->RowCount(), 0);
  EXPECT_EQ(empty->lblModeCount()->text(), "0 available");
  EXPECT_FALSE(empty->btnCurrentResolutionInfo()->isEnabled());
  EXPECT_EQ(empty->lblDeviceSerial()->text(), "Not reported");
  EXPECT_EQ(empty->lblDeviceManufactured()->text(), "Not reported");
  EXPECT_GE(empty->lstDeviceInfo()->RowCount(), 52);
  EXPECT_FALSE(empty->InformationReport().contains("Current resolution"));
  EXPECT_EQ(empty->lblDeviceTitle()->text(), empty->myDisplay->DisplayName());
  EXPECT_EQ(empty->lblDeviceTitle()->textFormat(), Qt::PlainText);
  EXPECT_FALSE(empty->ToolbarItem("btnFavorite")->Enabled());

  wndDetailedInformation* wall = Information(2);
  EXPECT_EQ(wall->lstResolutions()->RowCount(), 400);
  EXPECT_EQ(wall->lblModeCount()->text(), "400 available");
  wall->panMain()->setCurrentIndex(1);
  EXPECT_EQ(wall->InformationReport().count("Desktop size:\t"), 400 + 1);
}

}  // namespace
