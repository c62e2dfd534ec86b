/*
 * Checks how a snapshot of X RandR resources becomes a list of displays, and how two such lists
 * are compared to give change notices. Each model test fills a Machine with outputs and CRTCs,
 * edits its state directly where needed, builds a model and reads the displays back by output id.
 * An output and its CRTC refer to each other through separate fields, so a test that turns a
 * display on or off has to keep both sides in step. Rotation and scale are set after Drive, which
 * resets the CRTC.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/display/RandRDisplayModel.h"
#include "support/EdidBuilder.h"

namespace {

using namespace DisplayChangeFlags;
namespace Flags = DisplayModeFlags;

// Sets the id alone and leaves the rest at the defaults of RandR::Crtc, so assigning the result to
// a CRTC also wipes its rotation, scale and outputs.
RandR::Crtc Off(quint32 id) {
  RandR::Crtc c;
  c.id = id;
  return c;
}

// RandR resources of a small machine: three modes, three CRTCs, outputs
// added by each test.
struct Machine {
  // Open to the tests, which change it between builds; Build reads it as it stands at the call.
  RandR::ScreenState s;

  Machine() {
    s.width = 3000;
    s.height = 1200;
    s.minWidth = s.minHeight = 64;
    s.maxWidth = s.maxHeight = 16384;
    // 0x50 and 0x53 share size and rate and differ only in the interlaced flag, so a test can tell
    // whether that flag counts when modes are matched.
    s.modes = {{0x50, "1920x1080", 1920, 1080, 60.0, false, false},
               {0x51, "1280x720", 1280, 720, 60.0, false, false},
               {0x52, "1440x900u", 1440, 900, 59.9, false, false},  // a mode a user added
               {0x53, "1920x1080i", 1920, 1080, 60.0, true, false}};
    for (quint32 id : {0x40u, 0x41u, 0x42u}) s.crtcs.append(Off(id));
  }

  // The reference returned points into s.outputs, so use it before adding another output, which
  // may move the list.
  RandR::Output& AddOutput(quint32 id, const QString& name, quint32 crtc = 0,
                           QByteArray edid = {}) {
    RandR::Output o;
    o.id = id;
    o.name = name;
    o.connected = true;
    // Only the output's side of the link. The output becomes active once Drive gives this CRTC a
    // mode and lists the output there.
    o.crtc = crtc;
    o.crtcs = {0x40, 0x41, 0x42};
    o.modes = {0x50, 0x51, 0x52, 0x53};
    // Counts from the front of the mode list: with 1, the first mode, here 0x50, is the server's
    // preferred one.
    o.preferredCount = 1;
    o.edid = std::move(edid);
    s.outputs.append(o);
    return s.outputs.last();
  }

  // The mode must be one in s.modes, since the CRTC takes its size from there. The reference
  // returned lets a test add rotation or scale on top.
  RandR::Crtc& Drive(quint32 crtc, QList<quint32> outputs, quint32 mode, int x, int y) {
    for (RandR::Crtc& c : s.crtcs)
      if (c.id == crtc) {
        const RandR::Mode* m = s.FindMode(mode);
        // Starting from a blank CRTC means a second Drive, as in the change rows below, leaves
        // nothing behind from the first.
        c = Off(crtc);
        c.x = x;
        c.y = y;
        c.width = m->width;
        c.height = m->height;
        c.mode = mode;
        c.outputs = std::move(outputs);
        return c;
      }
    // An unknown id ends the test with an exception instead of letting it go on with a CRTC that
    // was never set up.
    throw std::logic_error("no such CRTC");
  }

  RandRDisplayModel Build() const { return RandRDisplayModel::Build(s); }
};

// A mode the display doesn't list gives all bits set, which equals none of the flag sets expected
// here; returning 0 would look like a listed mode without flags.
quint32 FlagsOf(const RandRDisplay& d, quint32 xid) {
  for (const RandRModeRef& m : d.Modes())
    if (m->Xid() == xid) return m->IOFlags();
  return 0xFFFFFFFF;
}

// Rows two and three differ only in usableEdid: an unadvertised mode loses kSafe only when there
// is a usable EDID to miss it from. Preference adds kDefault and kNative together.
TEST(RandRModeFlagsTest, SafeOnlyWhereTheMonitorAdvertisesTheMode) {
  struct Row {
    bool preferred, interlaced, usableEdid, advertised;
    quint32 flags;
  } rows[] = {
      {false, false, true, true, Flags::kValid | Flags::kSafe},
      {false, false, true, false, Flags::kValid},  // added by a user: goes through confirmation
      {false, false, false, false, Flags::kValid | Flags::kSafe},  // no EDID to judge by
      {true, false, true, true, Flags::kValid | Flags::kSafe | Flags::kDefault | Flags::kNative},
      {false, true, true, true, Flags::kValid | Flags::kSafe | Flags::kInterlaced},
  };
  for (const Row& r : rows)
    EXPECT_EQ(RandRModeFlags(r.preferred, r.interlaced, r.usableEdid, r.advertised), r.flags)
        << r.preferred << r.interlaced << r.usableEdid << r.advertised;
}

TEST(RandRDisplayModelTest, ConnectedOutputsAreDisplaysAndTheActiveOnesHaveGeometry) {
  Machine m;
  m.AddOutput(0x60, "HDMI-1", 0x40);
  m.AddOutput(0x61, "eDP-1", 0x41);
  m.AddOutput(0x62, "DP-1");  // connected, turned off
  // Connected is what counts for being in the model: this output is left out, while DP-1, merely
  // off, stays in, hence three displays from four outputs.
  m.AddOutput(0x63, "DP-2").connected = false;
  // RandR's rotation is a bit mask in which 2 stands for 90 degrees counterclockwise; the model
  // counts the other way, so 270 is expected below.
  m.Drive(0x40, {0x60}, 0x50, 1280, 0).rotation = 2;  // rotated left
  m.Drive(0x41, {0x61}, 0x51, 0, 0);
  // eDP-1 was added second, so finding it at the head of the list shows that the primary output is
  // moved there.
  m.s.primary = 0x61;
  const RandRDisplayModel model = m.Build();

  ASSERT_EQ(model.displays.size(), 3);
  EXPECT_EQ(model.displays[0].connector, "eDP-1");  // the main display leads the list
  EXPECT_TRUE(model.displays[0].main);
  EXPECT_TRUE(model.displays[0].builtin);
  EXPECT_EQ(model.Main(), DisplayID(0x61));

  const RandRDisplay* hdmi = model.Find(0x60);
  ASSERT_TRUE(hdmi);
  EXPECT_TRUE(hdmi->active);
  EXPECT_FALSE(hdmi->builtin);
  EXPECT_EQ(hdmi->rotation, 270);
  EXPECT_EQ(hdmi->bounds.left, 1280);
  ASSERT_TRUE(hdmi->Current());
  EXPECT_EQ(hdmi->Current()->Xid(), 0x50u);
  EXPECT_EQ(hdmi->Current()->Width(), 1920);  // modes keep their own orientation

  const RandRDisplay* off = model.Find(0x62);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->active);
  EXPECT_FALSE(off->Current());
  EXPECT_EQ(off->bounds.width, 0);
  EXPECT_EQ(off->Modes().size(), 4);
  EXPECT_FALSE(model.Find(0x63));
}

TEST(RandRDisplayModelTest, MainFallsBackToTheFirstActiveOutput) {
  Machine m;
  m.AddOutput(0x60, "DP-1");
  m.AddOutput(0x61, "DP-2", 0x41);
  m.Drive(0x41, {0x61}, 0x51, 0, 0);
  m.s.primary = 0x60;  // primary, but off
  EXPECT_EQ(m.Build().Main(), DisplayID(0x61));

  // Index 1 is CRTC 0x41. The output still names that CRTC, so it is the CRTC's lack of a mode and
  // outputs that makes it inactive. With no active display left, Main has no value.
  m.s.crtcs[1].mode = 0;
  m.s.crtcs[1].outputs.clear();
  EXPECT_EQ(m.Build().Main(), std::nullopt);
}

TEST(RandRDisplayModelTest, TwoOutputsOnOneCrtcMirror) {
  Machine m;
  m.AddOutput(0x60, "DP-1", 0x40);
  m.AddOutput(0x61, "DP-2", 0x40);
  m.AddOutput(0x62, "DP-3", 0x41);
  m.Drive(0x40, {0x60, 0x61}, 0x51, 0, 0);
  // The same mode as the other two but on a CRTC of its own, which shows that equal modes alone
  // don't count as mirroring.
  m.Drive(0x41, {0x62}, 0x51, 1280, 0);
  const RandRDisplayModel model = m.Build();
  EXPECT_TRUE(model.Find(0x60)->mirrored);
  EXPECT_TRUE(model.Find(0x61)->mirrored);
  EXPECT_FALSE(model.Find(0x62)->mirrored);
}

TEST(RandRDisplayModelTest, ScalingTransformSetsTheSizeInPoints) {
  Machine m;
  m.AddOutput(0x60, "DP-1", 0x40);
  RandR::Crtc& crtc = m.Drive(0x40, {0x60}, 0x50, 0, 0);
  // Set after Drive, which would reset it. A scale of 0.5 halves the size in points: 1920 pixels
  // become 960 points. The scale applies to every mode of the output, not just the current one,
  // and all sizes here are even, so doubling gives back the exact pixels.
  crtc.scaleX = crtc.scaleY = 0.5;
  const RandRDisplayModel model = m.Build();
  // Find points into the model, so the model has to be a named variable that outlives the
  // reference.
  const RandRDisplay& d = *model.Find(0x60);
  for (const RandRModeRef& mode : d.Modes()) {
    EXPECT_EQ(mode->Width() * 2, mode->PixelWidth());
    EXPECT_EQ(mode->Height() * 2, mode->PixelHeight());
  }
  EXPECT_EQ(d.Current()->Width(), 960);
}

TEST(RandRDisplayModelTest, ModeFlagsFollowTheEdid) {
  EdidBuilder edid;  // advertises 1920 x 1080 at 60 Hz only among these
  // Established timings are a bit field of standard modes; zeros make sure none of them is
  // advertised.
  edid.established[0] = edid.established[1] = 0;
  Machine m;
  m.AddOutput(0x60, "DP-1", 0x40, edid.Build());
  m.AddOutput(0x61, "DP-2", 0x41);  // no EDID
  m.Drive(0x40, {0x60}, 0x50, 0, 0);
  m.Drive(0x41, {0x61}, 0x52, 1920, 0);
  const RandRDisplayModel model = m.Build();

  const RandRDisplay& withEdid = *model.Find(0x60);
  EXPECT_EQ(FlagsOf(withEdid, 0x50),
            Flags::kValid | Flags::kSafe | Flags::kDefault | Flags::kNative);
  EXPECT_EQ(FlagsOf(withEdid, 0x51), Flags::kValid);
  EXPECT_EQ(FlagsOf(withEdid, 0x52), Flags::kValid);
  // Same size and rate as the advertised mode, yet not safe, because interlacing is part of the
  // match.
  EXPECT_EQ(FlagsOf(withEdid, 0x53), Flags::kValid | Flags::kInterlaced);

  const RandRDisplay& without = *model.Find(0x61);
  for (quint32 xid : {0x51u, 0x52u}) EXPECT_EQ(FlagsOf(without, xid), Flags::kValid | Flags::kSafe);
  EXPECT_EQ(without.Current()->Xid(), 0x52u);
  // A missing EDID still yields information, holding just the preferences key and the connector.
  // An EDID that is present but unusable yields none, as a later test checks.
  EXPECT_EQ(without.information->Value("IODisplayPrefsKey").toString(), without.stableIdentity);
  EXPECT_EQ(without.information->Value("IODisplayLocation").toString(), "DP-2");
  EXPECT_EQ(without.information->KeyCount(), 2);
  EXPECT_EQ(withEdid.information->Value("IODisplayLocation").toString(), "DP-1");
}

TEST(RandRDisplayModelTest, WithoutAPreferredModeFromTheServerTheEdidsFirstTimingIsPreferred) {
  // The EDID's first detailed timing is 1920 x 1080 at 60 Hz, listed second here.
  const QByteArray edid = EdidBuilder{}.Build();
  const quint32 preferred = Flags::kDefault | Flags::kNative;
  struct Row {
    const char* what;
    int preferredCount;
    QByteArray edid;
    quint32 withFlags;  // the mode that is preferred, 0 for none
  };
  // The mode list set below starts with 0x51, so the server's choice and the EDID's differ. The
  // first row shows that the server wins when both have one.
  const Row rows[] = {
      {"the server's choice", 1, edid, 0x51},
      {"the EDID's", 0, edid, 0x50},
      {"none without either", 0, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    // No CRTC is assigned: the preferred mode is worked out for a display that is off as well.
    RandR::Output& o = m.AddOutput(0x60, "HDMI-1", 0, row.edid);
    o.modes = {0x51, 0x50, 0x52, 0x53};
    o.preferredCount = row.preferredCount;
    const RandRDisplayModel model = m.Build();
    const RandRDisplay& d = *model.Find(0x60);
    // Checks each mode, so a second preferred one would fail too. The mask drops kSafe and the
    // other flags, which vary with the EDID.
    for (quint32 xid : o.modes)
      EXPECT_EQ(FlagsOf(d, xid) & preferred, xid == row.withFlags ? preferred : 0) << xid;
  }
}

TEST(RandRDisplayModelTest, EdidGivesIdentityThatFollowsTheMonitor) {
  const QByteArray edid = EdidBuilder{}.Build();
  Machine onFirst, onSecond;
  onFirst.AddOutput(0x60, "DP-1", 0, edid);
  onSecond.AddOutput(0x60, "DP-1");
  // The same monitor under another output id and connector, with a second display beside it; none
  // of that may change its identity.
  onSecond.AddOutput(0x61, "HDMI-1", 0, edid);
  const RandRDisplayModel first = onFirst.Build(), second = onSecond.Build();
  const RandRDisplay& a = *first.Find(0x60);
  const RandRDisplay& b = *second.Find(0x61);
  EXPECT_EQ(a.stableIdentity, b.stableIdentity);
  EXPECT_EQ(a.information->Value("IODisplayPrefsKey").toString(), a.stableIdentity);
  // EDID packs three letters into five bits each, with A as 1. DEL is 4, 5, 12, so 4 * 1024 + 5 *
  // 32 + 12 = 4268, or 0x10AC.
  EXPECT_EQ(a.vendor, 0x10AC);
  EXPECT_EQ(a.model, 0xA0C4);
  EXPECT_EQ(a.serial, 0x12345678);
  EXPECT_EQ(a.productName, "DELL U2419H");
  EXPECT_EQ(a.widthMm, 527);  // the server reported no size; the EDID did
}

// What favourites and names are keyed by: the serial number when it counts,
// else the preferences key.
struct Identity {
  // 0 when the serial number can't identify the monitor, as with twins.
  qint64 serial;
  QString prefsKey;
  bool operator==(const Identity&) const = default;
};

// Also checks on each call that the published preferences key is the stable identity. The output
// must have information, so this doesn't suit one with an unusable EDID.
Identity IdentityOf(const RandRDisplayModel& model, quint32 output) {
  const RandRDisplay& d = *model.Find(output);
  EXPECT_EQ(d.information->Value("IODisplayPrefsKey").toString(), d.stableIdentity);
  return {d.serial, d.stableIdentity};
}

// Two units of one model that report one serial number; the second was made
// a week later, as twins bought together mostly are.
TEST(RandRDisplayModelTest, TwinMonitorsKeepKeysOfTheirOwnAloneTogetherAndSwapped) {
  EdidBuilder later;
  later.week = 13;
  const QByteArray first = EdidBuilder{}.Build(), second = later.Build();
  // The model and serial number appear in hexadecimal, and 2019w12 is the year and week of
  // manufacture.
  const QString firstKey = "EDID:DEL-a0c4-12345678-ABC123-2019w12";
  struct Layout {
    const char* name;
    QByteArray onDp1, onDp2;  // empty: a monitor without an EDID
  };
  // The pair goes by connector, DP-1 first, whichever monitor is plugged in there.
  auto identities = [](const Layout& layout) {
    Machine m;
    m.AddOutput(0x60, "DP-1", 0, layout.onDp1);
    m.AddOutput(0x61, "DP-2", 0, layout.onDp2);
    const RandRDisplayModel model = m.Build();
    return std::pair{IdentityOf(model, 0x60), IdentityOf(model, 0x61)};
  };

  // Alone, each keeps the key a single monitor has always had.
  const Identity firstAlone = identities({"first alone", first, {}}).first;
  const Identity secondAlone = identities({"second alone", {}, second}).second;
  EXPECT_EQ(firstAlone, (Identity{0x12345678, firstKey}));
  EXPECT_EQ(secondAlone.serial, 0x12345678);

  // Together neither takes the serial number both report, and each keeps
  // its key on the other connector.
  const auto [firstTogether, secondTogether] = identities({"together", first, second});
  // The names are reversed because the second monitor is now on DP-1.
  const auto [secondSwapped, firstSwapped] = identities({"swapped", second, first});
  EXPECT_EQ(firstTogether.serial, 0);
  EXPECT_EQ(secondTogether.serial, 0);
  // Compared in lower case, so keys that differ only in case count as a clash.
  EXPECT_NE(firstTogether.prefsKey.toLower(), secondTogether.prefsKey.toLower());
  EXPECT_NE(firstTogether.prefsKey.toLower(), firstKey.toLower());
  // Together with the inequality above, this means the twin's key is the lone key with something
  // added to its end.
  EXPECT_TRUE(firstTogether.prefsKey.startsWith(firstKey));
  EXPECT_EQ(firstSwapped, firstTogether);
  EXPECT_EQ(secondSwapped, secondTogether);
}

// Twins whose EDIDs are the same to the byte differ only by where they are
// plugged in.
TEST(RandRDisplayModelTest, TwinsWithOneEdidAreToldApartByConnector) {
  const QByteArray edid = EdidBuilder{}.Build();
  Machine m;
  m.AddOutput(0x60, "DP-1", 0, edid);
  m.AddOutput(0x61, "DP-2", 0, edid);
  const RandRDisplayModel model = m.Build();
  const Identity one = IdentityOf(model, 0x60), two = IdentityOf(model, 0x61);
  EXPECT_EQ(one.serial, 0);
  EXPECT_EQ(two.serial, 0);
  EXPECT_TRUE(one.prefsKey.endsWith("@DP-1"));
  EXPECT_TRUE(two.prefsKey.endsWith("@DP-2"));
  // Cuts the five characters of "@DP-1" and "@DP-2"; what remains comes from the shared EDID and
  // must be equal.
  EXPECT_EQ(one.prefsKey.chopped(5), two.prefsKey.chopped(5));
}

TEST(RandRDisplayModelTest, UnusableEdidLeavesNoInformationButSafeModes) {
  QByteArray edid = EdidBuilder{}.Build();
  // The bytes of an EDID block must add up to 0 modulo 256. Flipping this one bit shifts the sum
  // by 16.
  edid[20] = char(edid[20] ^ 0x10);  // checksum no longer adds up
  Machine m;
  m.AddOutput(0x60, "DP-1", 0x40, edid);
  m.Drive(0x40, {0x60}, 0x51, 0, 0);
  const RandRDisplayModel model = m.Build();
  const RandRDisplay& d = *model.Find(0x60);
  EXPECT_FALSE(d.information);
  EXPECT_TRUE(d.informationError.contains("DP-1"));
  EXPECT_TRUE(d.informationError.contains("checksum"));
  // Without a usable EDID the identity follows the connector and not the monitor.
  EXPECT_EQ(d.stableIdentity, "RandR:DP-1");
  EXPECT_EQ(d.serial, 0);
  EXPECT_EQ(FlagsOf(d, 0x52), Flags::kValid | Flags::kSafe);
}

TEST(RandRDisplayModelTest, EveryModeHasTheScreenDepthsPixelEncoding) {
  // Depth 24 is stored in 32-bit pixels, so eight unused bits lead its encoding, as they do for
  // 32. Unknown depths give an empty string. 280 is 256 + 24 and would pass for 24 if the depth
  // were cut to eight bits.
  const struct {
    int depth;
    QString encoding;
  } rows[] = {{24, "--------RRRRRRRRGGGGGGGGBBBBBBBB"},
              {32, "--------RRRRRRRRGGGGGGGGBBBBBBBB"},
              {30, "--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB"},
              {16, "-RRRRRGGGGGBBBBB"},
              {8, "PPPPPPPP"},
              {12, ""},
              {280, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.depth);
    Machine m;
    m.s.depth = row.depth;
    m.AddOutput(0x60, "DP-1", 0x40);
    m.Drive(0x40, {0x60}, 0x51, 0, 0);
    const RandRDisplayModel model = m.Build();
    const RandRDisplay& d = *model.Find(0x60);
    ASSERT_EQ(d.Modes().size(), 4);
    for (const RandRModeRef& mode : d.Modes()) EXPECT_EQ(mode->PixelEncoding(), row.encoding);
    EXPECT_EQ(d.Current()->PixelEncoding(), row.encoding);
    EXPECT_EQ(d.Current()->PixelWidth(), 1280);
    EXPECT_EQ(d.Current()->IODisplayModeID(), 0x51);
  }
}

// A later read takes over from the earlier the mode table where no mode
// changed and an output's mode list where it lists the same modes in the
// same order; the modes it gives always have the later read's values.
TEST(RandRDisplayModelTest, ALaterReadSharesWhatStayedWithTheEarlier) {
  struct Row {
    const char* change;
    std::function<void(Machine&)> apply;
    // Whether the later model should end up on the earlier read's mode table, judged by address.
    bool tableKept;
    // The same for the output's list of mode ids, which is shared or not independently of the
    // table.
    bool listKept;
  } rows[] = {
      {"nothing", [](Machine&) {}, true, true},
      {"the modes listed in another order",
       [](Machine& m) {
         // The first mode stays in place, so the preferred mode is unchanged and only the order
         // differs.
         m.s.outputs[0].modes = {0x50, 0x53, 0x52, 0x51};
       },
       true, false},
      {"another mode preferred",
       [](Machine& m) {
         m.s.outputs[0].modes = {0x51, 0x50, 0x52, 0x53};
       },
       true, false},
      {"a rate changed under the same XID",
       [](Machine& m) {
         // The ids stay as they were, so the list can be shared while the table can't: an old
         // table would still report 59.9 Hz for 0x52.
         RandR::ModeTable modes;
         for (RandR::Mode mode : m.s.modes) {
           if (mode.id == 0x52) mode.refreshHz = 50;
           modes.Add(mode);
         }
         m.s.modes = modes;
       },
       false, true},
      {"the output scaled", [](Machine& m) { m.s.crtcs[0].scaleX = 0.5; }, true, true},
      {"the current mode no longer listed",
       [](Machine& m) {
         // The CRTC still runs 0x50, so the display must have a current mode that its own list
         // lacks.
         m.s.outputs[0].modes = {0x51, 0x52, 0x53};
       },
       true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    Machine m;
    m.AddOutput(0x60, "DP-1", 0x40);
    m.Drive(0x40, {0x60}, 0x50, 0, 0);
    // Taken before the change is applied, so it matches the state that the first model is built
    // from.
    const RandR::ScreenState earlier = m.s;
    const RandRDisplayModel before = m.Build();
    row.apply(m);
    // Each list and table a copy of its own, as a new read from the server gives.
    RandR::ScreenState later = m.s;
    // Qt containers share their buffer when copied. Without these fresh copies the address checks
    // below could succeed even if ShareWithEarlier did nothing.
    later.modes = RandR::ModeTable();
    for (const RandR::Mode& mode : m.s.modes) later.modes.Add(mode);
    for (RandR::Output& output : later.outputs)
      output.modes = QList<quint32>(output.modes.constBegin(), output.modes.constEnd());
    // Has to come before Build, as it alters the later state that the model is then made from.
    ShareWithEarlier(later, earlier);
    const RandRDisplayModel after = RandRDisplayModel::Build(later);
    const RandRDisplay& was = *before.Find(0x60);
    const RandRDisplay& is = *after.Find(0x60);
    // Built from the same changed state without any sharing, this gives the values the shared
    // model must match.
    const RandRDisplayModel fresh = m.Build();
    const RandRDisplay& made = *fresh.Find(0x60);
    const QList<RandRModeRef> modes = is.Modes(), madeModes = made.Modes();
    ASSERT_EQ(modes.size(), madeModes.size());
    for (qsizetype k = 0; k < modes.size(); ++k) {
      EXPECT_EQ(modes[k]->Xid(), madeModes[k]->Xid());
      EXPECT_EQ(modes[k]->Width(), madeModes[k]->Width());
      EXPECT_EQ(modes[k]->RefreshRate(), madeModes[k]->RefreshRate());
      EXPECT_EQ(modes[k]->IOFlags(), madeModes[k]->IOFlags());
    }
    ASSERT_TRUE(is.Current());
    EXPECT_EQ(is.Current()->Width(), made.Current()->Width());
    EXPECT_EQ(is.Current()->IOFlags(), made.Current()->IOFlags());
    // Equal addresses prove sharing only because both models are still alive here; freed memory
    // could be used again.
    EXPECT_EQ(&*is.table.begin() == &*was.table.begin(), row.tableKept);
    EXPECT_EQ(is.modeIds.constData() == was.modeIds.constData(), row.listKept);
  }
}

TEST(RandRChangesTest, OneNoticePerChangedDisplay) {
  Machine base;
  // The rows below reach outputs and CRTCs by index, so the order matters: outputs 0, 1 and 2 are
  // 0x60, 0x61 and 0x62.
  base.AddOutput(0x60, "DP-1", 0x40);
  base.AddOutput(0x61, "DP-2", 0x41);
  base.AddOutput(0x62, "DP-3");
  base.Drive(0x40, {0x60}, 0x50, 0, 0);
  base.Drive(0x41, {0x61}, 0x51, 1920, 0);
  base.s.primary = 0x60;

  struct Row {
    const char* change;
    std::function<void(Machine&)> apply;
    // Compared in order and in full, so an extra notice fails as well. A change of primary reports
    // the new main display before the old one, and a change of the screen alone is reported once,
    // on 0x60.
    QList<std::pair<DisplayID, qint64>> notices;
  } rows[] = {
      {"nothing", [](Machine&) {}, {}},
      {"mode", [](Machine& m) { m.Drive(0x41, {0x61}, 0x50, 1920, 0); }, {{0x61, kSetMode}}},
      {"move", [](Machine& m) { m.Drive(0x41, {0x61}, 0x51, 1920, 100); }, {{0x61, kMoved}}},
      {"off",
       [](Machine& m) {
         // Both sides of the link are cleared. Although the display also loses its mode and
         // position, only kDisabled is expected.
         m.s.crtcs[1] = Off(0x41);
         m.s.outputs[1].crtc = 0;
       },
       {{0x61, kDisabled}}},
      {"on",
       [](Machine& m) {
         m.s.outputs[2].crtc = 0x42;
         // 3200 is the right edge of DP-2: 1920 plus the 1280 of its mode.
         m.Drive(0x42, {0x62}, 0x51, 3200, 0);
       },
       {{0x62, kEnabled}}},
      {"unplug", [](Machine& m) { m.s.outputs[2].connected = false; }, {{0x62, kRemoved}}},
      {"plug", [](Machine& m) { m.AddOutput(0x63, "HDMI-1"); }, {{0x63, kAdded}}},
      {"primary", [](Machine& m) { m.s.primary = 0x61; }, {{0x61, kSetMain}, {0x60, kSetMain}}},
      {"mirror",
       [](Machine& m) {
         // DP-2 goes from 1280x720 at 1920,0 to 1920x1080 at 0,0, so its notice combines three
         // flags. DP-1 keeps its mode and place and only becomes mirrored.
         m.s.outputs[1].crtc = 0x40;
         m.s.crtcs[1] = Off(0x41);
         m.Drive(0x40, {0x60, 0x61}, 0x50, 0, 0);
       },
       {{0x60, kMirror}, {0x61, kMirror | kSetMode | kMoved}}},
      {"mode removed",
       [](Machine& m) { m.s.outputs[0].modes.removeLast(); },
       {{0x60, kDesktopShapeChanged}}},
      {"screen only", [](Machine& m) { m.s.width = 5000; }, {{0x60, kDesktopShapeChanged}}},
  };
  const RandRDisplayModel before = base.Build();
  for (const Row& row : rows) {
    // Each row changes a copy of its own, so no row sees the changes of another and all are
    // compared with the same starting model.
    Machine after = base;
    row.apply(after);
    EXPECT_EQ(RandRChanges(before, after.Build()), row.notices) << row.change;
  }
}

}  // namespace
