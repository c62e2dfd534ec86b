// The RandR backend against a private Xorg server with the dummy driver:
// DUMMY0 (no EDID) at the origin and DUMMY1 (with an EDID and a mode a
// user added) to its right.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "display/CoreEngine.h"
#include "display/DisplayModelSettings.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "statusmenu/DisplayFavorites.h"
#include "support/EdidBuilder.h"
#include "support/EventLoopWait.h"
#include "support/XorgDummyServer.h"

namespace {

using namespace DisplayChangeFlags;
namespace Flags = DisplayModeFlags;

// Neither the EDID nor the server's own list offers this size by itself; it is the unsafe mode the
// tests below look for. The name must match in --newmode, --addmode and --delmode, since xrandr
// finds the mode by it.
constexpr char kUserMode[] = "1100x700_user";
// These two variables carry the server's display name and the record folder from the
// killed-application test to the child process it starts.
constexpr char kChildDisplayVariable[] = "LUMETRA_TEST_CHILD_DISPLAY";
constexpr char kChildFolderVariable[] = "LUMETRA_TEST_CHILD_FOLDER";

// Handles every event already queued, so that a notice that is due has
// arrived before a test asserts that no other came.
void Settle() {
  // Handling one event may queue another, so a single pass could leave a follow-up waiting. The
  // count is fixed, which keeps the helper from blocking when nothing comes.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Building one is enough to start listening, as no test registers it by hand. It therefore has to
// be made after SetUp has installed the services, and as a local of the test it is gone before
// TearDown swaps them.
class Recorder : public DisplayReconfigurationListener {
 public:
  void DisplayReconfiguration(qint64 display, qint64 flags) override {
    notices.append({display, flags});
  }
  QList<std::pair<qint64, qint64>> notices;
};

// Returns the first mode in list order with this pixel size, or null. A rate of 0 accepts any
// rate; otherwise 0.6 Hz of slack lets 59.94 pass for 60 while 75 does not.
DisplayModeRef FindMode(DisplayServices& s, DisplayID id, int width, int height, double hz = 0) {
  // A list that could not be read counts as an empty one, so the caller gets null and its own
  // assertion reports the failure.
  const QList<DisplayModeRef> modes = s.AllModes(id, {}).value_or(QList<DisplayModeRef>());
  for (const DisplayModeRef& m : modes)
    if (m->PixelWidth() == width && m->PixelHeight() == height &&
        (hz == 0 || std::abs(m->RefreshRate() - hz) < 0.6))
      return m;
  return nullptr;
}

// The flags must be equal, not merely contained: asking for kValid alone passes over a mode that
// is also kSafe, which is how the child process gets hold of an unsafe one.
DisplayModeRef FindModeWithFlags(RandRDisplayServices& s, DisplayID id, int width, int height,
                                 quint32 flags) {
  const QList<DisplayModeRef> modes = s.AllModes(id, {}).value_or(QList<DisplayModeRef>());
  for (const DisplayModeRef& m : modes)
    if (m->PixelWidth() == width && m->PixelHeight() == height && m->IOFlags() == flags) return m;
  return nullptr;
}

// Runs a whole transaction and returns 0 or the error of the step that failed. Nothing is
// completed once Configure has been refused.
qint64 Apply(DisplayServices& s, DisplayID id, const DisplayModeRef& mode, int option) {
  auto transaction = s.BeginConfiguration();
  if (transaction->LastError()) return transaction->LastError();
  transaction->Configure(id, mode);
  if (transaction->LastError()) {
    // The number is saved before Cancel, because cancelling is a step of its own and may replace
    // the last error; the simulated transaction reports 0 after it.
    const qint64 error = transaction->LastError();
    transaction->Cancel();
    return error;
  }
  transaction->Complete(option);
  return transaction->LastError();
}

class RandRServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If no server can be started the test is skipped here and `services` stays null. googletest
    // still runs TearDown then, so TearDown must not use that pointer.
    START_XORG_OR_SKIP(server);
    // Notices are told from the event loop, on the clock a test chooses.
    Scheduler::UseSystemClock();
    // DUMMY1 starts at x = 2048, just past the 2048 pixels of DUMMY0. The +2048+0 in the
    // geometries below comes from here.
    ASSERT_TRUE(server.EnableOutput("DUMMY1", "1024x768", 2048, 0, 60));
    ASSERT_TRUE(server.SetEdid("DUMMY1", EdidBuilder{}.Build()));
    // The figures are the pixel clock in MHz, then the horizontal and vertical timings. The rate
    // follows from the clock and the two totals: 64250000 / (1444 x 742) is about 59.97 Hz.
    ASSERT_EQ(server.Xrandr({"--newmode", kUserMode, "64.25", "1100", "1160", "1272", "1444", "700",
                             "703", "713", "742", "-hsync", "+vsync"}),
              0);
    // --newmode only makes the mode known to the server; an output does not list it until it is
    // added there.
    ASSERT_EQ(server.Xrandr({"--addmode", "DUMMY1", kUserMode}), 0);
    QString why;
    auto opened = RandRDisplayServices::Open(server.DisplayName().toLatin1(), &why);
    ASSERT_TRUE(opened) << why.toStdString();
    // The plain pointer is taken before the move, which leaves `opened` null. Platform owns the
    // object from the next line on, and the pointer holds until other services are installed.
    services = opened.get();
    Platform::SetDisplayServices(std::move(opened));
    const auto online = services->OnlineDisplays();
    ASSERT_TRUE(online);
    // The ids are chosen by the backend, so the tests look them up by connector name.
    for (DisplayID id : *online) ids.insert(services->ConnectorName(id), id);
    // QHash's operator[] would quietly insert 0 for a missing name, so both names are checked once
    // here and the tests can then index freely.
    ASSERT_TRUE(ids.contains("DUMMY0") && ids.contains("DUMMY1"))
        << QStringList(ids.keys()).join(",").toStdString();
    // Lines logged while opening are dropped, so a test that reads the log finds what it caused
    // itself.
    GlobalMethods::ClearDebugLog();
  }

