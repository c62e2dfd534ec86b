/*
 * Checks what a CGDisplayTQR holds after it is built from a simulated display, and which source
 * wins when its names, modes and unique ID can come from several places. Most tests install a JSON
 * machine, bend it through sim, take a Snapshot and compare the object with the expected values.
 * The log is compared as a whole list, so an expected message also shows that nothing else was
 * reported. Failures must be set up before the read they are meant to hit; the current mode is
 * read on demand, so it can be changed after the snapshot.
 */
#include "base/RuntimeException.h"
#include "display/DisplayTestSupport.h"

namespace {

// Display 3: vendor 610, model 412, serial 9, two usable modes.
constexpr const char* kOneDisplay = R"({"displays": [{
  "id": 3, "vendor": 610, "model": 412, "serial": 9, "builtin": true, "rotation": 90,
  "widthMillimeters": 520, "heightMillimeters": 290, "currentMode": 1,
  "modes": [{"width": 2560, "height": 1440}, {"width": 1920, "height": 1080, "refreshRate": 59.94}],
  "information": {"DisplayProductName": {"en_US": "Info Name"},
                  "IODisplayPrefsKey": "IOService:/display3"}}]})";

class CGDisplayTQRTest : public SimulatedMachineTest {};

TEST_F(CGDisplayTQRTest, EmptySourceGivesAnEmptyObject) {
  InstallJson(kOneDisplay);
  CGDisplayTQR display(nullptr);
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_TRUE(display.AdditionalValues);
  EXPECT_TRUE(display.AdditionalValues->IsEmpty());
  EXPECT_TRUE(display.AvailableModes.isEmpty());
  EXPECT_EQ(display.Handle, 0);
  EXPECT_TRUE(display.DisplayProductName.isEmpty());
  EXPECT_TRUE(display.DisplayName().isEmpty());
  EXPECT_FALSE(display.xSourceDisplay);
  EXPECT_FALSE(display.CurrentMode());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(CGDisplayTQRTest, ReadsTheSystemValues) {
  InstallJson(kOneDisplay);
  const CGDisplayRef display = Snapshot(3);
  EXPECT_EQ(display->Handle, 3);
  EXPECT_TRUE(display->IsBuiltin);
  EXPECT_TRUE(display->IsMain);
  EXPECT_TRUE(display->IsOnline);
  EXPECT_TRUE(display->IsActive);
  EXPECT_EQ(display->VendorNumber, 610);
  EXPECT_EQ(display->ModelNumber, 412);
  EXPECT_EQ(display->SerialNumber, 9);
  EXPECT_DOUBLE_EQ(display->Rotation, 90);
  EXPECT_DOUBLE_EQ(display->ScreenSizeWidthMilimeters, 520);
  EXPECT_DOUBLE_EQ(display->ScreenSizeHeightMilimeters, 290);
  ASSERT_EQ(display->AvailableModes.size(), 2);
  // The fixture's currentMode 1 is a zero-based index, so the current mode is 1920x1080. EqualTo
  // compares the contents, since CurrentMode returns a new object on each call.
  EXPECT_TRUE(display->CurrentMode()->EqualTo(display->AvailableModes[1]));
  // Session numbers are handed out when CoreEngine builds its list, starting at 1. A display read
  // outside that list stays at 0.
  EXPECT_EQ(display->UniqueUD, 0);
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(CGDisplayTQRTest, ProductNameComesFromTheScreenThenTheInformationThenTheID) {
  struct Case {
    const char* name;
    QList<ScreenRef> screens;
    bool withInformation;
    const char* expected;
  };
  const auto screen = [](qint64 number, const char* name) -> ScreenRef {
    return std::make_shared<PlainScreen>(static_cast<DisplayID>(number), QString::fromUtf8(name));
  };
  // This screen has a name but no screen number, so it can't be matched to display 3 and its name
  // must not be used.
  DictionaryRef noNumber = NewDictionary();
  noNumber->SetValue("NSScreenName", "Elsewhere");
  const Case cases[] = {
      {"screen wins", {screen(3, "Studio")}, true, "Studio"},
      {"first matching screen",
       {screen(1, "Other"), screen(3, "First"), screen(3, "Second")},
       true,
       "First"},
      {"absent and unnumbered screens are passed over",
       {nullptr, std::make_shared<PlainScreen>(noNumber, "No number"),
        std::make_shared<PlainScreen>(DictionaryRef(), "x"), screen(3, "Found")},
       true,
       "Found"},
      {"empty localized name", {screen(3, "")}, true, "Info Name"},
      {"no screen", {}, true, "Info Name"},
      {"neither", {}, false, "Display 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case, since resetting the information below would otherwise carry
    // over into the next one.
    Install(SimulatedDisplayServices::FromFixture(kOneDisplay, "one"));
    sim->SetScreens(c.screens);
    if (!c.withInformation) sim->Display(3).information.reset();
    EXPECT_EQ(Snapshot(3)->DisplayProductName, QString::fromUtf8(c.expected));
    // Falling back to the next source is normal and leaves no log line.
    EXPECT_TRUE(Log().isEmpty()) << Log().join('\n').toStdString();
  }
}

TEST_F(CGDisplayTQRTest, UnreadableScreensCostOnlyThemselves) {
  InstallJson(kOneDisplay);
  DictionaryRef odd = NewDictionary();
  // Text where a number belongs makes this one screen unreadable. It is logged and the search goes
  // on to the next screen.
  odd->SetValue(kScreenNumberKey, "three");
  sim->SetScreens(QList<ScreenRef>{std::make_shared<PlainScreen>(odd, "Odd"),
                                   std::make_shared<PlainScreen>(3, "Next")});
  EXPECT_EQ(Snapshot(3)->DisplayProductName, "Next");
  EXPECT_EQ(
      Log(),
      QStringList{"Lumetra: ignored optional screen metadata: expected an integer, found QString"});

  GlobalMethods::ClearDebugLog();
  // Here the whole screen list fails, not one entry, so the name falls back to the display
  // information.
  sim->FailServiceCall("Screens", {1001, "no screens"});
  EXPECT_EQ(Snapshot(3)->DisplayProductName, "Info Name");
  EXPECT_EQ(Log(), QStringList{"Lumetra: unable to read localized display names: no screens"});
}

TEST_F(CGDisplayTQRTest, ModesWithoutASizeAreLeftOutSilently) {
  // A mode needs a width and a height above zero. Of the five listed, 1920x1080 and 1280x720
  // remain in their order, which puts 1280 at index 1.
  InstallJson(R"({"displays": [{"id": 4, "currentMode": 0, "modes": [
      {"width": 1920, "height": 1080}, {"width": 0, "height": 1080}, {"width": 1280, "height": -720},
      {"width": -1, "height": -1}, {"width": 1280, "height": 720}]}]})");
  const CGDisplayRef display = Snapshot(4);
  ASSERT_EQ(display->AvailableModes.size(), 2);
  EXPECT_EQ(display->AvailableModes[1]->Width, 1280);
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(CGDisplayTQRTest, UnreadableModesAreLoggedAndLeftOut) {
  InstallJson(kOneDisplay);
  // One failing property drops the whole mode, but not its neighbours: mode 0 goes and the 1920
  // wide one moves up to index 0.
  sim->Display(3).modes[0]->Fail("IOFlags", {1001, "flags unreadable"});
  const CGDisplayRef display = Snapshot(3);
  ASSERT_EQ(display->AvailableModes.size(), 1);
  EXPECT_EQ(display->AvailableModes[0]->Width, 1920);
  EXPECT_EQ(Log(), QStringList{"Lumetra: ignored an unreadable display mode: flags unreadable"});
}

