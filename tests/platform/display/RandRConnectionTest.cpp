/*
 * Checks how RandR state is read, changed and followed, partly against X servers started for each
 * test and partly on a state built by hand with no server. The tests that follow changes share one
 * path: read a state, drain the queued notices, change the server through xrandr, let MarkStale
 * turn the new notices into a Stale, and have Refresh read again what it names. The result is
 * compared with a whole ReadState made after the change. The order matters, because MarkStale
 * judges notices against the state read before them, and Refresh updates its state in place, so
 * the tests copy a state before refreshing it.
 */
#include <gtest/gtest.h>
#include <xcb/randr.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "base/RuntimeException.h"
#include "platform/display/RandRConnection.h"
#include "platform/x11/X11Connection.h"
#include "support/EdidBuilder.h"
#include "support/XorgDummyServer.h"

namespace {

// The pointer leads into s.outputs, so it holds only while that state lives and its outputs stay
// unchanged. It is null when no output has the name, and the first match wins.
const RandR::Output* OutputNamed(const RandR::ScreenState& s, const QString& name) {
  for (const RandR::Output& o : s.outputs)
    if (o.name == name) return &o;
  return nullptr;
}

// The rate is the clock over the product of the totals: 148500000 / (2200 * 1125) = 60. The
// interlaced row gives 30 frames, doubled to 60. The double scan row gives 25175000 / (800 * 525)
// = 59.94, halved to 29.97. A zero clock or total must give 0.
TEST(RandRRefreshRateTest, FollowsTheScanRules) {
  struct Row {
    quint64 clock;
    quint32 hTotal, vTotal;
    bool interlaced, doubleScan;
    double hz;
  } rows[] = {
      {148500000, 2200, 1125, false, false, 60.0},
      {74250000, 2200, 1125, true, false, 60.0},  // two fields per frame
      {25175000, 800, 525, false, true, 29.97},   // each line drawn twice
      {25175000, 0, 525, false, false, 0},        // zero totals never divide
      {25175000, 800, 0, false, false, 0},
      {0, 800, 525, false, false, 0},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(RandR::RefreshRate(r.clock, r.hTotal, r.vTotal, r.interlaced, r.doubleScan), r.hz,
                0.01)
        << r.clock << " " << r.hTotal << " " << r.vTotal;
}

TEST(RandRConnectionTest, ReadsOutputsModesAndEdidFromTheServer) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  const QByteArray edid = EdidBuilder{}.Build();
  // Both changes are made before the connection opens, so the reads below have to find them by
  // asking the server, not through notices.
  ASSERT_TRUE(server.EnableOutput("DUMMY1", "1024x768", 2048, 0));
  ASSERT_TRUE(server.SetEdid("DUMMY1", edid));

  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  const RandR::ScreenState first = connection->ReadState();
  // The count must still be 1 after two reads, so the second may not probe again. The checks below
  // use the second state, which shows that a read without a probe still carries the EDID, the
  // modes and the CRTCs.
  const RandR::ScreenState second = connection->ReadState();
  EXPECT_EQ(RandRConnection::ProbeCount(), 1);

  EXPECT_EQ(second.outputs.size(), 16);
  const RandR::Output* primary = OutputNamed(second, "DUMMY0");
  const RandR::Output* other = OutputNamed(second, "DUMMY1");
  ASSERT_TRUE(primary && other);
  EXPECT_EQ(second.primary, primary->id);
  EXPECT_TRUE(primary->edid.isEmpty());
  EXPECT_EQ(other->edid, edid);
  // An output that is off has CRTC 0, so this comes before the lookup. From here the checks follow
  // the ids: output to CRTC, CRTC to mode, and back from the CRTC to its outputs.
  ASSERT_NE(other->crtc, 0u);
  const RandR::Crtc* crtc = second.FindCrtc(other->crtc);
  ASSERT_TRUE(crtc);
  EXPECT_EQ(crtc->x, 2048);
  EXPECT_EQ(crtc->outputs, QList<quint32>{other->id});
  const RandR::Mode* mode = second.FindMode(crtc->mode);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->width, 1024);
  EXPECT_EQ(mode->height, 768);
  EXPECT_GT(mode->refreshHz, 40);
  // The screen reaches to the right edge of DUMMY1, which starts at 2048 and is 1024 wide, so
  // 3072.
  EXPECT_EQ(second.width, 2048 + 1024);
  EXPECT_FALSE(OutputNamed(second, "DUMMY2")->connected);
}