  void TearDown() override {
    // A test that stopped at a failed assertion may have left the manual clock in place; the next
    // one must not inherit it.
    Scheduler::UseSystemClock();
    // Installing the simulated services destroys the RandR ones now, before the fixture's `server`
    // member is destroyed and the private server with it.
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
  }

  XorgDummyServer server;
  RandRDisplayServices* services = nullptr;
  QHash<QString, DisplayID> ids;
};

TEST_F(RandRServicesTest, ListsOutputsWithGeometryModesAndFlags) {
  const DisplayID primary = ids["DUMMY0"], other = ids["DUMMY1"];
  // The order matters as well as the content: the main display comes first, and other tests rely
  // on that when they index the model's list.
  EXPECT_EQ(services->OnlineDisplays(), (QList<DisplayID>{primary, other}));
  EXPECT_EQ(services->MainDisplay(), primary);
  EXPECT_TRUE(services->Flag(primary, DisplayFlag::Main));
  EXPECT_FALSE(services->Flag(other, DisplayFlag::Main));
  EXPECT_TRUE(services->Flag(other, DisplayFlag::Active));
  // Bounds are in the coordinates of the whole screen, so the left edge is the output's position
  // and not 0.
  const DisplayBounds b = services->Bounds(other);
  EXPECT_EQ(QRectF(b.left, b.top, b.width, b.height), QRectF(2048, 0, 1024, 768));

  const DisplayModeRef current = services->CurrentMode(other);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->Width(), 1024);
  EXPECT_NEAR(current->RefreshRate(), 60.0, 0.1);

  // Without an EDID every listed mode is safe; with one, only what the
  // monitor advertises: 1024 x 768 and 800 x 600 at 60 Hz, 1920 x 1080.
  const QList<DisplayModeRef> primaryModes = services->AllModes(primary, {}).value();
  for (const DisplayModeRef& m : primaryModes) EXPECT_TRUE(m->IOFlags() & Flags::kSafe);
  // A rate of 0 in the last row lets FindMode take the user's mode whatever its exact rate is.
  // That mode and the two before it are usable but not advertised by the EDID, so they are listed
  // without kSafe.
  struct Row {
    int w, h;
    double hz;
    bool safe;
  } rows[] = {{1024, 768, 60, true},  {800, 600, 60.3, true},  {1920, 1080, 60, true},
              {1024, 768, 75, false}, {2048, 1536, 60, false}, {1100, 700, 0, false}};
  for (const Row& r : rows) {
    const DisplayModeRef m = FindMode(*services, other, r.w, r.h, r.hz);
    ASSERT_TRUE(m) << r.w << "x" << r.h << "@" << r.hz;
    EXPECT_EQ((m->IOFlags() & Flags::kSafe) != 0, r.safe) << r.w << "x" << r.h << "@" << r.hz;
    EXPECT_TRUE(m->IOFlags() & Flags::kValid);
    EXPECT_GT(m->RefreshRate(), 0);
  }

  // An unknown id is an ordinary "no" for a flag, but an exception for a read that has no sensible
  // value to return.
  EXPECT_FALSE(services->Flag(0x7FFFFF, DisplayFlag::Online));
  EXPECT_THROW(services->Bounds(0x7FFFFF), PlatformException);
}

