#include "statusmenu/ResolutionPlan.h"
#include "statusmenu/StatusMenuTestSupport.h"

namespace {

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
  display->AvailableModes = {Mode(0, 1080, 60, "--RGB", 4), a, nullptr, other, twin};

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
  EXPECT_EQ(ModesBySignature(display, FoldedModeSignature(a)), (QList<qint64>{1, 3, 4}));
  EXPECT_TRUE(
      ModesBySignature(display, FoldedModeSignature(Mode(1920, 1080, 50, "--RGB", 3))).isEmpty());
}

}  // namespace