TEST(RandRConnectionTest, RefusesAServerWithoutRandR) {
  XorgDummyServer server;
  START_XVFB_WITHOUT_RANDR_OR_SKIP(server);
  QString why;
  // Refusal is a null result with the reason in why, not an exception. The reason has to name
  // RandR so that it can be told from a server that cannot be reached.
  EXPECT_EQ(RandRConnection::Open(server.DisplayName().toLatin1(), &why), nullptr);
  EXPECT_TRUE(why.contains("RandR")) << why.toStdString();
}

TEST(RandRConnectionTest, SurvivesTheServerGoingAway) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  // Each call answers the loss in its own way. DrainNotices comes first and has to return an empty
  // list without throwing, ReadState throws, and Grab returns an error number.
  server.Stop();
  EXPECT_TRUE(connection->DrainNotices().isEmpty());
  EXPECT_THROW(connection->ReadState(), PlatformException);
  EXPECT_FALSE(connection->IsAlive());
  EXPECT_EQ(connection->Grab(), RandR::Error::kInvalidConnection);
}

TEST(RandRConnectionTest, ReportsRefusedRequestsAsErrorNumbers) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  const RandR::ScreenState state = connection->ReadState();
  // One past the maximum is the smallest width out of range, while the height is an ordinary one,
  // so the width alone is what gets refused.
  EXPECT_EQ(connection->SetScreenSize(state.maxWidth + 1, 768, 300, 200),
            RandR::Error::kRangeCheck);
  const RandR::Output* primary = OutputNamed(state, "DUMMY0");
  ASSERT_TRUE(primary);
  const RandR::Crtc* crtc = state.FindCrtc(primary->crtc);
  ASSERT_TRUE(crtc);
  // A mode the output does not list.
  RandR::CrtcSetting setting{crtc->id, 0, 0, 0xFFFFFF, 1, {primary->id}};
  // The configuration timestamp comes from the read just made, so the request is not turned down
  // as outdated before its mode is looked at.
  EXPECT_EQ(connection->SetCrtc(setting, state.configTimestamp), RandR::Error::kIllegalArgument);
  // A refused request, unlike a lost server, leaves the connection usable.
  EXPECT_TRUE(connection->IsAlive());
}

}  // namespace

namespace {

// One output driven at 1920 x 1080, one connected and off, a CRTC free.
RandR::ScreenState TwoOutputs() {
  // Modes are 0x50 and 0x51, CRTCs 0x40 and 0x41, outputs 0x60 and 0x61. No id is shared between
  // kinds, so a lookup in the wrong list finds nothing. The notice rows below are written against
  // these numbers, and changing one here changes what they mean.
  RandR::ScreenState s;
  s.width = 1920;
  s.height = 1080;
  s.mmWidth = 508;
  s.mmHeight = 286;
  s.configTimestamp = 100;
  s.modes = {{0x50, "1920x1080", 1920, 1080, 60.0, false, false},
             {0x51, "1280x720", 1280, 720, 60.0, false, false}};
  // Position and rotation stay at the type's defaults. The row "a CRTC as read" sends 0, 0 and
  // rotation 1 and counts on those being equal.
  RandR::Crtc on;
  on.id = 0x40;
  on.mode = 0x50;
  on.width = 1920;
  on.height = 1080;
  on.outputs = {0x60};
  RandR::Crtc off;
  off.id = 0x41;
  s.crtcs = {on, off};
  for (quint32 id : {0x60u, 0x61u}) {
    RandR::Output o;
    o.id = id;
    o.name = id == 0x60 ? "DP-1" : "DP-2";
    o.connected = true;
    // This has to agree with the CRTC's own list of outputs above: 0x60 runs on 0x40, and 0x61 has
    // CRTC 0, which means off.
    o.crtc = id == 0x60 ? 0x40 : 0;
    o.crtcs = {0x40, 0x41};
    o.modes = {0x50, 0x51};
    s.outputs.append(o);
  }
  return s;
}

}  // namespace