TEST_F(RandRServicesTest, DecodesTheEdidOfTheOutput) {
  const DisplayID other = ids["DUMMY1"];
  // Vendor, model and serial appear here as hexadecimal numbers; the display model test sees the
  // same three in decimal inside its unique id.
  const DictionaryRef info = services->InformationDictionary(other);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Value("DisplayVendorID").toLongLong(), 0x10AC);
  EXPECT_EQ(DictionaryFrom(info->Value("DisplayProductName"))->Value("en_US").toString(),
            "DELL U2419H");
  EXPECT_EQ(info->Value("DisplayYearManufacture").toLongLong(), 2019);
  EXPECT_EQ(services->Number(other, DisplayNumber::Serial), 0x12345678);
  EXPECT_EQ(services->Number(other, DisplayNumber::Model), 0xA0C4);
  EXPECT_EQ(services->Measure(other, DisplayMeasure::PhysicalWidth), 527);

  QStringList names;
  const QList<ScreenRef> screens = services->Screens().value();
  for (const ScreenRef& screen : screens) names << screen->LocalizedName();
  // Without an EDID there is no product name, so DUMMY0 goes by its connector.
  EXPECT_EQ(names, (QStringList{"DUMMY0", "DELL U2419H"}));

  // A damaged EDID costs the dictionary only, with a reason.
  QByteArray damaged = EdidBuilder{}.Build();
  // The 128 bytes of an EDID block must sum to 0 modulo 256. Flipping the lowest bit of one byte
  // moves the sum by 1, so the checksum is certain to fail.
  damaged[40] = char(damaged[40] ^ 0x01);
  ASSERT_TRUE(server.SetEdid("DUMMY1", damaged));
  // Called for its effect, not its result: asking for the list reads the outputs again, and the
  // damaged EDID takes the place of the good one.
  services->OnlineDisplays();
  try {
    services->InformationDictionary(other);
    ADD_FAILURE() << "a damaged EDID gave a dictionary";
  } catch (const PlatformException& e) {
    EXPECT_TRUE(e.Message().contains("checksum")) << e.Message().toStdString();
  }
  // Unlike the dictionary, a number falls back to 0 when the EDID cannot be decoded, and does not
  // throw.
  EXPECT_EQ(services->Number(other, DisplayNumber::Serial), 0);
}

TEST_F(RandRServicesTest, AppliesASafeModePermanentlyAndSendsOneNotice) {
  const DisplayID other = ids["DUMMY1"];
  Recorder recorder;
  // The standard 800 x 600 mode runs at about 60.3 Hz; naming the rate keeps FindMode from taking
  // another 800 x 600 mode that the EDID does not advertise.
  const DisplayModeRef mode = FindMode(*services, other, 800, 600, 60.3);
  ASSERT_TRUE(mode && (mode->IOFlags() & Flags::kSafe));
  EXPECT_EQ(Apply(*services, other, mode, DisplayTransaction::kPermanently), 0);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "800x600+2048+0");
  QString screen;
  server.Xrandr({}, &screen);
  // The width is 2048 + 800 = 2848, down from 2048 + 1024 = 3072. The height stays at the 1536
  // lines of DUMMY0, the taller of the two.
  EXPECT_TRUE(screen.contains("current 2848 x 1536")) << screen.toStdString();  // shrunk to fit

  // The notice comes through the event loop after Apply has returned. Waiting for the first and
  // then settling is what shows that there is one and not two.
  ASSERT_TRUE(WaitUntil([&] { return !recorder.notices.isEmpty(); }));
  Settle();
  EXPECT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kSetMode}}));
  EXPECT_EQ(services->CurrentMode(other)->Width(), 800);

  // Growing: the screen widens before the CRTC needs the room.
  EXPECT_EQ(Apply(*services, other, FindMode(*services, other, 1920, 1080),
                  DisplayTransaction::kPermanently),
            0);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1920x1080+2048+0");
}

// A storm of changes is read and told at once for its first change, then
// once at the end of the gap, with the last state.
TEST_F(RandRServicesTest, AStormOfChangesIsToldOnceAGapEndingOnTheLastState) {
  const DisplayID other = ids["DUMMY1"];
  Recorder recorder;
  // With the manual clock the gap between notices passes only when the test advances it, so the
  // result does not depend on how fast xrandr runs.
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  // True once the delivery is scheduled, not once it has happened; the listener hears nothing
  // until the clock is advanced.
  const auto told = [&] { return Scheduler::IsCallPending({services, "DeliverNotices"}); };
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "800x600"}), 0);
  ASSERT_TRUE(WaitUntil(told));
  // Advancing by 0 runs what is already due. That this is enough shows that the first change after
  // a quiet time is told without delay.
  clock.Advance(0);
  ASSERT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kSetMode}}));

  recorder.notices.clear();
  // Three changes inside one gap: they must end as a single notice, and the mode read afterwards
  // must be the last, 1100 wide.
  for (const char* mode : {"1024x768", "640x480", "1100x700_user"})
    ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", mode}), 0);
  ASSERT_TRUE(WaitUntil(told));
  // WaitUntil returns at the first pending delivery, when events of the later changes may still be
  // queued. They have to be taken in before the clock moves.
  Settle();
  // One millisecond short of the gap nothing may be told; the last millisecond brings the notice.
  // The two steps together pin the exact length of the gap.
  clock.Advance(RandRDisplayServices::kNoticeGapMs - 1);
  EXPECT_TRUE(recorder.notices.isEmpty());
  clock.Advance(1);
  EXPECT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kSetMode}}));
  EXPECT_EQ(services->CurrentMode(other)->Width(), 1100);
  Scheduler::UseSystemClock();
}

