/*
 * Checks how JSON descriptions of machines become simulated display services. Fixtures come from
 * files in the test data folder or from text given inline with a name, and that name is used in
 * error messages. The tests follow a fixture from loading to the answers of the service: displays,
 * modes, information dictionaries and screens. Bad input must be refused while loading, with an
 * InvalidArgumentException that tells the place. An explicit null is a value of its own and
 * differs from a key left out.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "base/RuntimeException.h"
#include "platform/display/DisplayFixture.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

// LUMETRA_TEST_DATA_DIR must be defined by the build as a string literal, since it is joined to
// the next literal before compilation proper.
QString FixturePath(const char* name) {
  return QDir(QStringLiteral(LUMETRA_TEST_DATA_DIR "/displays"))
      .filePath(QString::fromLatin1(name));
}

TEST(DisplayFixture, ShippedMachinesLoad) {
  struct Case {
    const char* file;
    QList<DisplayID> online;
    DisplayID main;
  };
  const Case cases[] = {
      {"laptop-hidpi.json", {1}, 1},
      {"laptop-4k-monitor.json", {1, 2}, 2},
      {"twin-monitors.json", {3, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto services = SimulatedDisplayServices::FromFixtureFile(FixturePath(c.file));
    // The comparison includes the order of the displays, not just which ones are online.
    EXPECT_EQ(services->OnlineDisplays(), c.online);
    EXPECT_EQ(services->MainDisplay(), c.main);
    // Each online display must have both a current mode and an information dictionary.
    for (DisplayID id : c.online) {
      EXPECT_TRUE(services->CurrentMode(id));
      EXPECT_TRUE(services->InformationDictionary(id));
    }
  }
}

TEST(DisplayFixture, InformationValuesKeepTheirTypes) {
  auto services = SimulatedDisplayServices::FromFixtureFile(FixturePath("laptop-hidpi.json"));
  const DictionaryRef info = services->InformationDictionary(1);
  ASSERT_TRUE(info);
  // The stored type is compared because QVariant converts freely: toLongLong would also accept a
  // double or a text. JSON has a single number type and no type for bytes, so the loader has to
  // choose these types itself.
  EXPECT_EQ(info->Value("DisplayVendorID").metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(info->Value("DisplayWhiteGamma").metaType().id(), QMetaType::Double);
  EXPECT_EQ(info->Value("DisplayRedPointX").metaType().id(), QMetaType::Double);
  EXPECT_EQ(info->Value("IODisplayHasBacklight").metaType().id(), QMetaType::Bool);
  EXPECT_EQ(info->Value("IODisplayEDID").metaType().id(), QMetaType::QByteArray);
  // An EDID base block is 128 bytes long; the count also shows that the Base64 text was decoded.
  EXPECT_EQ(info->Value("IODisplayEDID").toByteArray().size(), 128);
  EXPECT_EQ(info->Value("scale-resolutions").metaType().id(), QMetaType::QVariantList);
  // The product name is a nested dictionary keyed by locale, not a plain text.
  const DictionaryRef names = DictionaryFrom(info->Value("DisplayProductName"));
  ASSERT_TRUE(names);
  EXPECT_EQ(names->Value("en_US").toString(), "Color LCD");
  const auto bundle = info->Value("DisplayBundle").value<DisplayBundleRef>();
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Path(), "/usr/share/lumetra/displays/0610-a0aa");
}

TEST(DisplayFixture, ModesTakeDefaultsForOmittedValues) {
  auto services = SimulatedDisplayServices::FromFixture(
      R"({"displays": [{"id": 7, "modes": [{"width": 800, "height": 600},
                                           {"width": 1024, "height": 768, "encoding": null}]}]})",
      "inline");
  const auto modes = services->AllModes(7, {});
  ASSERT_TRUE(modes);
  ASSERT_EQ(modes->size(), 2);
  const DisplayModeHandle& first = *modes->at(0);
  EXPECT_EQ(first.PixelWidth(), 800);
  EXPECT_EQ(first.PixelHeight(), 600);
  // Without an id in the fixture the first mode gets ID 1, while its index in the list is 0.
  EXPECT_EQ(first.IODisplayModeID(), 1);
  EXPECT_TRUE(first.IsUsableForDesktopGUI());
  // One character for each of 32 bits: eight unused, then eight each for red, green and blue.
  EXPECT_EQ(first.PixelEncoding(), "--------RRRRRRRRGGGGGGGGBBBBBBBB");
  // The first mode leaves the encoding out and gets the default. This one names it null, which
  // loads without an error and throws only when the encoding is asked for.
  EXPECT_THROW(modes->at(1)->PixelEncoding(), PlatformException);
  // Without "currentMode" the first mode is current.
  EXPECT_EQ(services->CurrentModeIndex(7), 0);
}

TEST(DisplayFixture, MalformedFixturesNameTheFixtureAndThePlace) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each message gives the fixture's name and then a path with indexes from zero, so displays[1]
  // is the second display. Text that is not JSON at all has no such path and is placed by line and
  // column instead.
  const Case cases[] = {
      {"{\n  \"displays\": [\n    {\"id\": 1,}\n  ]\n}",
       "Display fixture bad.json: line 3, column"},
      {"[]", "Display fixture bad.json: top level: expected an object"},
      {"{}", "Display fixture bad.json: displays: expected an array"},
      {R"({"displays": [{"id": 1, "modes": [{"width": "wide", "height": 600}]}]})",
       "Display fixture bad.json: displays[0].modes[0].width: expected an integer, found \"wide\""},
      {R"({"displays": [{"id": 1, "modes": [{"width": 800}]}]})",
       "Display fixture bad.json: displays[0].modes[0]: a mode needs a width and a height"},
      {R"({"displays": [{"id": 1, "modes": [{"width": 800, "height": 600, "refreshRate": "60"}]}]})",
       "Display fixture bad.json: displays[0].modes[0].refreshRate: expected a number"},
      {R"({"displays": [{"id": 1}, {"id": 1}]})",
       "Display fixture bad.json: displays[1].id: 1 is used twice"},
      {R"({"displays": [{"id": 0}]})",
       "Display fixture bad.json: displays[0].id: 0 is out of range"},
      {R"({"displays": [{"id": 1, "widht": 3}]})",
       "Display fixture bad.json: displays[0].widht: unknown key"},
      {R"({"displays": [{"id": 1, "currentMode": 1, "modes": [{"width": 8, "height": 6}]}]})",
       "Display fixture bad.json: displays[0].currentMode: 1 is out of range"},
      {R"({"displays": [{"id": 1, "information": {"IODisplayEDID": {"$data": "!!"}}}]})",
       "Display fixture bad.json: displays[0].information.IODisplayEDID.$data: not valid Base64"},
      {R"({"displays": [{"id": 1, "builtin": "yes"}]})",
       "Display fixture bad.json: displays[0].builtin: expected true or false"},
      {R"({"displays": [], "screens": [{"name": 3}]})",
       "Display fixture bad.json: screens[0].name: expected a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      SimulatedDisplayServices::FromFixture(c.json, "bad.json");
      ADD_FAILURE() << "no error";
    } catch (const InvalidArgumentException& e) {
      // Only the start is compared, so an expected message may stop early, as the first one does
      // before the column number.
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message)))
          << e.Message().toStdString();
    }
  }
}

// A file that cannot be found raises the same exception type as a malformed one, so callers need a
// single handler.
TEST(DisplayFixture, MissingFileIsAClearError) {
  try {
    SimulatedDisplayServices::FromFixtureFile(FixturePath("no-such-machine.json"));
    ADD_FAILURE() << "no error";
  } catch (const InvalidArgumentException& e) {
    EXPECT_TRUE(e.Message().contains("no-such-machine.json")) << e.Message().toStdString();
  }
}

TEST(DisplayFixture, ExplicitScreensReplaceTheDerivedList) {
  auto services = SimulatedDisplayServices::FromFixture(
      R"({"displays": [{"id": 5, "screenName": "Derived"}],
          "screens": [null, {"description": {"NSScreenNumber": "five"}, "name": "Odd"}, {"name": "No description"}]})",
      "screens.json");
  // The fixture's one display would give a screen named Derived. The explicit list wins, and its
  // null entry keeps its place instead of being dropped, so the indexes below match the JSON.
  const auto screens = services->Screens();
  ASSERT_TRUE(screens);
  ASSERT_EQ(screens->size(), 3);
  EXPECT_FALSE(screens->at(0));
  // The screen number is passed on as the text it was written as; a caller may not count on a
  // number.
  EXPECT_EQ(screens->at(1)->DeviceDescription()->Value(kScreenNumberKey).toString(), "five");
  // A screen without a description is still a screen, but its description is null.
  EXPECT_FALSE(screens->at(2)->DeviceDescription());
}

}  // namespace
