/*
 * Exercises small application helpers: version comparison, loose truth values, font choice,
 * sandbox and login item queries, and a few one-line calls. Helpers that depend on the system are
 * driven through a simulated platform, whose fields a test sets before the call and whose counters
 * or call log it reads afterwards. The helpers take no platform argument, so the simulated one has
 * to be created first. Two tests also deal with remembered state: the font names found at the
 * first look and the debug flag kept by start-up code.
 */
#include <gtest/gtest.h>

#include <QUuid>
#include <QVariantList>

#include "app/Startup.h"
#include "base/Dictionary.h"
#include "base/RuntimeException.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "foundation/QtPrinters.h"
#include "platform/SimulatedPlatform.h"

using namespace GlobalMethods;

namespace {

// Each part counts only by its leading number: "2b1" is 2, while "abc", "x" and an empty or
// missing part are 0. A beta therefore equals its release, and "6.0.3b1" is above "6.0.2" by its
// third part alone. A fourth part is ignored. Parts compare as numbers, so 10 is above 9 and "-1"
// is below "0".
TEST(GlobalMethodsTest, CompareVersionsReadsThreeNumericParts) {
  struct Row {
    const char* a;
    const char* b;
    int expected;
  } rows[] = {
      {"6.0.10", "6.0.9", 1},  {"6.0.9", "6.0.10", -1}, {"6.1", "6.1.0", 0},
      {"6.0.2b1", "6.0.2", 0}, {"6.0.3b1", "6.0.2", 1}, {"6.0.2.9", "6.0.2", 0},
      {"", "0.0.0", 0},        {"abc", "0", 0},         {"7", "6.9.9", 1},
      {"6.9.9", "7", -1},      {"1..2", "1.0.2", 0},    {"10.0.0", "9.99.99", 1},
      {"5.x.3", "5.0.3", 0},   {"-1", "0", -1},         {"6.0.2", "6.0.2", 0},
      {"2.0", "10.0", -1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CompareVersions(row.a, row.b), row.expected) << row.a << " vs " << row.b;
}

TEST(GlobalMethodsTest, SystemVersionIsPaddedAndComparedAgainst) {
  SimulatedPlatform platform;
  platform.info->osName = "Debian GNU/Linux";
  struct Row {
    OSVersion running;
    const char* asked;
    bool atLeast;
  } rows[] = {
      {{13, 0, 0}, "13.0", true}, {{14, 2, 1}, "13.0", true},    {{12, 7, 6}, "13.0", false},
      {{12, 0, 0}, "12", true},   {{12, 0, 0}, "12.0.1", false}, {{12, 0, 0}, "", true},
  };
  for (const Row& row : rows) {
    // One platform serves all rows and only its version changes, so an answer kept from an earlier
    // row would make a later one fail.
    platform.info->version = row.running;
    EXPECT_EQ(IsAtLeastOSVersion(row.asked), row.atLeast)
        << row.asked << " on " << GetSystemVersion(true).toStdString();
  }
  platform.info->version = {14, 2, 0};
  // The version has three parts even when the last is zero; passing false puts the system name in
  // front.
  EXPECT_EQ(GetSystemVersion(true), "14.2.0");
  EXPECT_EQ(GetSystemVersion(false), "Debian GNU/Linux 14.2.0");
}

// Missing values, zeros and the words false, no and off in any case are false, and whatever else
// is listed is true. Text is tried as a number, so "0.0" and "-0" are false, but " 0" with its
// blank is not taken as one. Containers are true even when empty.
TEST(GlobalMethodsTest, CBoolReadsLooselyTypedValues) {
  struct Row {
    QVariant value;
    bool expected;
  } rows[] = {
      {QVariant(), false},
      {QVariant(QString()), false},
      {QVariant("false"), false},
      {QVariant("FaLsE"), false},
      {QVariant("NO"), false},
      {QVariant("Off"), false},
      {QVariant("0"), false},
      {QVariant("0.0"), false},
      {QVariant("-0"), false},
      {QVariant(0), false},
      {QVariant(0.0), false},
      {QVariant(qint64(0)), false},
      {QVariant(false), false},
      {QVariant("1"), true},
      {QVariant(2.5), true},
      {QVariant(-1), true},
      {QVariant("yes"), true},
      {QVariant("maybe"), true},
      {QVariant(" 0"), true},  // not a number once blanks are in it
      {QVariant(true), true},
      {QVariant(QByteArray("0")), false},
      {QVariant(QVariantList{}), true},
      {ToVariant(NewDictionary()), true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(CBool(row.value), row.expected)
        << row.value.typeName() << " " << row.value.toString().toStdString();
}

// The order of preference decides, not the order of the installed list: Menlo wins although it
// comes last in the first row. Without a preferred name, the first font with "mono" in its name is
// returned in its installed spelling, and failing that "System".
TEST(GlobalMethodsTest, FixedWidthFontPrefersTheKnownNamesThenAnyMonoThenSystem) {
  struct Row {
    QStringList fonts;
    const char* expected;
  } rows[] = {
      {{"Courier", "Monaco", "Menlo"}, "Menlo"},
      {{"menlo", "Courier New"}, "Menlo"},  // the preferred spelling, whatever the installed one
      {{"Arial", "courier new", "Courier"}, "Courier New"},
      {{"Arial", "DejaVu Sans MONO", "Liberation Mono"}, "DejaVu Sans MONO"},
      {{"Arial", "", "Cantarell"}, "System"},
      {{}, "System"},
  };
  for (const Row& row : rows) {
    // A new platform for each row matters, because the preferred names are looked up once and
    // remembered; sharing one could carry the first row's findings into the others.
    SimulatedPlatform platform;
    platform.info->fonts = row.fonts;
    EXPECT_EQ(GetFixedWidthSystemFont(), row.expected) << row.fonts.join(",").toStdString();
  }
}

TEST(GlobalMethodsTest, FixedWidthFontKnowsThePreferredNamesOnlyFromItsFirstLook) {
  SimulatedPlatform platform;
  platform.info->fonts = {"Arial"};
  EXPECT_EQ(GetFixedWidthSystemFont(), "System");
  // Installed later: the preferred names come from the first look, the
  // "mono" fallback from a fresh one.
  platform.info->fonts = {"Arial", "Menlo", "Noto Mono"};
  // Menlo is installed by now but passed over, since the first look did not find it; the fallback
  // reads the list again and finds Noto Mono.
  EXPECT_EQ(GetFixedWidthSystemFont(), "Noto Mono");
}

// The value must be a real boolean. The number 1 and the text "true" don't count here, although
// CBool accepts both. A failing query reads as not sandboxed, even with a true entitlement set.
TEST(GlobalMethodsTest, SandboxedOnlyWithATrueBooleanEntitlement) {
  SimulatedPlatform platform;
  struct Row {
    QVariant entitlement;
    bool fails;
    bool expected;
  } rows[] = {
      {QVariant(), false, false},       {QVariant(true), false, true},
      {QVariant(false), false, false},  {QVariant(1), false, false},
      {QVariant("true"), false, false}, {QVariant(true), true, false},
  };
  for (const Row& row : rows) {
    platform.sandbox->entitlement = row.entitlement;
    platform.sandbox->queryFails = row.fails;
    EXPECT_EQ(IsSandboxed(), row.expected) << row.entitlement.toString().toStdString() << row.fails;
  }
  // On Linux the entitlement is an invalid value, the same input as the first row, which reads as
  // not sandboxed.
  EXPECT_FALSE(LinuxSandbox().SandboxEntitlement().isValid());
}

TEST(GlobalMethodsTest, LoginItemSwitchActsOnlyWhenTheStateDiffers) {
  struct Row {
    const char* what;
    // As the row names show, 0 is not registered, 1 enabled, 2 waiting for approval and 3 not
    // found.
    int status;
    bool enable;
    // The status the simulated item takes once registering succeeds. With 2, the settings are
    // expected to open so that the user can approve; an item that was already waiting does not
    // open them again.
    int statusAfterRegister;
    bool fails;
    bool expected;
    int registers, unregisters, settingsOpened, statusAfter;
  } rows[] = {
      {"on, not registered", 0, true, 1, false, true, 1, 0, 0, 1},
      {"on, needs approval afterwards", 0, true, 2, false, true, 1, 0, 1, 2},
      {"on, already waiting for approval", 2, true, 1, false, true, 0, 0, 0, 2},
      {"on, already enabled", 1, true, 1, false, true, 0, 0, 0, 1},
      {"on, not found", 3, true, 1, false, true, 1, 0, 0, 1},
      {"on, register fails", 0, true, 1, true, false, 1, 0, 0, 0},
      {"off, enabled", 1, false, 1, false, true, 0, 1, 0, 0},
      {"off, waiting for approval", 2, false, 1, false, true, 0, 1, 0, 0},
      {"off, not registered", 0, false, 1, false, true, 0, 0, 0, 0},
      {"off, unregister fails", 1, false, 1, true, false, 0, 1, 0, 1},
  };
  for (const Row& row : rows) {
    SimulatedPlatform platform;
    // Created anew for each row, so the call counters start from zero.
    SimulatedLoginItem& item = *platform.loginItem;
    item.status = row.status;
    item.statusAfterRegister = row.statusAfterRegister;
    // One flag can drive both failures because a row makes at most one of the two calls. A failure
    // returns false and leaves the status as it was.
    item.registerFails = item.unregisterFails = row.fails;
    EXPECT_EQ(LoginHelperMainAppEnabledTQR(row.enable, "", ""), row.expected) << row.what;
    EXPECT_EQ(item.registerCalls, row.registers) << row.what;
    EXPECT_EQ(item.unregisterCalls, row.unregisters) << row.what;
    EXPECT_EQ(item.openSettingsCalls, row.settingsOpened) << row.what;
    EXPECT_EQ(item.status, row.statusAfter) << row.what;
  }
}

// Waiting for approval reads as on, which matches the switch above: turning on does nothing in
// that state, and turning off unregisters.
TEST(GlobalMethodsTest, LoginItemStatusReadsOnForEnabledAndWaitingAndFailuresReadOff) {
  SimulatedPlatform platform;
  // Indexed by status number, so the order must follow the numbering from 0 to 3.
  const bool expected[] = {false, true, true, false};
  for (int status = 0; status < 4; ++status) {
    platform.loginItem->status = status;
    EXPECT_EQ(LoginHelperMainAppEnabledTQR(""), expected[status]) << status;
  }
  platform.loginItem->status = LoginItemStatus::kEnabled;
  // The stored status is enabled, so the false results below can come only from the failed query.
  // Switching off also gives up before it reaches unregister, since it can't tell the state.
  platform.loginItem->statusThrows = true;
  EXPECT_FALSE(LoginHelperMainAppEnabledTQR(""));
  EXPECT_FALSE(LoginHelperMainAppEnabledTQR(false, "", ""));
  EXPECT_EQ(platform.loginItem->unregisterCalls, 0);
}

TEST(GlobalMethodsTest, HideDockIconMakesAnAccessoryBackgroundApplication) {
  SimulatedPlatform platform;
  HideDockIcon();
  // Comparing the whole list checks the order as well: the transformation comes before the policy
  // change, and nothing else is called.
  EXPECT_EQ(platform.activation->calls,
            (QStringList{"TransformToUIElement",
                         QString("SetActivationPolicy %1").arg(ActivationPolicy::kAccessory)}));
}

TEST(GlobalMethodsTest, DebuggingFlagIsTheOneReadAtStartUp) {
  // The flag and the defaults table are global to the process, so both are saved here and put back
  // at the end; otherwise later tests would see the changed values.
  const bool saved = Startup::CachedDebugMode;
  const DictionaryRef savedDefaults = CorePreferences::dPreferenceDefaults;
  // With the table dropped, the call below has to create one itself.
  CorePreferences::dPreferenceDefaults.reset();
  for (bool cached : {true, false}) {
    Startup::CachedDebugMode = cached;
    EXPECT_EQ(DebuggingEnabledTQR(), cached);
  }
  // Asked before the preferences load, it leaves a defaults table to register into.
  EXPECT_NE(CorePreferences::dPreferenceDefaults, nullptr);
  Startup::CachedDebugMode = saved;
  CorePreferences::dPreferenceDefaults = savedDefaults;
}

TEST(GlobalMethodsTest, SmallHelpers) {
  try {
    RaiseNewException("broken");
    // Reached only if nothing was thrown, and needed because the checks in the handler would
    // otherwise be skipped and the test would pass.
    FAIL() << "no exception";
  } catch (const RuntimeException& e) {
    EXPECT_EQ(e.Message(), "broken");
    // The caller gives only a message, so the error number comes from the helper and is the same
    // fixed value each time.
    EXPECT_EQ(e.ErrorNumber(), 13371337);
  }
  const QString uuid = GenerateUUID();
  // Qt returns a null UUID for malformed text, so this proves the format; the next check proves
  // that a second call gives another value.
  EXPECT_FALSE(QUuid::fromString(uuid).isNull()) << uuid.toStdString();
  EXPECT_NE(uuid, GenerateUUID());
  EXPECT_EQ(GetBundleName(), "Lumetra");
  EXPECT_EQ(LiteralAsStringTQR("^0 x"), "^0 x");
  EXPECT_EQ(Win32FixFontSize("Menlo", 13), 13);
  // The height depends on the platform, so only a negative result is ruled out.
  EXPECT_GE(GetMenuBarHeight(), 0);
  EXPECT_THROW(KillExternalTQR(nullptr), NilObjectException);
}

}  // namespace