// What the notices name is read again before it is told, with no list
// asked for: an EDID given to one output, a mode added to another and
// that mode set are each told and shown; so is that mode taken off the
// output, which no notice tells of, at the output's next change, a rate
// that leaves the screen's size as it is.
TEST_F(RandRServicesTest, ANewEdidAndAnAddedModeAreToldAndShownFromTheirNoticesAlone) {
  const DisplayID primary = ids["DUMMY0"], other = ids["DUMMY1"];
  Recorder recorder;
  Scheduler::ManualClock& clock = Scheduler::UseManualClock();
  // Collects the notices of one change: waits until a delivery is pending, takes in the remaining
  // events, then moves the clock by a full gap so that a delivery held back by the previous one is
  // due too. Returns false if none was ever scheduled.
  const auto tell = [&] {
    recorder.notices.clear();
    const bool due = WaitUntil([&] {
      return Scheduler::IsCallPending({services, "DeliverNotices"});
    });
    Settle();
    clock.Advance(RandRDisplayServices::kNoticeGapMs);
    return due;
  };
  // Looks for the flag among others in a notice. Passing ~0 matches any flag at all, so a false
  // result means that the display was not named with any change.
  const auto toldOf = [&](DisplayID display, qint64 flag) {
    return std::any_of(recorder.notices.begin(), recorder.notices.end(),
                       [&](const auto& n) { return n.first == display && (n.second & flag); });
  };

  // A new EDID on a connected output is told as kAdded, and the other output must not be named.
  ASSERT_TRUE(
      server.SetEdid("DUMMY0", EdidBuilder{.serial = 0x5EED, .name = "FIRST MONITOR"}.Build()));
  ASSERT_TRUE(tell());
  EXPECT_TRUE(toldOf(primary, kAdded)) << recorder.notices.size() << " notices";
  EXPECT_FALSE(toldOf(other, ~0));
  EXPECT_EQ(DictionaryFrom(services->InformationDictionary(primary)->Value("DisplayProductName"))
                ->Value("en_US")
                .toString(),
            "FIRST MONITOR");

  ASSERT_EQ(server.Xrandr({"--newmode", "1200x720_told", "72.25", "1200", "1260", "1380", "1560",
                           "720", "723", "733", "772", "-hsync", "+vsync"}),
            0);
  // Adding a mode changes what the output offers, not what it shows, and is told as
  // kDesktopShapeChanged.
  ASSERT_EQ(server.Xrandr({"--addmode", "DUMMY1", "1200x720_told"}), 0);
  ASSERT_TRUE(tell());
  EXPECT_TRUE(toldOf(other, kDesktopShapeChanged)) << recorder.notices.size() << " notices";
  // No list of displays is requested before this, so the new mode can only come from the read made
  // for the notice.
  ASSERT_TRUE(FindMode(*services, other, 1200, 720));

  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "1200x720_told"}), 0);
  ASSERT_TRUE(tell());
  EXPECT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kSetMode}}));
  EXPECT_EQ(services->CurrentMode(other)->Width(), 1200);
  EXPECT_EQ(services->Bounds(other).width, 1200);

  // The server refuses to take a mode off an output that is showing it, so DUMMY1 is moved to
  // another mode first.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--rate", "60"}), 0);
  ASSERT_TRUE(tell());
  ASSERT_EQ(server.Xrandr({"--delmode", "DUMMY1", "1200x720_told"}), 0);
  // Going from 60 to 85 Hz keeps 1024 x 768 and thus the screen's size. The event for this change
  // is what makes the backend read the output again and find the mode gone, hence both flags in
  // one notice.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--rate", "85"}), 0);
  ASSERT_TRUE(tell());
  EXPECT_EQ(recorder.notices,
            (QList<std::pair<qint64, qint64>>{{other, kSetMode | kDesktopShapeChanged}}));
  EXPECT_FALSE(FindMode(*services, other, 1200, 720));
  EXPECT_NEAR(services->CurrentMode(other)->RefreshRate(), 85, 0.1);
  // The display list the menu shows, read again as a told change has it.
  CoreEngine::ResetState();
  // The model is built afresh from the services, so a stale mode list in the backend would show up
  // in it.
  CoreEngine::UpdateInternalDisplayDB(false);
  ASSERT_EQ(CoreEngine::xConnectedDisplays.size(), 2);
  for (const CGDisplayModeRef& mode : CoreEngine::xConnectedDisplays[1]->AvailableModes)
    EXPECT_FALSE(mode->Width == 1200 && mode->Height == 720);
  // The engine's state is static and outlives the test; left as it is, the next test would start
  // with these displays.
  CoreEngine::ResetState();
  DisplayModelSettings::Reset();
}