TEST(RandRStaleTest, ANoticeMarksWhatItSaysChangedAndARepeatNothing) {
  using Kind = RandR::Notice::Kind;
  // The atom is a made-up number. MarkStale is told which atom is the EDID's, so any value will do
  // as long as the row for another property uses a different one.
  constexpr quint32 kEdid = 0x99;
  // The defaults repeat what TwoOutputs holds, including configuration 100 and the size in
  // millimetres, so a row differs from the read only in what it passes. The kind is left at the
  // type's default, which the rows take to be the screen's.
  const auto screen = [](int width, int height, quint64 config = 100) {
    return RandR::Notice{.configTimestamp = config,
                         .width = width,
                         .height = height,
                         .mmWidth = 508,
                         .mmHeight = 286};
  };
  const auto crtc = [](quint32 id, quint32 mode, int x = 0, int y = 0, quint16 rotation = 1) {
    return RandR::Notice{
        .kind = Kind::Crtc, .id = id, .x = x, .y = y, .mode = mode, .rotation = rotation};
  };
  // An output notice can make two CRTCs stale. In "an output moved", 0x60 was read on 0x40 and the
  // notice puts it on 0x41, so the one it left and the one it joined are both expected. "An output
  // off as read" passes CRTC 0 and mode 0, and no CRTC is marked.
  const auto output = [](quint32 id, quint32 onCrtc, quint32 mode, bool connected = true,
                         quint64 config = 100) {
    return RandR::Notice{.kind = Kind::Output,
                         .id = id,
                         .configTimestamp = config,
                         .mode = mode,
                         .crtc = onCrtc,
                         .connected = connected};
  };
  const auto property = [](quint32 id, quint32 atom) {
    return RandR::Notice{.kind = Kind::OutputProperty, .id = id, .property = atom};
  };
  // Each row pairs one notice with the marks it must leave. An id the read does not know (CRTC
  // 0x42, output 0x62) or a newer configuration (101 against 100) asks for everything. A known
  // CRTC with the unknown mode 0x77 asks for the screen as well as that CRTC.
  struct Row {
    const char* what;
    RandR::Notice notice;
    bool everything, screen, primary;
    QSet<quint32> crtcs, edids;
  } rows[] = {
      {"a screen as read", screen(1920, 1080), false, false, false, {}, {}},
      {"a larger screen", screen(3200, 1080), false, true, false, {}, {}},
      {"a new configuration", screen(1920, 1080, 101), true, false, false, {}, {}},
      {"a CRTC as read", crtc(0x40, 0x50), false, false, false, {}, {}},
      {"a CRTC off as read", crtc(0x41, 0), false, false, false, {}, {}},
      {"another mode", crtc(0x40, 0x51), false, false, false, {0x40}, {}},
      {"moved", crtc(0x40, 0x50, 0, 200), false, false, false, {0x40}, {}},
      {"turned", crtc(0x40, 0x50, 0, 0, 2), false, false, false, {0x40}, {}},
      {"a CRTC turned on", crtc(0x41, 0x51, 1920, 0), false, false, false, {0x41}, {}},
      {"a mode unknown yet", crtc(0x40, 0x77), false, true, false, {0x40}, {}},
      {"an unknown CRTC", crtc(0x42, 0x50), true, false, false, {}, {}},
      // The primary output or a physical size may have changed: repeats
      // read the primary and the outputs alone.
      {"an output as read", output(0x60, 0x40, 0x50), false, false, true, {}, {}},
      {"an output off as read", output(0x61, 0, 0), false, false, true, {}, {}},
      {"an output turned on", output(0x61, 0x41, 0x51), false, false, true, {0x41}, {}},
      {"an output moved", output(0x60, 0x41, 0x50), false, false, true, {0x40, 0x41}, {}},
      {"its CRTC's mode", output(0x60, 0x40, 0x51), false, false, true, {0x40}, {}},
      {"unplugged", output(0x61, 0, 0, false), false, false, true, {}, {0x61}},
      {"a mode added to it", output(0x60, 0x40, 0x50, true, 101), true, false, false, {}, {}},
      {"an unknown output", output(0x62, 0, 0), true, false, false, {}, {}},
      {"its EDID", property(0x61, kEdid), false, false, false, {}, {0x61}},
      {"another property", property(0x61, 0x98), false, false, false, {}, {}},
      {"an output or CRTC came or went",
       RandR::Notice{Kind::Resources},
       true,
       false,
       false,
       {},
       {}},
  };
  const RandR::ScreenState read = TwoOutputs();
  for (const Row& row : rows) {
    // MarkStale adds to the marks it is given, so each row starts with none.
    RandR::Stale stale;
    RandR::MarkStale(read, kEdid, row.notice, stale);
    EXPECT_EQ(stale.everything, row.everything) << row.what;
    // Reading everything covers the finer marks, so they are not compared here, and the values
    // those rows give for them mean nothing.
    if (stale.everything) continue;
    EXPECT_EQ(stale.screen, row.screen) << row.what;
    EXPECT_EQ(stale.primary, row.primary) << row.what;
    // Notices never ask for this. It is set by callers who want the server's timestamps compared,
    // as the tests below do.
    EXPECT_FALSE(stale.unheard) << row.what;
    EXPECT_EQ(stale.crtcs, row.crtcs) << row.what;
    EXPECT_EQ(stale.edids, row.edids) << row.what;
  }
}