TEST_F(CGDisplayTQRTest, WithoutAModeListTheCurrentModeIsTheOnlyMode) {
  InstallJson(kOneDisplay);
  sim->FailRead(3, "AllModes", {1001, "no list"});
  CGDisplayRef display = Snapshot(3);
  ASSERT_EQ(display->AvailableModes.size(), 1);
  // The fallback is the fixture's current mode, index 1, which is 1920 wide.
  EXPECT_EQ(display->AvailableModes[0]->Width, 1920);
  EXPECT_EQ(Log(), QStringList{"Lumetra: display mode enumeration unavailable: no list"});

  GlobalMethods::ClearDebugLog();
  // An index of -1 leaves the display without a current mode, so the fallback has nothing to offer
  // and the list is empty.
  sim->SetCurrentMode(3, -1);
  display = Snapshot(3);
  EXPECT_TRUE(display->AvailableModes.isEmpty());
}

TEST_F(CGDisplayTQRTest, UnreadableInformationCostsOnlyTheInformation) {
  InstallJson(kOneDisplay);
  sim->FailRead(3, "InformationDictionary", {1001, "registry busy"});
  const CGDisplayRef display = Snapshot(3);
  // No screen is installed and the information can't be read, so the name is built from the
  // display ID.
  EXPECT_EQ(display->DisplayProductName, "Display 3");
  EXPECT_EQ(display->AvailableModes.size(), 2);
  EXPECT_EQ(Log(), QStringList{"Lumetra: unable to read optional display metadata: registry busy"});
}

TEST_F(CGDisplayTQRTest, UnreadableSystemValueFailsTheWholeObject) {
  InstallJson(kOneDisplay);
  // Unlike modes, screens and information, these values are required: a failed read reaches the
  // caller as an exception instead of a log line.
  for (const char* read : {"Serial", "Stereo", "Rotation", "Vendor"}) {
    SCOPED_TRACE(read);
    sim->FailRead(3, read, {1001, "gone", true, 1});
    EXPECT_THROW(Snapshot(3), PlatformException);
  }
}