// The first list takes what opening read: a change made in between is still
// seen, the main display first, and so is a change after that list.
TEST_F(RandRServicesTest, TheFirstListAfterOpeningShowsAChangeMadeInBetween) {
  QString why;
  // A second, separate instance: the one from SetUp has already been asked for its list and could
  // not show what the first request does.
  std::unique_ptr<RandRDisplayServices> opened =
      RandRDisplayServices::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(opened) << why.toStdString();
  // --primary moves the main display to DUMMY1, so the expected order below is the reverse of the
  // fixture's.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "800x600", "--primary"}), 0);
  const auto online = opened->OnlineDisplays();
  ASSERT_TRUE(online);
  EXPECT_EQ(*online, (QList<DisplayID>{ids["DUMMY1"], ids["DUMMY0"]}));
  ASSERT_TRUE(opened->CurrentMode(ids["DUMMY1"]));
  EXPECT_EQ(opened->CurrentMode(ids["DUMMY1"])->Width(), 800);
  EXPECT_EQ(opened->Bounds(ids["DUMMY1"]).width, 800);

  // An output that is off but still connected stays in the list; it loses the Active flag and has
  // no current mode.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--off"}), 0);
  EXPECT_TRUE(opened->OnlineDisplays()->contains(ids["DUMMY1"]));
  EXPECT_FALSE(opened->Flag(ids["DUMMY1"], DisplayFlag::Active));
  EXPECT_FALSE(opened->CurrentMode(ids["DUMMY1"]));
}

// Modes are found by their id in each read: one made after the first read
// is listed with its own size and applies, and one removed is no longer
// listed while the others keep theirs.
TEST_F(RandRServicesTest, AModeAddedAfterTheFirstReadIsFoundByItsIdAndApplies) {
  const DisplayID other = ids["DUMMY1"];
  const DisplayModeRef before = FindMode(*services, other, 1100, 700);
  ASSERT_TRUE(before);
  // 72250000 / (1560 x 772) is about 59.99 Hz, inside the 0.1 Hz allowed below.
  ASSERT_EQ(server.Xrandr({"--newmode", "1200x720_later", "72.25", "1200", "1260", "1380", "1560",
                           "720", "723", "733", "772", "-hsync", "+vsync"}),
            0);
  ASSERT_EQ(server.Xrandr({"--addmode", "DUMMY1", "1200x720_later"}), 0);
  ASSERT_TRUE(services->OnlineDisplays());
  const DisplayModeRef later = FindMode(*services, other, 1200, 720);
  ASSERT_TRUE(later);
  EXPECT_NEAR(later->RefreshRate(), 60.0, 0.1);
  // The new mode must not take over the id of an earlier one, and the earlier one must keep its id
  // across the second read, or a handle a caller holds would point at another mode.
  EXPECT_NE(later->IODisplayModeID(), before->IODisplayModeID());
  EXPECT_EQ(FindMode(*services, other, 1100, 700)->IODisplayModeID(), before->IODisplayModeID());
  EXPECT_EQ(Apply(*services, other, later, DisplayTransaction::kPermanently), 0);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1200x720+2048+0");

  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--mode", "1024x768"}), 0);
  // --delmode only unties the mode from this output; the server still knows it. That is enough for
  // it to leave the display's list.
  ASSERT_EQ(server.Xrandr({"--delmode", "DUMMY1", kUserMode}), 0);
  ASSERT_TRUE(services->OnlineDisplays());
  EXPECT_FALSE(FindMode(*services, other, 1100, 700));
  EXPECT_TRUE(FindMode(*services, other, 1200, 720));
  EXPECT_EQ(services->CurrentMode(other)->Width(), 1024);
}

TEST_F(RandRServicesTest, TurningAnOutputOffAndOnKeepsItsIdentity) {
  const DisplayID other = ids["DUMMY1"];
  const QString identity = services->StableIdentity(other);
  // The stable identity and the dictionary's preference key must be one and the same string, so
  // settings saved under either are found through the other.
  const QString key = services->InformationDictionary(other)->Value("IODisplayPrefsKey").toString();
  EXPECT_EQ(identity, key);
  Recorder recorder;

  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--off"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return !recorder.notices.isEmpty(); }));
  Settle();
  // Switching off is told as kDisabled and not as a removal, since the monitor is still connected.
  EXPECT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kDisabled}}));
  EXPECT_TRUE(services->OnlineDisplays()->contains(other));  // connected, not active
  EXPECT_FALSE(services->Flag(other, DisplayFlag::Active));
  EXPECT_FALSE(services->CurrentMode(other));

  // Back on through a transaction: a free CRTC right of what is shown.
  recorder.notices.clear();
  // An output that is off still lists its modes, so one can be found and applied without a current
  // mode. It lands at x = 2048, the right edge of DUMMY0.
  EXPECT_EQ(Apply(*services, other, FindMode(*services, other, 1024, 768, 60),
                  DisplayTransaction::kPermanently),
            0);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1024x768+2048+0");
  ASSERT_TRUE(WaitUntil([&] { return !recorder.notices.isEmpty(); }));
  Settle();
  EXPECT_EQ(recorder.notices, (QList<std::pair<qint64, qint64>>{{other, kEnabled}}));
  EXPECT_EQ(services->StableIdentity(other), identity);

  // The same monitor on another connector keeps its key.
  ASSERT_TRUE(server.EnableOutput("DUMMY2", "800x600", 3072, 0, 60));
  // The EDID leaves DUMMY1 before DUMMY2 gets it, so that one monitor is seen moving and not two
  // alike.
  ASSERT_TRUE(server.SetEdid("DUMMY1", {}));
  ASSERT_TRUE(server.SetEdid("DUMMY2", EdidBuilder{}.Build()));
  DisplayID moved = 0;
  const QList<DisplayID> online = services->OnlineDisplays().value();
  for (DisplayID id : online)
    if (services->ConnectorName(id) == "DUMMY2") moved = id;
  ASSERT_NE(moved, 0u);
  EXPECT_EQ(services->StableIdentity(moved), identity);
  // The identity went with the EDID, so the connector left behind must now answer with a different
  // one.
  EXPECT_NE(services->StableIdentity(other), identity);
}