// What the notices of a change name, read again into the read from before
// it, gives what a whole read gives after it; so does asking the server's
// timestamps what changed unheard. The notices the server sends again when
// the client selects RandR input anew, as Qt does for each screen it reads,
// name nothing but the primary output.
TEST(RandRConnectionTest, ReadingWhatTheNoticesNameCatchesUpWithTheServer) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  ASSERT_TRUE(server.EnableOutput("DUMMY1", "1024x768", 2048, 0));
  QString why;
  // The X11 connection is shared with the test because the select request further down has to come
  // from the same client whose notices are drained.
  std::shared_ptr<X11Connection> x11 = X11Connection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(x11) << why.toStdString();
  std::unique_ptr<RandRConnection> connection = RandRConnection::Open(x11, &why);
  ASSERT_TRUE(connection) << why.toStdString();
  // The command is not run here but when the row's turn comes. The arguments are captured by value
  // because this lambda's parameter is gone by then.
  const auto xrandr = [&](const QStringList& arguments) {
    return [&server, arguments] { return server.Xrandr(arguments) == 0; };
  };
  const auto edid = [&](QByteArray blob) {
    return [&server, blob] { return server.SetEdid("DUMMY0", blob); };
  };
  // The rows build on each other and cannot be reordered freely: the output goes on after it went
  // off, and the mode taken off is the one added in the row before.
  struct Row {
    const char* what;
    std::function<bool()> change;
    bool everything;  // the notices name more than the server can be asked in one go
    bool unheard;     // the timestamps show it
  } rows[] = {
      {"a mode", xrandr({"--output", "DUMMY1", "--mode", "800x600"}), false, true},
      {"a place", xrandr({"--output", "DUMMY1", "--pos", "2048x100"}), false, true},
      {"the primary output", xrandr({"--output", "DUMMY1", "--primary"}), false, false},
      {"an EDID", edid(EdidBuilder{}.Build()), false, false},
      {"another EDID", edid(EdidBuilder{.name = "OTHER"}.Build()), false, false},
      {"no EDID", edid({}), false, false},
      {"an output off", xrandr({"--output", "DUMMY1", "--off"}), false, true},
      {"an output on", xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--pos", "2048x0"}),
       false, true},
      {"a mode added",
       [&] {
         // The added mode runs at 72250000 / (1560 * 772), about 60 Hz. Making it is not enough:
         // only the second command ties it to an output.
         return server.Xrandr({"--newmode", "1200x720_added", "72.25", "1200", "1260", "1380",
                               "1560", "720", "723", "733", "772", "-hsync", "+vsync"}) == 0 &&
                server.Xrandr({"--addmode", "DUMMY1", "1200x720_added"}) == 0;
       },
       true, true},
      // The server tells nothing of a mode taken off an output: the
      // output's next change, a rate that keeps the screen's size, shows it.
      {"a mode taken off, then the rate",
       [&] {
         // DUMMY1 runs 1024x768 by now, not the mode being taken off. Setting 60 and then 85 makes
         // at least one real change whichever rate ran before.
         return server.Xrandr({"--delmode", "DUMMY1", "1200x720_added"}) == 0 &&
                server.Xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--rate", "60"}) == 0 &&
                server.Xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--rate", "85"}) == 0;
       },
       false, true},
      // Last: each xrandr fits the screen to the outputs again.
      {"a larger screen", xrandr({"--fb", "4000x1600"}), false, true},
  };
  for (const Row& row : rows) {
    const RandR::ScreenState before = connection->ReadState();
    // What is queued up to here is already in the state just read. Dropping it leaves only the
    // notices of the change itself for the marks below.
    connection->DrainNotices();
    // Stopping here matters, because a change that failed would leave both reads equal and the
    // comparison would pass for nothing.
    ASSERT_TRUE(row.change()) << row.what;
    RandR::Stale stale;
    for (const RandR::Notice& notice : connection->DrainNotices())
      RandR::MarkStale(before, connection->EdidAtom(), notice, stale);
    const RandR::ScreenState after = connection->ReadState();
    EXPECT_EQ(stale.everything, row.everything) << row.what;
    RandR::ScreenState caughtUp = before;
    EXPECT_TRUE(connection->Refresh(caughtUp, stale)) << row.what;
    // The notices' read leaves the CRTCs' timestamp for the next list to ask.
    caughtUp.timestamp = after.timestamp;
    EXPECT_TRUE(caughtUp == after) << row.what;
    if (row.unheard) {
      // This starts from the old state again and uses no notices at all. The timestamp is not
      // patched as above, so this way of reading has to bring it up to date too. Rows for the
      // primary output and the EDID skip it, since no timestamp shows those changes.
      RandR::ScreenState asked = before;
      EXPECT_TRUE(connection->Refresh(asked, RandR::Stale{.unheard = true})) << row.what;
      EXPECT_TRUE(asked == after) << row.what;
    }

    const xcb_void_cookie_t select = xcb_randr_select_input_checked(
        x11->get(), x11->Root(),
        XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
            XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    // Checking the request waits for the server to have handled it, so the notices it sends in
    // answer have arrived before the drain below. The result is an error to be freed, or null,
    // which free accepts.
    free(xcb_request_check(x11->get(), select));
    const QList<RandR::Notice> repeated = connection->DrainNotices();
    RandR::Stale again;
    for (const RandR::Notice& notice : repeated)
      RandR::MarkStale(after, connection->EdidAtom(), notice, again);
    EXPECT_FALSE(again.everything || again.screen || !again.crtcs.isEmpty() ||
                 !again.edids.isEmpty())
        << row.what << ": " << repeated.size() << " notices repeated";
  }
}

