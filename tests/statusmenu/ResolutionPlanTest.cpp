/*
 * Checks how the modes of one display are grouped for the resolution menu and how they are found
 * again by a folded signature. Each test fills a display object with literal modes, asks
 * StatusMenuItem and compares the answer, in which a mode is named by its position in
 * AvailableModes and not by its mode ID. Plans are kept between questions, so one kind of test
 * changes a mode in place and asks again, while ResetPlans makes the next answer start from
 * nothing.
 */
#include <functional>

#include "statusmenu/ResolutionPlan.h"
#include "statusmenu/StatusMenuTestSupport.h"

namespace {

// Points and pixels get the same size here, which makes the mode an unscaled one; a HiDPI mode
// needs larger pixel sizes set afterwards. Safe is set because plans made without unsafe modes
// would otherwise leave the mode out.
CGDisplayModeRef Mode(qint64 width, qint64 height, double rate, const QString& encoding,
                      qint64 id) {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = mode->WidthPixels = width;
  mode->Height = mode->HeightPixels = height;
  mode->RefreshRate = rate;
  mode->New_PixelEncoding = encoding;
  mode->IODisplayModeID = id;
  mode->Safe = true;
  return mode;
}

class ResolutionPlanTest : public StatusMenuTest {};

TEST_F(ResolutionPlanTest, ModesAreFoundByTheirFoldedSignature) {
  using DisplayFavorites::FoldedModeSignature;
  using StatusMenuItem::ModesBySignature;
  auto display = std::make_shared<CGDisplayTQR>();
  // The first two differ only beyond the rate's third decimal; the encoding
  // shows as upper-case hexadecimal, folded to lower case.
  const CGDisplayModeRef a = Mode(1920, 1080, 60, "--RGB", 1);
  const CGDisplayModeRef twin = Mode(1920, 1080, 60.0001, "--RGB", 2);
  const CGDisplayModeRef other = Mode(1920, 1080, 50, "--RGB", 3);
  // The positions are 0 for the mode without a width, 1 for a, 2 for the null, 3 for other and 4
  // for twin. Entries that cannot match still take up a position, so a and twin are found at 1 and
  // 4.
  display->AvailableModes = {Mode(0, 1080, 60, "--RGB", 4), a, nullptr, other, twin};

  // The lookup compares texts exactly and leaves the folding to its caller. The hyphens in the
  // encoding are 2D in hexadecimal, so the unfolded signature differs from the folded one and
  // finds nothing. An empty signature must not match the null or the zero-width entry either.
  const struct {
    const char* what;
    QString folded;
    QList<qint64> indices;
  } cases[] = {
      {"a shared signature", FoldedModeSignature(a), {1, 4}},
      {"in another case", DisplayFavorites::ModeSignature(a), {}},
      {"a signature of its own", FoldedModeSignature(other), {3}},
      {"no signature", QString(), {}},
      {"one the display does not offer", FoldedModeSignature(Mode(800, 600, 60, "--RGB", 5)), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ModesBySignature(display, c.folded), c.indices) << c.what;

  // A changed field is seen at the next question.
  other->RefreshRate = 60;
  // Position 3 has joined the signature of a, so {1, 4} becomes {1, 3, 4} with no ResetPlans in
  // between, and the 50 Hz signature is left without a mode.
  EXPECT_EQ(ModesBySignature(display, FoldedModeSignature(a)), (QList<qint64>{1, 3, 4}));
  EXPECT_TRUE(
      ModesBySignature(display, FoldedModeSignature(Mode(1920, 1080, 50, "--RGB", 3))).isEmpty());
}

// A field changed in place is seen at the next question whatever its value,
// also where it does not fit the numbers the plans keep most modes' fields
// in, or the mode's encoding is one of very many on the display.
TEST_F(ResolutionPlanTest, AFieldChangedInPlaceIsSeenWhateverItsValue) {
  using StatusMenuItem::PlanOf;
  const struct {
    const char* what;
    // The width the mode starts with. The largest 16-bit number is 65535, so a mode of 70000 is
    // past it from the start, while the width case crosses the limit by its change.
    qint64 width;
    // Modes before the changed one, each with an encoding of its own.
    int others;
    std::function<void(CGDisplayModeTQR&)> change;
  } cases[] = {
      {"the rate", 1920, 0, [](CGDisplayModeTQR& m) { m.RefreshRate = 75; }},
      {"the flags", 1920, 0, [](CGDisplayModeTQR& m) { m.IOFlags = 0x7; }},
      {"the encoding, to another text of its length", 1920, 0,
       [](CGDisplayModeTQR& m) { m.New_PixelEncoding = "--BGR"; }},
      {"no longer safe", 1920, 0, [](CGDisplayModeTQR& m) { m.Safe = false; }},
      {"stretched", 1920, 0, [](CGDisplayModeTQR& m) { m.Flag_Stretched = true; }},
      {"the width, to one past 16 bits", 1920, 0, [](CGDisplayModeTQR& m) { m.Width = 70000; }},
      {"the pixel height of a mode wider than 16 bits", 70000, 0,
       [](CGDisplayModeTQR& m) { m.HeightPixels = 2160; }},
      {"the rate of a mode wider than 16 bits", 70000, 0,
       [](CGDisplayModeTQR& m) { m.RefreshRate = 75; }},
      {"the encoding of a mode on a display of a hundred encodings", 1920, 100,
       [](CGDisplayModeTQR& m) { m.New_PixelEncoding = "--BGR"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatusMenuItem::ResetPlans();
    auto display = std::make_shared<CGDisplayTQR>();
    QList<CGDisplayModeRef> modes;
    // With 100 others the encodings run from "----0" to "---99", as long as "--RGB" but all
    // different, so the changed mode brings the 101st encoding.
    for (int k = 0; k < c.others; ++k)
      modes.append(Mode(1280, 720, 60, QString::number(k).rightJustified(5, '-'), k + 10));
    // The list holds shared pointers, so a change made through this one reaches the display's own
    // mode without AvailableModes being assigned again.
    const CGDisplayModeRef changed = Mode(c.width, 1080, 60, "--RGB", 1);
    modes.append(changed);
    display->AvailableModes = modes;
    // The groups with their members, and where the changed mode is found by
    // its signature.
    auto outline = [&] {
      QStringList lines;
      for (const StatusMenuItem::PlannedGroup& group : PlanOf(display, false).groups) {
        QStringList members;
        for (qint64 k : group.members) members.append(QString::number(k));
        lines.append(group.text + ": " + members.join(' '));
      }
      for (qint64 k : StatusMenuItem::ModesBySignature(
               display, DisplayFavorites::FoldedModeSignature(changed)))
        lines.append("signature: " + QString::number(k));
      return lines;
    };
    // Called only for what it leaves behind: a plan of the unchanged mode, which the next call
    // could wrongly reuse.
    outline();
    c.change(*changed);
    const QStringList kept = outline();
    // The answer given after the change must equal one worked out from nothing, so no case needs
    // its expected groups written down.
    StatusMenuItem::ResetPlans();
    EXPECT_EQ(kept, outline());
  }
}

// Groups come in size order whatever the list's order, each with its members
// in list order; the count every opening reserves tags for matches the plan.
TEST_F(ResolutionPlanTest, GroupsFollowTheirSizesAndKeepTheListOrder) {
  // Twice the points along each side makes the mode HiDPI in the group's text. Stretching is
  // passed separately because the two together form a group of their own.
  const auto scaled = [](qint64 width, qint64 height, qint64 id, bool stretched) {
    CGDisplayModeRef mode = Mode(width, height, 60, "--RGB", id);
    mode->WidthPixels = 2 * width;
    mode->HeightPixels = 2 * height;
    mode->Flag_Stretched = stretched;
    return mode;
  };
  const auto stretched = [](qint64 width, qint64 height, qint64 id) {
    CGDisplayModeRef mode = Mode(width, height, 60, "--RGB", id);
    mode->Flag_Stretched = true;
    return mode;
  };
  const auto unsafe = [](qint64 width, qint64 height, qint64 id) {
    CGDisplayModeRef mode = Mode(width, height, 60, "--RGB", id);
    mode->Safe = false;
    return mode;
  };
  struct Group {
    QString text;
    QList<qint64> members;
    // Members alike in everything but their ID count as one variant: the 1920 × 1080 group has
    // three members at 60, 50 and 60 Hz, hence two variants.
    qsizetype variants;
  };
  // Positions run from 0 to 10. The null at 8 and the mode without a height at 9 join no group,
  // and the unsafe one at 4 joins one only when unsafe modes are shown.
  const QList<CGDisplayModeRef> mixed = {Mode(1920, 1080, 60, "--RGB", 1),
                                         stretched(1280, 720, 2),
                                         Mode(1920, 1080, 50, "--RGB", 3),
                                         scaled(1280, 720, 4, true),
                                         unsafe(800, 600, 5),
                                         scaled(1280, 720, 6, false),
                                         Mode(1280, 720, 60, "--RGB", 7),
                                         Mode(1920, 1080, 60, "--RGB", 8),
                                         nullptr,
                                         Mode(1280, 0, 60, "--RGB", 9),
                                         Mode(1280, 720, 50, "--RGB", 10)};
  const QList<Group> mixedGroups = {{"1280 × 720", {6, 10}, 2},
                                    {"1280 × 720 (HiDPI)", {5}, 1},
                                    {"1280 × 720 (HiDPI; Stretched)", {3}, 1},
                                    {"1280 × 720 (Stretched)", {1}, 1},
                                    {"1920 × 1080", {0, 2, 7}, 2}};
  QList<Group> withUnsafe = mixedGroups;
  // The smaller size goes in front, and the other groups keep their positions, since these count
  // the display's list and not the modes shown.
  withUnsafe.prepend({"800 × 600", {4}, 1});
  // Past ten digits the sizes are ordered as their padded texts are.
  const QList<CGDisplayModeRef> huge = {Mode(1000000000, 99999999999, 60, "--RGB", 1),
                                        Mode(10000000000, 5, 60, "--RGB", 2)};

  // In the case of huge sizes, both widths begin with the same ten digits, so padding no longer
  // makes text order agree with numeric order: the wider mode is expected first.
  const struct {
    const char* what;
    QList<CGDisplayModeRef> modes;
    bool showUnsafe;
    QList<Group> groups;
  } cases[] = {
      {"interleaved sizes", mixed, false, mixedGroups},
      {"with unsafe modes", mixed, true, withUnsafe},
      {"sizes past ten digits",
       huge,
       false,
       {{"10000000000 × 5", {1}, 1}, {"1000000000 × 99999999999", {0}, 1}}},
      {"no modes", {}, false, {}},
  };
  for (const auto& c : cases) {
    StatusMenuItem::ResetPlans();
    auto display = std::make_shared<CGDisplayTQR>();
    display->AvailableModes = c.modes;
    qsizetype variants = 0;
    for (const Group& group : c.groups) variants += group.variants;
    // The count is asked for straight after ResetPlans and before PlanOf, so it may not depend on
    // an earlier plan. For the mixed list it is 2 + 1 + 1 + 1 + 2 = 7, and 8 with the unsafe mode.
    EXPECT_EQ(StatusMenuItem::PlannedVariantCount(display, c.showUnsafe), variants) << c.what;
    const StatusMenuItem::ResolutionPlan& plan = StatusMenuItem::PlanOf(display, c.showUnsafe);
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(plan.groups.size(), c.groups.size()) << c.what;
    for (qsizetype g = 0; g < plan.groups.size(); ++g) {
      EXPECT_EQ(plan.groups[g].text, c.groups[g].text) << c.what;
      EXPECT_EQ(plan.groups[g].members, c.groups[g].members) << c.what << " " << g;
      EXPECT_EQ(plan.groups[g].variants.size(), c.groups[g].variants) << c.what << " " << g;
    }
  }
}

}  // namespace