TEST_F(RandRServicesTest, RefusedConfigurationsComeBackAsErrorNumbers) {
  const DisplayID primary = ids["DUMMY0"], other = ids["DUMMY1"];
  // A mode handle of another display.
  EXPECT_EQ(
      Apply(*services, other, services->CurrentMode(primary), DisplayTransaction::kPermanently),
      1001);

  // Steps after the end, and an option that does not exist.
  auto transaction = services->BeginConfiguration();
  ASSERT_EQ(transaction->LastError(), 0);
  transaction->Configure(other, FindMode(*services, other, 800, 600));
  transaction->Complete(7);
  EXPECT_EQ(transaction->LastError(), 1001);
  // Complete ends a transaction even when it fails: a later step reports 1010, whatever its
  // arguments are.
  transaction->Configure(other, FindMode(*services, other, 800, 600));
  EXPECT_EQ(transaction->LastError(), 1010);
  transaction.reset();
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1024x768+2048+0");

  // The server refuses a screen wider than it can be; nothing changes.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--pos", "31000x0"}), 0);
  EXPECT_EQ(Apply(*services, other, FindMode(*services, other, 2048, 1536),
                  DisplayTransaction::kPermanently),
            1007);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1024x768+31000+0");
  // Another client changes a mode to prove that the failed transaction holds nothing; with the
  // server still grabbed, xrandr would wait.
  EXPECT_EQ(server.Xrandr({"--output", "DUMMY0", "--mode", "800x600"}),
            0);  // the grab was released
}

// What xrandr reads back from each output's ramp, e.g. "1.0:1.0:1.0".
QStringList Gammas(const XorgDummyServer& server) {
  QString verbose;
  server.Xrandr({"--verbose"}, &verbose);
  QStringList found;
  // Takes all that follows the first colon, since the value has colons of its own: "Gamma:
  // 0.5:0.7:0.9" gives "0.5:0.7:0.9".
  for (const QString& line : verbose.split('\n'))
    if (line.trimmed().startsWith("Gamma:")) found << line.section(':', 1).trimmed();
  return found;
}

TEST_F(RandRServicesTest, RestoringColourSettingsGivesBackTheRampsFoundAtStart) {
  // The desktop's own settings: a calibration on one output, none on the other.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY0", "--gamma", "0.5:0.7:0.9"}), 0);
  const QStringList desktops = Gammas(server);
  // These checks guard the test itself: if xrandr had not changed the first ramp, restoring could
  // seem to work without doing anything.
  ASSERT_EQ(desktops.size(), 2);
  ASSERT_NE(desktops[0], "1.0:1.0:1.0");
  ASSERT_EQ(desktops[1], "1.0:1.0:1.0");
  QString why;
  // Opened after the calibration, because the ramps to give back are those found at opening; the
  // fixture's instance was opened before it.
  std::unique_ptr<RandRDisplayServices> started =
      RandRDisplayServices::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(started) << why.toStdString();

  // Both outputs are changed, so the restore has to bring back a calibrated ramp on one and a
  // plain ramp on the other.
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY0", "--gamma", "1.3:1.3:1.3"}), 0);
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY1", "--gamma", "0.8:0.8:0.8"}), 0);
  started->RestoreColorSyncSettings();
  EXPECT_EQ(Gammas(server), desktops);
}