namespace {

// What a read shows, whose order tells nothing: of the server's modes
// those an output lists or a CRTC runs (no notice tells of a mode made or
// removed that none uses, nor of the order of the server's list, which
// follows the outputs'), by id; the CRTCs by id (the server lists the
// primary output's first, and tells nothing when that output goes off);
// and no CRTCs' timestamp, which the notices' read leaves for the next list.
RandR::ScreenState Shown(RandR::ScreenState s) {
  // The state is a copy, so the caller's keeps its order and its modes.
  const auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
  std::sort(s.crtcs.begin(), s.crtcs.end(), byId);
  QSet<quint32> used;
  for (const RandR::Output& output : s.outputs)
    for (quint32 mode : output.modes) used.insert(mode);
  // A CRTC that is off adds mode 0, which matches no mode in the list.
  for (const RandR::Crtc& crtc : s.crtcs) used.insert(crtc.mode);
  QList<RandR::Mode> modes;
  for (const RandR::Mode& mode : s.modes)
    if (used.contains(mode.id)) modes.append(mode);
  std::sort(modes.begin(), modes.end(), byId);
  s.modes = {};
  for (const RandR::Mode& mode : modes) s.modes.Add(mode);
  s.timestamp = 0;
  return s;
}

// Where two reads differ, in a few words.
std::string Difference(const RandR::ScreenState& a, const RandR::ScreenState& b) {
  QStringList words;
  if (a.width != b.width || a.height != b.height || a.mmWidth != b.mmWidth ||
      a.mmHeight != b.mmHeight)
    words << QStringLiteral("screen %1x%2 / %3x%4")
                 .arg(a.width)
                 .arg(a.height)
                 .arg(b.width)
                 .arg(b.height);
  if (a.primary != b.primary) words << "primary";
  if (a.configTimestamp != b.configTimestamp || a.timestamp != b.timestamp) words << "timestamps";
  if (!(a.modes == b.modes))
    words << QStringLiteral("%1 / %2 modes").arg(a.modes.size()).arg(b.modes.size());
  for (const RandR::Output& output : a.outputs) {
    // Only the outputs of the first state are walked. One found only in the second shows up below
    // as a difference in order, because the id lists are then unequal. Two mode lists of equal
    // length but other contents read like "2 / 2 modes".
    const RandR::Output* other = b.FindOutput(output.id);
    if (!other)
      words << output.name + " only in the first";
    else if (output.modes != other->modes)
      words << QStringLiteral("%1 lists %2 / %3 modes")
                   .arg(output.name)
                   .arg(output.modes.size())
                   .arg(other->modes.size());
    else if (!(output == *other))
      words << output.name;
  }
  for (const RandR::Crtc& crtc : a.crtcs) {
    const RandR::Crtc* other = b.FindCrtc(crtc.id);
    if (!other || !(crtc == *other)) words << QStringLiteral("CRTC %1").arg(crtc.id);
  }
  const auto order = [](const auto& list) {
    QList<quint32> ids;
    for (const auto& item : list) ids << item.id;
    return ids;
  };
  if (order(a.outputs) != order(b.outputs)) words << "the outputs' order";
  if (order(a.crtcs) != order(b.crtcs)) words << "the CRTCs' order";
  // The caller builds this text only when the states differ, so nothing found above leaves just
  // the fields not compared one by one. For two equal states the words would be wrong.
  if (words.isEmpty()) words << "the screen's limits or depth";
  return words.join(", ").toStdString();
}

}  // namespace