TEST_F(CGDisplayTQRTest, UniqueIDFromNumbersOrPreferencesKey) {
  struct Case {
    qint64 vendor, model, serial;
    const char* expected;
  };
  // The serial number decides. If it is above zero and not 4294967295, the usable numbers are
  // joined with x, and a vendor or model of 0 or 4294967295 is skipped: {0, 412, 9} gives 412x9.
  // Otherwise the preferences key is the whole ID, however good the vendor and model are.
  const Case cases[] = {
      {610, 412, 9, "610x412x9"},
      {0, 412, 9, "412x9"},
      {4294967295, 412, 9, "412x9"},
      {610, 0, 9, "610x9"},
      {610, 412, 0, "IOService:/display3"},
      {610, 412, 4294967295, "IOService:/display3"},
      {610, 412, -5, "IOService:/display3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    CGDisplayTQR display;
    display.VendorNumber = c.vendor;
    display.ModelNumber = c.model;
    display.SerialNumber = c.serial;
    display.IODisplayPrefsKey = "IOService:/display3";
    EXPECT_EQ(display.GetUniqueID(), QString::fromLatin1(c.expected));
  }
}

TEST_F(CGDisplayTQRTest, CustomNamesByUniqueIDThenNumberKey) {
  struct Case {
    const char* name;
    qint64 serial;
    const char* prefsKey;
    QList<std::pair<QString, QVariant>> names;
    const char* expected;
  };
  // The unique ID is looked up first, ignoring letter case, then a key made of vendor, model and a
  // nonzero serial. That second key keeps a serial the unique ID rejects, hence
  // 610x412x4294967295. Without a unique ID neither key is tried, so the 610x412 entry is not
  // found.
  const Case cases[] = {
      {"by unique ID", 9, "key", {{"610x412x9", "Desk"}, {"key", "Wrong"}}, "Desk"},
      {"unique ID in another letter case",
       0,
       "IOService:/Dsp",
       {{"ioservice:/dsp", "Cased"}},
       "Cased"},
      {"number key when the unique ID is the preferences key",
       0,
       "key",
       {{"610x412", "By numbers"}},
       "By numbers"},
      {"unique ID before number key", 0, "key", {{"610x412", "Numbers"}, {"key", "Key"}}, "Key"},
      {"invalid serial still ends the number key",
       4294967295,
       "key",
       {{"610x412x4294967295", "Big"}},
       "Big"},
      {"no unique ID, no lookup", 0, "", {{"610x412", "Never"}}, ""},
      {"number value as its text", 9, "", {{"610x412x9", 42}}, "42"},
      {"no entry", 9, "", {{"1x2x3", "Other"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(SimulatedDisplayServices::FromFixture(kOneDisplay, "one"));
    sim->Display(3).serial = c.serial;
    sim->Display(3).information->SetValue("IODisplayPrefsKey", QString::fromLatin1(c.prefsKey));
    DictionaryRef names = NewDictionary();
    for (const auto& [key, value] : c.names) names->SetValue(key, value);
    // The lambda holds its own reference to the dictionary, so it doesn't depend on the loop's
    // local variable.
    DisplayModelSettings::CustomDisplayNames = [names] { return names; };
    const CGDisplayRef display = Snapshot(3);
    EXPECT_EQ(display->CustomDisplayName, QString::fromLatin1(c.expected));
    // Without a custom name the product name shows through, here from the information because no
    // screens are installed.
    EXPECT_EQ(display->DisplayName(),
              *c.expected ? QString::fromLatin1(c.expected) : QString("Info Name"));
  }
}

TEST_F(CGDisplayTQRTest, CurrentModeIsAskedLive) {
  InstallJson(kOneDisplay);
  const CGDisplayRef display = Snapshot(3);
  // Changed after the snapshot was taken, yet the next call sees index 0, which is 2560 wide.
  sim->SetCurrentMode(3, 0);
  EXPECT_EQ(display->CurrentMode()->Width, 2560);
  EXPECT_NE(display->CurrentMode(), display->CurrentMode());  // a new object each time

  sim->FailRead(3, "CurrentMode", {1001, "mode unknown", true, 1});
  EXPECT_FALSE(display->CurrentMode());
  EXPECT_EQ(Log(), QStringList{"Lumetra: current display mode unavailable: mode unknown"});

  GlobalMethods::ClearDebugLog();
  // A display that is gone gives the same null result as a failed read, but is not worth a log
  // line.
  sim->Unplug(3);
  EXPECT_FALSE(display->CurrentMode());
  EXPECT_TRUE(Log().isEmpty());
}

}  // namespace