TEST_F(RandRServicesTest, AServerThatGoesAwayLeavesNoDisplays) {
  Recorder recorder;
  server.Stop();
  // One notice for each of the two displays, brought on by the lost connection alone; the test
  // asks the services for nothing meanwhile.
  ASSERT_TRUE(WaitUntil([&] { return recorder.notices.size() == 2; }));
  for (const auto& notice : recorder.notices) EXPECT_TRUE(notice.second & kRemoved);
  // A lost server gives no list at all, which callers can tell from a list that is empty. Flags
  // still answer false, and a new transaction starts out with error 1002.
  EXPECT_EQ(services->OnlineDisplays(), std::nullopt);
  EXPECT_FALSE(services->Flag(ids["DUMMY1"], DisplayFlag::Online));
  EXPECT_EQ(services->BeginConfiguration()->LastError(), 1002);
  EXPECT_TRUE(GlobalMethods::DebugLog().join('\n').contains("was lost"));
}

TEST_F(RandRServicesTest, TheDisplayModelReadsTheServer) {
  // Time stands still here, so delayed calls do not come due while the model is being checked.
  Scheduler::UseManualClock();
  CoreEngine::ResetState();
  CoreEngine::UpdateInternalDisplayDB(false);
  const QList<CGDisplayRef> displays = CoreEngine::xConnectedDisplays;
  ASSERT_EQ(displays.size(), 2);
  const CGDisplayTQR& primary = *displays[0];
  const CGDisplayTQR& monitor = *displays[1];
  EXPECT_TRUE(primary.IsMain);
  EXPECT_EQ(primary.DisplayName(), "DUMMY0");
  EXPECT_EQ(primary.GetUniqueID(), "RandR:DUMMY0");  // no EDID: the connector names it
  EXPECT_EQ(monitor.DisplayName(), "DELL U2419H");
  // Vendor, model and serial in decimal: 0x10AC is 4268, 0xA0C4 is 41156 and 0x12345678 is
  // 305419896.
  EXPECT_EQ(monitor.GetUniqueID(), "4268x41156x305419896");
  EXPECT_EQ(monitor.DisplayYearManufacture, 2019);
  EXPECT_DOUBLE_EQ(monitor.DisplayWhiteGamma, 2.2);
  EXPECT_TRUE(monitor.IODisplayIsDigital);
  EXPECT_FALSE(monitor.AdditionalValues->HasKey("IODisplayEDID"));
  EXPECT_FALSE(monitor.AdditionalValues->HasKey("DisplaySerialNumber"));
  ASSERT_TRUE(monitor.CurrentMode());
  EXPECT_EQ(monitor.CurrentMode()->Width, 1024);

  CGDisplayModeRef unsafe;
  for (const CGDisplayModeRef& mode : monitor.AvailableModes)
    if (mode->Width == 1100 && mode->Height == 700) unsafe = mode;
  ASSERT_TRUE(unsafe);
  EXPECT_FALSE(unsafe->Safe);
  EXPECT_TRUE(unsafe->Flag_Valid);
  // Being unsafe does not block a mode: the engine applies it like any other valid one and returns
  // 0.
  EXPECT_EQ(CoreEngine::ApplyDisplayMode(monitor.xSourceDisplay, unsafe, false), 0);
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1100x700+2048+0");
  CoreEngine::ResetState();
  DisplayModelSettings::Reset();
}

// Two units of one model that report one serial number, the second made a
// week later: the keys of their favourites and names, by week of make.
TEST_F(RandRServicesTest, TwinMonitorsKeepTheirKeysWhereverTheyArePlugged) {
  Scheduler::UseManualClock();
  EdidBuilder later;
  // The builder's default week is 12, as the first expected key shows, so week is the one field in
  // which the twins differ.
  later.week = 13;
  const QByteArray first = EdidBuilder{}.Build(), second = later.Build();
  // The model is rebuilt on each call, so a key depends on what is plugged in at that moment and
  // not on an earlier call. Results are filed by week of make, which tells the twins apart
  // whatever connector they are on.
  auto keys = [] {
    CoreEngine::ResetState();
    CoreEngine::UpdateInternalDisplayDB(false);
    QHash<qint64, QString> found;
    for (const CGDisplayRef& display : CoreEngine::xConnectedDisplays)
      if (display->DisplayProductName == "DELL U2419H")
        found.insert(display->DisplayWeekManufacture, DisplayFavorites::StableDisplayKey(display));
    return found;
  };
  const QString single = "serial:4268x41156x305419896";
  EXPECT_EQ(keys(), (QHash<qint64, QString>{{12, single}}));

  ASSERT_TRUE(server.EnableOutput("DUMMY2", "1024x768", 3072, 0, 60));
  ASSERT_TRUE(server.SetEdid("DUMMY2", second));
  const QHash<qint64, QString> together = keys();
  ASSERT_EQ(together.size(), 2);
  // With both present neither may use the plain serial key, as it would fit the other one too.
  // Comparing in lower case makes sure the keys differ in more than letter case.
  EXPECT_NE(together[12], single);
  EXPECT_NE(together[13], single);
  EXPECT_NE(together[12].toLower(), together[13].toLower());

  // The twins trade connectors. For a moment both outputs carry the same EDID, but the model is
  // not read until the exchange is done.
  ASSERT_TRUE(server.SetEdid("DUMMY1", second));
  ASSERT_TRUE(server.SetEdid("DUMMY2", first));
  EXPECT_EQ(keys(), together);

  // Alone again, a twin has the key of a single monitor.
  ASSERT_TRUE(server.SetEdid("DUMMY2", {}));
  // DUMMY1 now has the week 13 unit, so the plain key belongs to whichever twin is alone and not
  // to the first one seen.
  EXPECT_EQ(keys(), (QHash<qint64, QString>{{13, single}}));
  CoreEngine::ResetState();
}

