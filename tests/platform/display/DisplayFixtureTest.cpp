#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "MachineDescription.h"
#include "base/RuntimeException.h"
#include "platform/display/DisplayFixture.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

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
    EXPECT_EQ(services->OnlineDisplays(), c.online);
    EXPECT_EQ(services->MainDisplay(), c.main);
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
  EXPECT_EQ(info->Value("DisplayVendorID").metaType().id(), QMetaType::LongLong);
  EXPECT_EQ(info->Value("DisplayWhiteGamma").metaType().id(), QMetaType::Double);
  EXPECT_EQ(info->Value("DisplayRedPointX").metaType().id(), QMetaType::Double);
  EXPECT_EQ(info->Value("IODisplayHasBacklight").metaType().id(), QMetaType::Bool);
  EXPECT_EQ(info->Value("IODisplayEDID").metaType().id(), QMetaType::QByteArray);
  EXPECT_EQ(info->Value("IODisplayEDID").toByteArray().size(), 128);
  EXPECT_EQ(info->Value("scale-resolutions").metaType().id(), QMetaType::QVariantList);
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
  EXPECT_EQ(first.IODisplayModeID(), 1);
  EXPECT_TRUE(first.IsUsableForDesktopGUI());
  EXPECT_EQ(first.PixelEncoding(), "--------RRRRRRRRGGGGGGGGBBBBBBBB");
  EXPECT_THROW(modes->at(1)->PixelEncoding(), PlatformException);
  // Without "currentMode" the first mode is current.
  EXPECT_EQ(services->CurrentModeIndex(7), 0);
}

TEST(DisplayFixture, MalformedFixturesNameTheFixtureAndThePlace) {
  struct Case {
    const char* json;
    const char* message;
  };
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
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message)))
          << e.Message().toStdString();
    }
  }
}

// Made when read: a start-up reads the display list and current modes
// only. Each mode is made once, so a handle handed out early is the one the
// full list holds, and a fault in a mode is told with its place when it is
// read, as the fixture read at once tells it.
TEST(DisplayFixture, ModesMadeWhenReadAreMadeOnceAndTellTheirFaultsThen) {
  const auto root = [](const char* thirdWidth) {
    return QJsonDocument::fromJson(QByteArray(R"({"displays": [{"id": 1, "currentMode": 1,
        "modes": [{"width": 640, "height": 480}, {"width": 800, "height": 600},
                  {"width": )") + thirdWidth +
                                   R"(, "height": 600}]}]})")
        .object();
  };
  DisplayFixture::Machine machine =
      DisplayFixture::FromObject(root("1024"), "late.json", DisplayFixture::ModeReading::WhenRead);
  ASSERT_EQ(machine.displays.size(), 1);
  EXPECT_EQ(machine.displays[0].modes.size(), 3);
  EXPECT_FALSE(machine.displays[0].modes[0]);

  auto services = SimulatedDisplayServices::FromMachine(
      DisplayFixture::FromObject(root("1024"), "late.json", DisplayFixture::ModeReading::WhenRead));
  const DisplayModeRef current = services->CurrentMode(1);
  ASSERT_TRUE(current);
  EXPECT_EQ(current->Width(), 800);
  EXPECT_EQ(services->Bounds(1).width, 800);
  const auto all = services->AllModes(1, nullptr);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3);
  EXPECT_EQ((*all)[0]->Width(), 640);
  EXPECT_EQ((*all)[1].get(), current.get());
  EXPECT_EQ(services->ModeIndex(1, current), 1);

  const char* const fault =
      "Display fixture late.json: displays[0].modes[2].width: expected an integer, found "
      "\"wide\"";
  try {
    SimulatedDisplayServices::FromFixture(root("\"wide\""), "late.json");
    ADD_FAILURE() << "no error at once";
  } catch (const InvalidArgumentException& e) {
    EXPECT_EQ(e.Message(), fault);
  }
  auto late = SimulatedDisplayServices::FromMachine(DisplayFixture::FromObject(
      root("\"wide\""), "late.json", DisplayFixture::ModeReading::WhenRead));
  EXPECT_EQ(late->CurrentMode(1)->Width(), 800);
  for (int read = 0; read < 2; ++read) {
    try {
      late->AllModes(1, nullptr);
      ADD_FAILURE() << "no error when read";
    } catch (const InvalidArgumentException& e) {
      EXPECT_EQ(e.Message(), fault);
    }
  }
}

// The modes are left out of the parse by a plain scan of the text and
// parsed when first read: whatever the text, what is read in the end, or the
// fault told, is what the whole parse gives.
TEST(DisplayFixture, ModesLeftOutOfTheParseReadAsTheWholeParseDoes) {
  const char* const texts[] = {
      // Brackets, quotes, commas and "modes" keys where they must not count.
      R"({"machine": {"modes": [1]}, "displays": [
        {"id": 1, "currentMode": 2, "information": {"modes": [[1], {"a": "]"}]},
         "modes": [{"width": 640, "height": 480, "encoding": "a,]\"[{"},
                   {"width": 800, "height": 600, "ioFlags": "0x7", "encoding": "b\\"},
                   {"width": 1024, "height": 768, "refreshRate": 59.94, "usable": false}]},
        {"id": 2, "modes": [ ], "screenName": "B"},
        {"id": 3, "modes": [
          {"width": 1, "height": 1, "pixelWidth": 2, "pixelHeight": 2, "modeId": 9}
        ]}]})",
      // A fault of syntax inside one display's modes, and one of values.
      "{\"displays\": [{\"id\": 1, \"modes\": []},\n {\"id\": 2, \"modes\": [\n"
      "  {\"width\": 8 \"height\": 6}]}]}",
      R"({"displays": [{"id": 1, "modes": [{"width": "wide", "height": 6}]}]})",
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}, 4]}]})",
      // Faults elsewhere: after the modes, in the display list, in the count.
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}]},]})",
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}]}, 7]})",
      R"({"displays": [{"id": 1, "currentMode": 2, "modes": [{"width": 8, "height": 6}]}]})",
      R"({"displays": [{"id": 1, "modes": {"width": 8}}]})",
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}]})",
      // Layouts a plain scan does not follow are parsed whole.
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}],
                        "modes": [{"width": 9, "height": 7}]}]})",
      R"({"displays": [], "displays": [{"id": 1, "modes": [{"width": 8, "height": 6}]}]})",
      R"({"displays": [{"id": 1, "modes": [{"width": 8, "height": 6}]}]} [)",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DescribedMachine(text, "m.json", DisplayFixture::ModeReading::WhenRead),
              DescribedMachine(text, "m.json", DisplayFixture::ModeReading::Now));
  }

  QJsonParseError error{};
  DisplayFixture::LeftModes left;
  const QJsonDocument document = DisplayFixture::ParseLeavingModes(texts[0], &error, &left);
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  EXPECT_EQ(left.keys().size(), 3);
  EXPECT_EQ(left.value(0).count, 3);
  EXPECT_EQ(left.value(1).count, 0);
  EXPECT_EQ(left.value(2).count, 1);
  EXPECT_TRUE(document["displays"][0]["modes"].toArray().isEmpty());
  EXPECT_EQ(document["machine"]["modes"].toArray().size(), 1);
}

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
  const auto screens = services->Screens();
  ASSERT_TRUE(screens);
  ASSERT_EQ(screens->size(), 3);
  EXPECT_FALSE(screens->at(0));
  EXPECT_EQ(screens->at(1)->DeviceDescription()->Value(kScreenNumberKey).toString(), "five");
  EXPECT_FALSE(screens->at(2)->DeviceDescription());
}

}  // namespace
