#include <gtest/gtest.h>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>

#include "base/RuntimeException.h"
#include "foundation/QtPrinters.h"
#include "platform/statusbar/QtStatusBar.h"
#include "platform/statusbar/X11TrayAppearance.h"
#include "support/XorgDummyServer.h"

// X headers last: their macros clash with Qt's names.
#include <xcb/xcb.h>

namespace {

const QColor kDarkPanel(0x1F, 0x1F, 0x1F);

QPalette PaletteWithText(const QColor& text) {
  QPalette palette;
  palette.setColor(QPalette::WindowText, text);
  return palette;
}

TEST(TrayTintTest, StandsOutOnTheTray) {
  struct Case {
    const char* shows;
    TrayColors colors;
    QColor expected;
  } cases[] = {
      {"the tray's own icon colour wins", {QColor(200, 10, 10), kDarkPanel}, QColor(200, 10, 10)},
      {"a dark panel takes white", {{}, kDarkPanel}, Qt::white},
      {"a light panel takes black", {{}, QColor(0xEE, 0xEE, 0xEE)}, Qt::black},
      {"a mid-grey panel takes the stronger one", {{}, QColor(0x90, 0x90, 0x90)}, Qt::black},
      {"nothing known: the palette's text", {}, QColor(0x12, 0x34, 0x56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(TrayTint(c.colors, PaletteWithText(QColor(0x12, 0x34, 0x56))), c.expected);
  }
  EXPECT_GE(ContrastRatio(TrayTint({{}, kDarkPanel}, {}), kDarkPanel), 4.5);
}

NativeImageRef TemplateSquare() {
  auto image = std::make_shared<NativeImage>();
  image->picture = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
  image->picture.fill(Qt::black);
  image->size = QSizeF(16, 16);
  image->isTemplate = true;
  return image;
}

QColor IconColour(const QtStatusBar& bar) {
  const QImage picture = bar.Item()->icon().pixmap(16, 16).toImage();
  return picture.pixelColor(8, 8);
}

TEST(QtStatusBarTest, TemplateIconIsTintedForTheTrayAndFollowsItsChanges) {
  auto owned = std::make_unique<SimulatedTrayAppearance>();
  SimulatedTrayAppearance* tray = owned.get();
  tray->colors.background = kDarkPanel;
  QtStatusBar bar(std::move(owned));
  ASSERT_TRUE(bar.CreateItem());
  bar.Configure(TemplateSquare(), "Lumetra");
  EXPECT_EQ(IconColour(bar), QColor(Qt::white));

  tray->Change({{}, QColor(0xF0, 0xF0, 0xF0)});
  EXPECT_EQ(IconColour(bar), QColor(Qt::black));
  tray->Change({QColor(0, 128, 255), QColor(0xF0, 0xF0, 0xF0)});
  EXPECT_EQ(IconColour(bar), QColor(0, 128, 255));
}

// A tray that notes where it is asked for the colours around the icon.
class RecordingTrayAppearance : public TrayAppearance {
 public:
  explicit RecordingTrayAppearance(QList<QRect>* asked) : mAsked(asked) {}
  TrayColors Colors(const QRect& icon) override {
    mAsked->append(icon);
    return {};
  }

 private:
  QList<QRect>* mAsked;
};

// A status bar whose tray shows the icon where the test says.
class PlacedStatusBar : public QtStatusBar {
 public:
  PlacedStatusBar(std::unique_ptr<TrayAppearance> appearance, const IconPlace& place)
      : QtStatusBar(std::move(appearance)), mPlace(place) {}

 protected:
  IconPlace Place() const override { return mPlace; }

 private:
  IconPlace mPlace;
};

// The tray is read where the icon shows in the screen's pixels, whatever
// Qt's scale: each screen is scaled from its own top left corner.
TEST(QtStatusBarTest, TheTrayIsAskedForItsColoursWhereTheIconShowsInPixels) {
  struct Case {
    const char* shows;
    QtStatusBar::IconPlace place;
    QRect expected;
  } cases[] = {
      {"one pixel a point", {{1257, 1, 22, 30}, {0, 0, 1280, 800}, 1}, {1257, 1, 22, 30}},
      {"two pixels a point", {{628, 0, 22, 15}, {0, 0, 640, 400}, 2}, {1256, 0, 44, 30}},
      {"a second screen, scaled from its corner",
       {{1300, 4, 22, 15}, {1280, 0, 640, 400}, 2},
       {1320, 8, 44, 30}},
      {"one and a half", {{100, 10, 22, 20}, {0, 0, 800, 600}, 1.5}, {150, 15, 33, 30}},
      {"not taken by the tray yet", {{}, {0, 0, 640, 400}, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    QList<QRect> asked;
    PlacedStatusBar bar(std::make_unique<RecordingTrayAppearance>(&asked), c.place);
    ASSERT_TRUE(bar.CreateItem());
    bar.Configure(TemplateSquare(), "Lumetra");
    EXPECT_EQ(asked, QList<QRect>{c.expected});
  }
}

// A template picture with detail at every scale: rings and a diagonal.
NativeImage DetailedTemplate() {
  NativeImage image;
  image.picture = QImage(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.picture.fill(Qt::transparent);
  QPainter painter(&image.picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 3));
  for (int ring = 4; ring < 32; ring += 7) painter.drawEllipse(QPoint(32, 32), ring, ring);
  painter.drawLine(0, 63, 63, 0);
  painter.end();
  image.size = QSizeF(18, 18);
  image.isTemplate = true;
  return image;
}

// The icon painted into a window of `window` points, `ratio` pixels a point.
QImage Painted(const QIcon& icon, const QSize& window, qreal ratio = 1.0) {
  QImage shown(window * ratio, QImage::Format_ARGB32_Premultiplied);
  shown.setDevicePixelRatio(ratio);
  shown.fill(Qt::transparent);
  QPainter painter(&shown);
  icon.paint(&painter, QRect(QPoint(), window));
  return shown;
}

// Whatever place the tray gives the icon, it is painted there from a picture
// drawn for that size in the tray's colour, never from a scaled one.
TEST(QtStatusBarTest, TheTrayPaintsTheIconFromAPictureDrawnForItsSizeInTheTint) {
  auto owned = std::make_unique<SimulatedTrayAppearance>();
  SimulatedTrayAppearance* tray = owned.get();
  tray->colors.foreground = QColor(0x20, 0x90, 0xE0);
  QtStatusBar bar(std::move(owned));
  ASSERT_TRUE(bar.CreateItem());
  const auto image = std::make_shared<NativeImage>(DetailedTemplate());
  bar.Configure(image, "Lumetra");

  struct Case {
    QSize window;
    QRect square;  // where the icon shows in it
  } cases[] = {
      {{16, 16}, {0, 0, 16, 16}}, {{22, 22}, {0, 0, 22, 22}}, {{22, 30}, {0, 4, 22, 22}},
      {{26, 22}, {2, 0, 22, 22}}, {{24, 24}, {0, 0, 24, 24}}, {{32, 32}, {0, 0, 32, 32}},
      {{48, 48}, {0, 0, 48, 48}}, {{64, 64}, {0, 0, 64, 64}}, {{70, 70}, {3, 3, 64, 64}},
  };
  for (const QColor& tint : {QColor(0x20, 0x90, 0xE0), QColor(0xE0, 0x30, 0x10)}) {
    tray->Change({tint, kDarkPanel});
    NativeImage drawn = *image;
    drawn.tint = tint;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height() << " in "
                                      << tint.name().toStdString());
      EXPECT_EQ(Painted(bar.Item()->icon(), c.window).copy(c.square),
                drawn.Render(c.square.size()));
    }
  }
}

// Wherever a tray paints the icon, on a screen of any pixel ratio, and for
// each size a tray of the desktop's own asks for, the icon looks as an icon
// of a picture drawn for every usual size does.
TEST(QtStatusBarTest, TheIconLooksAsThePicturesOfEveryUsualSizeAtEveryPixelRatio) {
  const QColor tint(0x20, 0x90, 0xE0);
  auto owned = std::make_unique<SimulatedTrayAppearance>();
  owned->colors.foreground = tint;
  QtStatusBar bar(std::move(owned));
  ASSERT_TRUE(bar.CreateItem());
  NativeImage drawn = DetailedTemplate();
  bar.Configure(std::make_shared<NativeImage>(drawn), "Lumetra");
  drawn.tint = tint;
  QIcon everySize;
  for (int side : {16, 22, 24, 32, 48, 64})
    everySize.addPixmap(QPixmap::fromImage(drawn.Render(QSize(side, side))));

  const QIcon icon = bar.Item()->icon();
  for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
    for (const QSize window :
         {QSize(12, 12), QSize(16, 16), QSize(20, 20), QSize(22, 22), QSize(23, 23), QSize(30, 30),
          QSize(32, 32), QSize(40, 40), QSize(64, 64), QSize(70, 70), QSize(26, 22), QSize(22, 30),
          QSize(22, 46)}) {
      SCOPED_TRACE(testing::Message()
                   << window.width() << "x" << window.height() << " at " << ratio);
      EXPECT_EQ(icon.actualSize(window), everySize.actualSize(window));
      EXPECT_EQ(Painted(icon, window, ratio), Painted(everySize, window, ratio));
      EXPECT_EQ(icon.pixmap(window * ratio, 1.0).toImage(),
                everySize.pixmap(window * ratio, 1.0).toImage());
    }
  }
  EXPECT_EQ(icon.availableSizes(), everySize.availableSizes());
}

// A drawing that notes each size it is drawn at.
class RecordingEngine : public QIconEngine {
 public:
  explicit RecordingEngine(QList<QSize>* drawn) : mDrawn(drawn) {}
  QIconEngine* clone() const override { return new RecordingEngine(mDrawn); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    mDrawn->append(rect.size());
    painter->fillRect(rect, Qt::black);
  }

 private:
  QList<QSize>* mDrawn;
};

// Only the pictures a tray paints are drawn: none before it paints the
// icon, then the one for the place it gives, again in a new tint; another
// size when the tray asks for it, each once.
TEST(QtStatusBarTest, OnlyThePicturesTheTrayPaintsAreDrawn) {
  QList<QSize> drawn;
  auto image = std::make_shared<NativeImage>();
  image->icon = QIcon(new RecordingEngine(&drawn));
  image->size = QSizeF(18, 18);
  image->isTemplate = true;
  auto owned = std::make_unique<SimulatedTrayAppearance>();
  SimulatedTrayAppearance* tray = owned.get();
  QtStatusBar bar(std::move(owned));
  ASSERT_TRUE(bar.CreateItem());
  bar.Configure(image, "Lumetra");
  EXPECT_EQ(drawn, QList<QSize>());

  Painted(bar.Item()->icon(), QSize(22, 22));
  Painted(bar.Item()->icon(), QSize(26, 22));
  EXPECT_EQ(drawn, QList<QSize>{QSize(22, 22)});
  // A place between two sizes: the larger one's picture, scaled down.
  Painted(bar.Item()->icon(), QSize(30, 30));
  Painted(bar.Item()->icon(), QSize(22, 22));
  EXPECT_EQ(drawn, (QList<QSize>{QSize(22, 22), QSize(32, 32)}));

  drawn.clear();
  tray->Change({QColor(0xE0, 0x30, 0x10), kDarkPanel});
  EXPECT_EQ(drawn, QList<QSize>());
  Painted(bar.Item()->icon(), QSize(22, 22));
  EXPECT_EQ(drawn, QList<QSize>{QSize(22, 22)});
}

TEST(QtStatusBarTest, LeftAndRightClicksOpenTheMenu) {
  QtStatusBar bar;
  ASSERT_TRUE(bar.CreateItem());
  QList<int> presses;
  bar.SetActionHandler([&] { presses.append(1); });
  emit bar.Item()->activated(QSystemTrayIcon::Trigger);
  emit bar.Item()->activated(QSystemTrayIcon::Context);
  emit bar.Item()->activated(QSystemTrayIcon::MiddleClick);
  EXPECT_EQ(presses.size(), 2);
}

// Qt places the menu under the icon (shifted up when it does not fit); it
// goes above the icon on a bottom panel, and never above the screen's top.
TEST(QtStatusBarTest, TheMenuOpensBelowTheIconOrAboveItOnABottomPanel) {
  const QRect available(0, 32, 1280, 768);
  struct Case {
    const char* shows;
    QRect icon;
    QRect menu;
    QPoint expected;
  } cases[] = {
      {"a top panel: where Qt put it", {1100, 4, 24, 24}, {1100, 29, 220, 400}, {1100, 29}},
      {"a bottom panel: just above the icon",
       {1100, 772, 24, 24},
       {1060, 400, 220, 400},
       {1060, 372}},
      {"taller than the room above: from the top",
       {1100, 300, 24, 24},
       {1100, 0, 220, 700},
       {1100, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    EXPECT_EQ(QtStatusBar::MenuPlacement(c.icon, c.menu, available), c.expected);
  }
}

// The test plays the tray manager: a window of a known background colour
// that owns the tray selection and publishes its icon colour.
class X11TrayAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    START_XVFB_WITHOUT_RANDR_OR_SKIP(server);
    c = xcb_connect(server.DisplayName().toUtf8().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
  }

  xcb_window_t BecomeTray(quint32 background) {
    const xcb_window_t tray = xcb_generate_id(c);
    const quint32 values[] = {background};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 200, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      values);
    xcb_map_window(c, tray);
    xcb_set_selection_owner(c, tray, Atom("_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = Atom("MANAGER");
    manager.data.data32[1] = Atom("_NET_SYSTEM_TRAY_S0");
    manager.data.data32[2] = tray;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    Sync();
    return tray;
  }

  void SetIconColour(xcb_window_t tray, quint16 r, quint16 g, quint16 b) {
    const quint32 colours[12] = {r, g, b, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, tray, Atom("_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, 12, colours);
    Sync();
  }

  void Sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

  // Handles what the server sends until the appearance tells of a change;
  // every event sent before has been handled then.
  static bool HearsAChange(X11TrayAppearance& appearance, const int& changes) {
    return QTest::qWaitFor(
        [&] {
          appearance.ProcessEvents();
          return changes > 0;
        },
        10000);
  }

  XorgDummyServer server;
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
};

TEST_F(X11TrayAppearanceTest, ReadsTheTraysColoursAndHearsOfTheirChanges) {
  X11TrayAppearance appearance(server.DisplayName().toUtf8());
  EXPECT_EQ(appearance.Colors({}), TrayColors{}) << "no tray yet";
  int changes = 0;
  appearance.SetChangedHandler([&] { ++changes; });

  const xcb_window_t tray = BecomeTray(0x1F1F1F);
  ASSERT_TRUE(HearsAChange(appearance, changes)) << "a new tray announced itself";
  TrayColors colors = appearance.Colors({});
  EXPECT_EQ(colors.background, kDarkPanel);
  EXPECT_FALSE(colors.foreground.isValid());
  EXPECT_EQ(appearance.Colors(QRect(100, 2, 22, 28)).background, kDarkPanel) << "around the icon";

  changes = 0;
  SetIconColour(tray, 0xFFFF, 0x8000, 0);
  ASSERT_TRUE(HearsAChange(appearance, changes)) << "the tray changed its colours";
  colors = appearance.Colors({});
  EXPECT_EQ(colors.foreground, QColor::fromRgba64(0xFFFF, 0x8000, 0));
  EXPECT_EQ(colors.background, kDarkPanel);
}

TEST(X11TrayAppearanceNoServerTest, NoServerRaises) {
  EXPECT_THROW(X11TrayAppearance(":987654"), PlatformException);
}

}  // namespace