// Run by the test below as a child process: applies an unsafe mode for the
// running application only, says so, and waits to be killed.
TEST(RandRChildProcess, DISABLED_AppliesAModeForTheApplicationOnly) {
  const QByteArray display = qgetenv(kChildDisplayVariable);
  // Anyone who runs all disabled tests by hand gets here without a server to talk to.
  if (display.isEmpty()) GTEST_SKIP() << "run by UnsafeModeIsRevertedAfterTheApplicationIsKilled";
  QString why;
  auto services = RandRDisplayServices::Open(display, &why);
  ASSERT_TRUE(services) << why.toStdString();
  // The folder has to be known before the mode is applied, because the record for undoing the mode
  // must survive the kill.
  services->SetPendingRevertFolder(QString::fromLocal8Bit(qgetenv(kChildFolderVariable)));
  DisplayID other = 0;
  const QList<DisplayID> online = services->OnlineDisplays().value();
  for (DisplayID id : online)
    if (services->ConnectorName(id) == "DUMMY1") other = id;
  const DisplayModeRef unsafe = FindModeWithFlags(*services, other, 1100, 700, Flags::kValid);
  ASSERT_TRUE(unsafe);
  ASSERT_EQ(Apply(*services, other, unsafe, DisplayTransaction::kForAppOnly), 0);
  printf("applied\n");
  // Standard output is a pipe here and is buffered in blocks; without the flush the parent would
  // not see the word while the child waits.
  fflush(stdout);
  char c;
  // Blocks until the parent closes the pipe or kills the process. If the parent dies first, the
  // read ends and the child does not linger.
  while (fread(&c, 1, 1, stdin) == 1) {
  }
}

TEST_F(RandRServicesTest, UnsafeModeIsRevertedAfterTheApplicationIsKilled) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildDisplayVariable, server.DisplayName());
  env.insert(kChildFolderVariable, folder.path());
  child.setProcessEnvironment(env);
  // Starts this same test program again, limited to the child's test, which is disabled so that a
  // normal run passes over it.
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=RandRChildProcess.*"});
  ASSERT_TRUE(child.waitForStarted());
  QByteArray out;
  QElapsedTimer elapsed;
  elapsed.start();
  // The loop ends on the word, after about 20 seconds, or when the child stops early, so a child
  // that fails cannot hang the test.
  while (!out.contains("applied") && elapsed.elapsed() < 20000 &&
         child.state() == QProcess::Running) {
    child.waitForReadyRead(1000);
    out += child.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("applied")) << out.toStdString();
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1100x700+2048+0");

  child.kill();  // no chance to clean up
  child.waitForFinished();
  // The mode outlives the process that set it: the server does not undo it, so only the record on
  // disk can.
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1100x700+2048+0");

  // The next start replays the record the killed run left.
  services->SetPendingRevertFolder(folder.path());
  // A different instance in a different process does the undoing, so all it knows of the earlier
  // mode comes from the folder. The result is the mode that SetUp had set.
  services->ReplayPendingRevert();
  EXPECT_EQ(server.CurrentGeometry("DUMMY1"), "1024x768+2048+0");
}

TEST(RandRChoiceTest, TakesRandRWhereTheServerHasItElseTheSimulatedServices) {
  XorgDummyServer withRandR, without;
  START_XORG_OR_SKIP(withRandR);
  START_XVFB_WITHOUT_RANDR_OR_SKIP(without);
  GlobalMethods::ClearDebugLog();
  auto chosen = CreateDisplayServices(withRandR.DisplayName().toLatin1());
  EXPECT_TRUE(dynamic_cast<RandRDisplayServices*>(chosen.get()));
  // The server without RandR must lead to the simulated services and a logged reason, not to a
  // null pointer or an exception.
  auto fallback = CreateDisplayServices(without.DisplayName().toLatin1());
  EXPECT_TRUE(dynamic_cast<SimulatedDisplayServices*>(fallback.get()));
  // With the newest line first, index 1 belongs to the first choice and index 0 to the fallback.
  const QStringList log = GlobalMethods::DebugLog();  // newest first
  ASSERT_EQ(log.size(), 2);
  EXPECT_TRUE(log[1].startsWith("Lumetra: display services: X11 RandR 1.")) << log[1].toStdString();
  EXPECT_TRUE(log[0].startsWith("Lumetra: display services: simulated, because"))
      << log[0].toStdString();
  EXPECT_TRUE(log[0].contains("RandR")) << log[0].toStdString();
}

}  // namespace