// Changes of every kind, drawn at random: modes made, added to an output,
// taken off and removed, modes and rates set, outputs off and on, the
// primary moved, outputs placed. After each change that is told, the read
// kept by its notices alone gives what a whole read gives, the changes told
// of by nothing (a mode made, taken off or removed) included; after every
// change, so does an online list's read. LUMETRA_TEST_SEED replays a run.
TEST(RandRConnectionTest, ReadingWhatTheNoticesNameKeepsUpWithRandomChanges) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  const QStringList names = {"DUMMY0", "DUMMY1", "DUMMY2", "DUMMY3"};
  for (int i = 1; i < names.size(); ++i)
    ASSERT_TRUE(server.EnableOutput(names[i], "1024x768", 1024 * i, 0));
  QString why;
  std::shared_ptr<X11Connection> x11 = X11Connection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(x11) << why.toStdString();
  std::unique_ptr<RandRConnection> connection = RandRConnection::Open(x11, &why);
  ASSERT_TRUE(connection) << why.toStdString();

  bool given = false;
  // The flag and not the value decides, so 0 can be replayed too. A variable that is unset or not
  // a number leaves it false, and a new seed is drawn.
  const uint fromEnvironment = qEnvironmentVariable("LUMETRA_TEST_SEED").toUInt(&given);
  const uint seed = given ? fromEnvironment : std::random_device{}();
  SCOPED_TRACE("LUMETRA_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // Gives 0 to n - 1 and needs n of at least 1, so the cases below check for an empty list first.
  // The standard leaves the distribution's method open, so a seed repeats a run only with the same
  // standard library.
  const auto below = [&](qsizetype n) {
    return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random));
  };

  // The id of the mode an output runs, or 0 when it is off.
  const auto runs = [](const RandR::ScreenState& s, const RandR::Output& output) {
    const RandR::Crtc* crtc = output.crtc ? s.FindCrtc(output.crtc) : nullptr;
    return crtc ? crtc->mode : 0u;
  };
  // Modes of one size at several rates can share a name, so xrandr is given the id, which it
  // accepts in hexadecimal.
  const auto hex = [](quint32 id) { return "0x" + QString::number(id, 16); };

  QStringList made;  // the modes this test made that the server still holds
  int madeCount = 0;
  // The first is kept up by Refresh alone and never replaced by a whole read, so an error would
  // carry on into later steps. The second is the last whole read, from which the next change is
  // drawn.
  RandR::ScreenState kept = connection->ReadState(), now = kept;
  connection->DrainNotices();
  bool untold = false;  // a change told by nothing since the last told one
  // A draw that finds nothing to change draws again.
  for (int step = 0, draws = 0; step < 50 && draws < 1000; ++draws) {
    // These pointers lead into the last whole read, which is replaced at the end of a step, so
    // they are collected anew for each draw.
    QList<const RandR::Output*> on, connected;
    for (const QString& name : names) {
      const RandR::Output* output = OutputNamed(now, name);
      ASSERT_TRUE(output && output->connected) << name.toStdString();
      connected << output;
      if (output->crtc) on << output;
    }
    // What a made mode is to each output.
    const auto modeId = [&](const QString& name) {
      for (const RandR::Mode& mode : now.modes)
        if (mode.name == name) return mode.id;
      // Reached when no mode has the name. No output lists mode 0, so the check below then answers
      // no. It is 0u because both returns must have the same type.
      return 0u;
    };
    const auto lists = [&](const RandR::Output& output, const QString& name) {
      return output.modes.contains(modeId(name));
    };

    QStringList command;
    bool silent = false;
    // Adding and taking off a mode have two of the nine numbers each and so come up twice as
    // often. A continue in a case goes to the next draw, skipping the command and the checks.
    switch (below(9)) {
      case 0: {
        // Widths run from 800 to 1272 in steps of 8 and heights from 600 to 894 in steps of 6.
        // Sizes may repeat, but the counter never goes back, so a name is not used twice, even
        // after its mode was removed.
        const int width = 800 + 8 * int(below(60)), height = 600 + 6 * int(below(50));
        const QString name = QStringLiteral("%1x%2_r%3").arg(width).arg(height).arg(++madeCount);
        // The totals are the width plus 200 and the height plus 30, at 60 Hz. For 800x600 that is
        // 1000 * 630 * 60 / 1e6 = 37.8 MHz. The last number of each group of four below has to
        // match these totals.
        const double clock = (width + 200) * (height + 30) * 60 / 1e6;
        command = {"--newmode", name, QString::number(clock, 'f', 3)};
        for (int at : {width, width + 40, width + 100, width + 200, height, height + 3, height + 10,
                       height + 30})
          command << QString::number(at);
        made << name;
        silent = true;
        break;
      }
      case 1:
      case 2: {  // a made mode added to an output that lacks it
        QList<std::pair<QString, QString>> choices;
        for (const QString& name : made)
          for (const RandR::Output* output : connected)
            if (!lists(*output, name)) choices.append({output->name, name});
        if (choices.isEmpty()) continue;
        const auto& [output, name] = choices[below(choices.size())];
        command = {"--addmode", output, name};
        break;
      }
      case 3:
      case 4: {  // taken off an output that lists it and does not run it
        QList<std::pair<QString, QString>> choices;
        for (const QString& name : made)
          for (const RandR::Output* output : connected)
            if (lists(*output, name) && runs(now, *output) != modeId(name))
              choices.append({output->name, name});
        if (choices.isEmpty()) continue;
        const auto& [output, name] = choices[below(choices.size())];
        command = {"--delmode", output, name};
        silent = true;
        break;
      }
      case 5: {  // removed where no output lists it
        QStringList choices;
        // Looking at these four outputs is enough, since made modes are added to no others.
        for (const QString& name : made)
          if (std::none_of(connected.begin(), connected.end(),
                           [&](const RandR::Output* o) { return lists(*o, name); }))
            choices << name;
        if (choices.isEmpty()) continue;
        const QString name = choices[below(choices.size())];
        command = {"--rmmode", name};
        // The list changes before the command runs. That cannot leave it wrong for a later step,
        // because a failing command ends the test.
        made.removeOne(name);
        silent = true;
        break;
      }
      case 6: {  // a mode of its own, often another rate of its size
        const RandR::Output* output = connected[below(connected.size())];
        QList<quint32> choices = output->modes;
        // For an output that is on, half the draws keep only other modes of the same size, so that
        // the rate changes and the size does not. If there are none, the whole list is used again,
        // which also keeps the draw below from an empty list.
        if (const RandR::Mode* current = now.FindMode(runs(now, *output)); current && below(2)) {
          choices.clear();
          for (quint32 id : output->modes)
            if (const RandR::Mode* m = now.FindMode(id); m && m->width == current->width &&
                                                         m->height == current->height &&
                                                         id != current->id)
              choices << id;
          if (choices.isEmpty()) choices = output->modes;
        }
        command = {"--output", output->name, "--mode", hex(choices[below(choices.size())])};
        // An output that was off is placed at the right edge of the current screen, clear of the
        // others.
        if (!output->crtc) command << "--pos" << QStringLiteral("%1x0").arg(now.width);
        break;
      }
      case 7: {  // off, or on again, keeping one on
        const RandR::Output* output = connected[below(connected.size())];
        // Leaving the last running output on is also what lets the case below draw from the
        // outputs that are on without checking for an empty list.
        if (output->crtc && on.size() > 1)
          command = {"--output", output->name, "--off"};
        else if (!output->crtc)
          command = {"--output", output->name,
                     "--mode",   "1024x768",
                     "--pos",    QStringLiteral("%1x%2").arg(below(3) * 512).arg(now.height)};
        else
          continue;
        break;
      }
      case 8:
        if (below(2)) {
          command = {"--output", connected[below(connected.size())]->name, "--primary"};
        } else {
          const RandR::Output* output = on[below(on.size())];
          command = {"--output", output->name, "--pos",
                     QStringLiteral("%1x%2").arg(below(40) * 64).arg(below(20) * 48)};
        }
        break;
    }
    // The step is counted here, so draws that found nothing to change do not use up the fifty.
    SCOPED_TRACE("step " + std::to_string(step++) + ": xrandr " + command.join(' ').toStdString());
    ASSERT_EQ(server.Xrandr(command), 0);

    RandR::Stale stale;
    // The notices are judged against this copy, and the second read below starts from it, since
    // the kept state is updated in place in between.
    const RandR::ScreenState before = kept;
    for (const RandR::Notice& notice : connection->DrainNotices())
      RandR::MarkStale(before, connection->EdidAtom(), notice, stale);
    const RandR::ScreenState whole = connection->ReadState();
    connection->Refresh(kept, stale);
    // A mode made brings no notice, so the flag goes up and the kept state is not compared. If the
    // primary output then moves, its notice clears the flag, and the kept state must match again,
    // with the made mode included if it is in use. A command that brings no notice though one
    // could be expected leaves the flag as it was.
    untold = !stale.Any() && (untold || silent);
    if (!untold) ASSERT_TRUE(Shown(kept) == Shown(whole)) << Difference(Shown(kept), Shown(whole));

    RandR::Stale listing = stale;
    // Asking the timestamps on top of the notices has to find the silent changes too. This is
    // therefore checked after every step and on the states as they are, with order, unused modes
    // and timestamps included.
    listing.unheard = true;
    RandR::ScreenState listed = before;
    connection->Refresh(listed, listing);
    ASSERT_TRUE(listed == whole) << Difference(listed, whole);
    now = whole;
  }
}
