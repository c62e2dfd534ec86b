/*
 * Exercises the preference store from the typed getters and setters down to the files on disk. A
 * read normally goes from the stored value to the registered default and then to a fallback, and
 * stored values count only after Load(), apart from a Boolean read that asks for them earlier.
 * Setters write through to the disk at once, and an empty value removes the key. HasInitialized,
 * dPreferenceDefaults, the installed store and the debug log are global state, so a new launch is
 * acted out by resetting the loaded state before Load() runs again.
 */
#include <QDir>
#include <QFile>
#include <functional>

#include "PreferencesFixture.h"
#include "base/RuntimeException.h"
#include "foundation/ExtensionDate.h"
#include "foundation/QtPrinters.h"
#include "platform/preferences/PlistXml.h"

using namespace CorePreferences;

namespace {

// The two lines tell which layer failed: a setter logs only this one, Synchronize() logs both.
const QString kCfFailure =
    "CFPreferencesMBS: Failed to synchronize preferences between RAM and disk.";
const QString kDefaultsFailure =
    "NSUserDefaultsMBS: Failed to synchronize preferences between RAM and disk.";

class CorePreferencesTest : public PreferencesFixture {};

TEST_F(CorePreferencesTest, GettersGiveTypedFallbacksBeforeLoadAndDefaultsAfter) {
  // The stored False differs from the registered True, so each stage shows where its answer comes
  // from: the fallback False at first, True with the defaults alone, and the stored False after
  // Load().
  Seed("EnableLiveSearch", PlistValue::NewBoolean(false));
  const QDateTime fallback(QDate(2020, 2, 2), QTime(2, 2));
  auto expectFallbacks = [&] {
    EXPECT_EQ(GetPrefsStrValue("SoftwareUpdateLastMsg"), "");
    EXPECT_FALSE(GetPrefsBoolValue("CheckUpdatesAtStartup", "", false));
    EXPECT_FALSE(GetPrefsBoolValue("EnableLiveSearch", "", false));
    EXPECT_EQ(GetPrefsNumberValue("ProxyPort", ""), 0);
    EXPECT_EQ(GetPrefsDateValue("RuduzuvozeruZovizedazored", fallback, ""), fallback);
    EXPECT_EQ(GetPrefsBinaryValue("GlobalHomeBookmark"), QByteArray());
    EXPECT_EQ(GetPrefsDictionaryValue("DesktopLayouts"), nullptr);
  };
  expectFallbacks();
  // Registered defaults alone do not open the store either.
  dPreferenceDefaults = NewDictionary();
  // The dictionary has to exist by now, since registering a default without one throws.
  SetupGlobalDefaults();
  EXPECT_EQ(GetPrefsStrValue("SoftwareUpdateLastMsg"), "Not checked.");
  EXPECT_TRUE(GetPrefsBoolValue("EnableLiveSearch", "", false));  // the stored False is not read
  // This key has no registered default, so the caller's fallback still applies.
  EXPECT_EQ(GetPrefsDateValue("RuduzuvozeruZovizedazored", fallback, ""), fallback);
  dPreferenceDefaults.reset();
  expectFallbacks();

  Load();
  EXPECT_EQ(GetPrefsStrValue("SoftwareUpdateLastMsg"), "Not checked.");
  EXPECT_TRUE(GetPrefsBoolValue("CheckUpdatesAtStartup", "", false));
  EXPECT_FALSE(GetPrefsBoolValue("EnableLiveSearch", "", false));
  EXPECT_FALSE(GetPrefsBoolValue("ShowDebugMenu", "", false));
  EXPECT_EQ(GetPrefsNumberValue("ProxyPort", ""), 80);
  EXPECT_EQ(GetPrefsStrValue("NoSuchKey"), "");
  EXPECT_EQ(GetPrefsNumberValue("NoSuchKey", ""), 0);
  EXPECT_EQ(GetPrefsDateValue("NoSuchKey", fallback, ""), fallback);
  EXPECT_EQ(GetPrefsDictionaryValue("NoSuchKey"), nullptr);
}

TEST_F(CorePreferencesTest, BooleanCanBeReadBeforeLoadWhenAsked) {
  EXPECT_FALSE(GetPrefsBoolValue("ShowDebugMenu", "", true));
  Seed("ShowDebugMenu", PlistValue::NewBoolean(true));
  // The last argument lets this read reach the store before Load(). The same call without it gives
  // the fallback False, and neither marks the preferences as loaded.
  EXPECT_TRUE(GetPrefsBoolValue("ShowDebugMenu", "", true));
  EXPECT_FALSE(GetPrefsBoolValue("ShowDebugMenu", "", false));
  EXPECT_FALSE(HasInitialized);
}

TEST_F(CorePreferencesTest, SettersWriteThroughAndEmptyValuesRemove) {
  Load();
  DictionaryRef dict = NewDictionary();
  dict->SetValue("1920x1080", "layout");
  // Each row pairs a value with the form that removes it: an empty text, an invalid date, empty
  // bytes or a null dictionary. A Boolean has no empty form, so its third argument asks for the
  // removal.
  const struct {
    const char* key;
    std::function<void()> store;
    std::function<void()> remove;
  } cases[] = {
      {"ProxyAddress", [] { SetPrefsValue("ProxyAddress", QString("proxy.local")); },
       [] { SetPrefsValue("ProxyAddress", QString()); }},
      {"HasRated", [] { SetPrefsValue("HasRated", true, false, ""); },
       [] { SetPrefsValue("HasRated", true, true, ""); }},
      {"AppStoreRateLastAsk",
       [] {
         SetPrefsValue("AppStoreRateLastAsk",
                       QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC));
       },
       [] { SetPrefsValue("AppStoreRateLastAsk", QDateTime()); }},
      {"GlobalHomeBookmark",
       [] { SetPrefsBinaryValue("GlobalHomeBookmark", QByteArray("\0b", 2)); },
       [] { SetPrefsBinaryValue("GlobalHomeBookmark", QByteArray()); }},
      {"CustomDisplayNames", [&] { SetPrefsDictionaryValue("CustomDisplayNames", dict); },
       [] { SetPrefsDictionaryValue("CustomDisplayNames", nullptr); }},
  };
  for (const auto& c : cases) {
    c.store();
    EXPECT_TRUE(Stored(c.key)) << c.key;  // on disk at once
    c.remove();
    EXPECT_FALSE(Stored(c.key)) << c.key;
    // Asked of the store as well, since the removal must hold in memory and not only on disk.
    EXPECT_FALSE(AppGetKeyTQR(kApp, c.key).isValid()) << c.key;
  }
  // After removal the getters fall back again.
  EXPECT_EQ(GetPrefsStrValue("ProxyAddress"), "");
  EXPECT_FALSE(GetPrefsBoolValue("HasRated", "", false));
  EXPECT_FALSE(GetPrefsDateValue("AppStoreRateLastAsk", QDateTime(), "").isValid());
  EXPECT_EQ(GetPrefsBinaryValue("GlobalHomeBookmark"), QByteArray());
  EXPECT_EQ(GetPrefsDictionaryValue("CustomDisplayNames"), nullptr);
  // False is stored and then removed, so the True read next can only be the registered default.
  SetPrefsValue("CheckUpdatesAtStartup", false, false, "");
  SetPrefsValue("CheckUpdatesAtStartup", false, true, "");
  EXPECT_TRUE(GetPrefsBoolValue("CheckUpdatesAtStartup", "", false));  // the registered default
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CorePreferencesTest, StoredFormsOfEachSetter) {
  // An offset of 19800 seconds is 5 hours 30 minutes, and the stored text keeps it as +05:30
  // instead of turning the time into GMT.
  const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(19800));
  SetPrefsValue("Text", QString("x"));
  SetPrefsValue("Flag", false, false, "");
  SetPrefsValue("When", when);
  // Two zero bytes are data and not an empty value, so they are stored, not removed.
  SetPrefsBinaryValue("Bytes", QByteArray("\0\0", 2));
  EXPECT_EQ(Stored("Text")->StringValue(), "x");
  EXPECT_FALSE(Stored("Flag")->BooleanValue());
  EXPECT_EQ(Stored("When")->StringValue(), "2024-03-05T09:07:03+05:30");
  EXPECT_EQ(Stored("Bytes")->DataValue(), QByteArray("\0\0", 2));
  // The Boolean setter writes to the domain it is given.
  SetPrefsValue("AppleKeyboardUIMode", true, false, "NSGlobalDomain");
  EXPECT_TRUE(Stored("AppleKeyboardUIMode", "NSGlobalDomain"));
  EXPECT_FALSE(Stored("AppleKeyboardUIMode"));
}

TEST_F(CorePreferencesTest, NumberGetterReadsNumbersAndNumericTexts) {
  Load();
  // The registered default is 80, so 80 marks a refusal. A text has to be a number as a whole,
  // though spaces around it are allowed: 81abc does not give 81, an exponent is refused, and a
  // Boolean is not taken as 1.
  const struct {
    const char* name;
    PlistRef stored;
    double expected;
  } cases[] = {
      {"text", PlistValue::NewString("8080"), 8080},
      {"text with fraction", PlistValue::NewString("-2.5"), -2.5},
      {"padded text", PlistValue::NewString(" 12 "), 12},
      {"not a number", PlistValue::NewString("abc"), 80},
      {"leading number only", PlistValue::NewString("81abc"), 80},
      {"exponent", PlistValue::NewString("1e3"), 80},
      {"empty text", PlistValue::NewString(""), 80},
      {"integer", PlistValue::NewInteger(3128), 3128},
      {"real", PlistValue::NewReal(0.5), 0.5},
      {"Boolean", PlistValue::NewBoolean(true), 80},
      {"dictionary", PlistValue::NewDictionary(), 80},
      {"absent", nullptr, 80},
  };
  for (const auto& c : cases) {
    Seed("ProxyPort", c.stored);
    EXPECT_EQ(GetPrefsNumberValue("ProxyPort", ""), c.expected) << c.name;
  }
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CorePreferencesTest, BooleanGetterReadsWhatSaysTrueOrFalse) {
  Load();
  // The last three rows can't be read as a Boolean and fall back on True: neither the text "off"
  // nor a single zero byte counts as False.
  const struct {
    const char* name;
    PlistRef stored;
    bool expected;  // "ShowUnsafe" falls back on its registered True
  } cases[] = {
      {"false", PlistValue::NewBoolean(false), false},
      {"text NO", PlistValue::NewString(" NO "), false},
      {"text false", PlistValue::NewString("False"), false},
      {"text 0", PlistValue::NewString("0"), false},
      {"integer 0", PlistValue::NewInteger(0), false},
      {"real 0", PlistValue::NewReal(0.0), false},
      {"text yes", PlistValue::NewString("yes"), true},
      {"integer 2", PlistValue::NewInteger(2), true},
      {"other text", PlistValue::NewString("off"), true},
      {"dictionary", PlistValue::NewDictionary(), true},
      {"data", PlistValue::NewData(QByteArray(1, '\0')), true},
  };
  for (const auto& c : cases) {
    Seed("ShowUnsafe", c.stored);
    EXPECT_EQ(GetPrefsBoolValue("ShowUnsafe", "", false), c.expected) << c.name;
  }
  // The same text under a key without a default gives False. With the True above, this shows that
  // "off" is ignored and read as neither.
  Seed("HasRated", PlistValue::NewString("off"));
  EXPECT_FALSE(GetPrefsBoolValue("HasRated", "", false));  // no default: False
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CorePreferencesTest, NumberGetterReadsTheGlobalDomainWhenNamed) {
  // Different values in the two domains show that the name picks one: the empty name reads the
  // application's own 2, not the global 3.
  Seed("AppleKeyboardUIMode", PlistValue::NewInteger(3), "NSGlobalDomain");
  Seed("AppleKeyboardUIMode", PlistValue::NewInteger(2));
  Load();
  EXPECT_EQ(GetPrefsNumberValue("AppleKeyboardUIMode", "NSGlobalDomain"), 3);
  EXPECT_EQ(GetPrefsNumberValue("AppleKeyboardUIMode", ""), 2);
  EXPECT_TRUE(QFile::exists(folder.path() + "/.GlobalPreferences.plist"));
}

TEST_F(CorePreferencesTest, DateGetterReadsEveryStoredForm) {
  Load();
  const QTimeZone local = QTimeZone::systemTimeZone();
  const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
  const QDateTime utc(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::UTC);
  // Legacy numbers count local seconds from the start of 1904: 2082844800 is 24107 days, which
  // reaches 1 January 1970, and 60.5 is one minute and half a second. A value that is present but
  // unreadable gives an invalid date; the fallback is for an absent one.
  const struct {
    const char* name;
    PlistRef stored;
    QDateTime expected;  // compared as instants; invalid for Nil
  } cases[] = {
      {"ISO text", PlistValue::NewString("2024-03-05T09:07:03Z"), utc},
      {"ISO text with offset", PlistValue::NewString("2024-03-05T10:07:03+01:00"), utc},
      {"legacy number", PlistValue::NewInteger(2082844800),
       QDateTime(QDate(1970, 1, 1), QTime(0, 0), local)},
      {"legacy numeric text", PlistValue::NewString("0"),
       QDateTime(QDate(1904, 1, 1), QTime(0, 0), local)},
      {"legacy real", PlistValue::NewReal(60.5),
       QDateTime(QDate(1904, 1, 1), QTime(0, 1, 0, 500), local)},
      {"native date", PlistValue::NewDate(utc.toSecsSinceEpoch() - 978307200.0), utc},
      {"not a date", PlistValue::NewString("soon"), QDateTime()},
      {"empty text", PlistValue::NewString(""), QDateTime()},
      {"Boolean", PlistValue::NewBoolean(true), QDateTime()},
      {"absent", nullptr, fallback},
  };
  for (const auto& c : cases) {
    Seed("AppStoreRateLastAsk", c.stored);
    const QDateTime got = GetPrefsDateValue("AppStoreRateLastAsk", fallback, "");
    // Validity is settled first, because the milliseconds of an invalid date mean nothing.
    // Comparing instants leaves the zone of the result open.
    ASSERT_EQ(got.isValid(), c.expected.isValid()) << c.name;
    if (got.isValid()) {
      EXPECT_EQ(got.toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.name;
    }
  }
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CorePreferencesTest, DateSetterAndGetterKeepTheSecond) {
  Load();
  // The .999 is dropped, and the time must not round up to 23:31:00. New York is four hours behind
  // GMT in July, and the getter has to return that offset.
  const QDateTime when(QDate(2024, 7, 15), QTime(23, 30, 59, 999), QTimeZone("America/New_York"));
  SetPrefsValue("SoftwareUpdateLastCheck", when);
  const QDateTime back = GetPrefsDateValue("SoftwareUpdateLastCheck", QDateTime(), "");
  EXPECT_EQ(back.toSecsSinceEpoch(), when.toSecsSinceEpoch());
  EXPECT_EQ(back.offsetFromUtc(), -4 * 3600);
}

TEST_F(CorePreferencesTest, DefaultsOfTheWrongKindFailTheCastingGetters) {
  Load();
  // A default of the wrong kind throws, whereas a stored value of the wrong kind gives an invalid
  // date or a null dictionary.
  SetPrefsDefaultValue("When", QString("not a date"));
  SetPrefsDefaultValue("Layouts", QString("not a dictionary"));
  EXPECT_THROW(GetPrefsDateValue("When", QDateTime(), ""), TypeMismatchException);
  EXPECT_THROW(GetPrefsDictionaryValue("Layouts"), TypeMismatchException);
  const QDateTime registered(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  SetPrefsDefaultValue("When", registered);
  EXPECT_EQ(GetPrefsDateValue("When", QDateTime(), ""), registered);
}

TEST_F(CorePreferencesTest, SetPrefsDefaultValueNeedsTheDefaultsDictionary) {
  // Without Load() there is no defaults dictionary, so registering throws, while a lookup just
  // returns the caller's fallback.
  EXPECT_THROW(SetPrefsDefaultValue("k", 1), NilObjectException);
  EXPECT_EQ(GetDefault("k", "fallback").toString(), "fallback");
}

TEST_F(CorePreferencesTest, BinaryGetterGivesDataExactlyAndTextAsItsBytes) {
  Load();
  // Zero bytes at the start, middle and end would show any handling as C text, and 0xFF is never
  // valid in UTF-8, so a detour through text would change it.
  const QByteArray bytes("\0\x01\0\xFF\0", 5);
  Seed("GlobalHomeBookmark", PlistValue::NewData(bytes));
  EXPECT_EQ(GetPrefsBinaryValue("GlobalHomeBookmark"), bytes);
  SetPrefsBinaryValue("GlobalHomeBookmark", QByteArray(3, '\0'));
  EXPECT_EQ(GetPrefsBinaryValue("GlobalHomeBookmark"), QByteArray(3, '\0'));
  Seed("GlobalHomeBookmark", PlistValue::NewString("Größe"));
  EXPECT_EQ(GetPrefsBinaryValue("GlobalHomeBookmark"), QString("Größe").toUtf8());
}

TEST_F(CorePreferencesTest, DictionaryGetterGivesFreshDictionariesAndIgnoresOtherKinds) {
  Load();
  DictionaryRef names = NewDictionary();
  names->SetValue("37D8832A", "Desk");
  DictionaryRef nested = NewDictionary();
  nested->SetValue("modes", QVariantList{qint64(1), qint64(2)});
  names->SetValue("nested", ToVariant(nested));
  SetPrefsDictionaryValue("CustomDisplayNames", names);

  DictionaryRef first = GetPrefsDictionaryValue("CustomDisplayNames");
  ASSERT_TRUE(first);
  // The getter builds a new dictionary on each call, so the change made to this one below does not
  // reach the store or the next reader.
  EXPECT_NE(first, names);
  EXPECT_EQ(first->Value("37D8832A").toString(), "Desk");
  EXPECT_EQ(DictionaryFrom(first->Value("nested"))->Value("modes").toList().size(), 2);
  first->SetValue("37D8832A", "changed");
  EXPECT_EQ(GetPrefsDictionaryValue("CustomDisplayNames")->Value("37D8832A").toString(), "Desk");

  for (const PlistRef& other :
       {PlistValue::NewString("text"), PlistValue::NewArray(), PlistValue::NewInteger(4)}) {
    Seed("CustomDisplayNames", other);
    EXPECT_EQ(GetPrefsDictionaryValue("CustomDisplayNames"), nullptr);
  }
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST_F(CorePreferencesTest, TextGetterGivesTheTextFormOfOtherKinds) {
  Load();
  Seed("ProxyPort", PlistValue::NewInteger(8080));
  // An integer is written out as text here, just as the number getter accepts a numeric text.
  EXPECT_EQ(GetPrefsStrValue("ProxyPort"), "8080");
  Seed("ProxyPort", PlistValue::NewString("3128"));
  EXPECT_EQ(GetPrefsStrValue("ProxyPort"), "3128");
}

TEST_F(CorePreferencesTest, FirstUseDateIsStoredOnceAndKept) {
  const QDateTime firstLaunch = clock->CurrentDateTime();
  Load();
  const QString stamp = Stored("RuduzuvozeruZovizedazored")->StringValue();
  EXPECT_EQ(stamp, ExtensionDate::ISO8601TimeStampTQR(firstLaunch));
  EXPECT_TRUE(Stored("NSApplicationShowExceptions")->BooleanValue());

  // Three days in milliseconds. The load after Relaunch() is a real one, yet it must find the
  // stamp and leave it alone.
  clock->Advance(3 * 24 * 3600 * 1000LL);
  Relaunch();
  Load();
  EXPECT_EQ(Stored("RuduzuvozeruZovizedazored")->StringValue(), stamp);
  EXPECT_EQ(GetPrefsDateValue("RuduzuvozeruZovizedazored", QDateTime(), "").toSecsSinceEpoch(),
            firstLaunch.toSecsSinceEpoch());

  // A legacy number is rewritten as text.
  Seed("RuduzuvozeruZovizedazored", PlistValue::NewReal(3786825600.0));
  // 3786825600 seconds are 43829 days from the start of 1904, so the legacy value is the midnight
  // that begins 31 December 2023, local time.
  Relaunch();
  Load();
  const QDateTime legacy = ExtensionDate::NewDateTimeFromLegacyDateTotalSeconds(3786825600.0);
  EXPECT_EQ(Stored("RuduzuvozeruZovizedazored")->StringValue(),
            ExtensionDate::ISO8601TimeStampTQR(legacy));

  // An unreadable text is removed; the launch after stores its own time.
  Seed("RuduzuvozeruZovizedazored", PlistValue::NewString("garbled"));
  Relaunch();
  Load();
  EXPECT_FALSE(Stored("RuduzuvozeruZovizedazored"));
  // The load that met the garbled text removed it and stored nothing instead. The next one finds
  // no key and stores the time of its own launch, a minute later.
  clock->Advance(60 * 1000);
  Relaunch();
  Load();
  EXPECT_EQ(Stored("RuduzuvozeruZovizedazored")->StringValue(),
            ExtensionDate::ISO8601TimeStampTQR(clock->CurrentDateTime()));
}

TEST_F(CorePreferencesTest, SecondLoadChangesNothing) {
  Load();
  const QString stamp = Stored("RuduzuvozeruZovizedazored")->StringValue();
  // Three marks of a repeated load are watched: another defaults object, the loss of the added
  // "Extra", and a date stored anew. The second Load() may leave none of them.
  DictionaryRef defaults = dPreferenceDefaults;
  SetPrefsDefaultValue("Extra", 1);
  clock->Advance(10 * 60 * 1000);
  SetPrefsValue("RuduzuvozeruZovizedazored", QDateTime());  // would be stored anew by a real load
  Load();
  EXPECT_EQ(dPreferenceDefaults, defaults);
  EXPECT_EQ(GetDefault("Extra", 0).toInt(), 1);
  EXPECT_FALSE(Stored("RuduzuvozeruZovizedazored"));
  EXPECT_FALSE(stamp.isEmpty());
}

TEST_F(CorePreferencesTest, SaveRecordsVersionAndProduct) {
  Load();
  Save();
  EXPECT_EQ(Stored("LastVersion")->StringValue(), "6.0.2");
  EXPECT_EQ(Stored("LastSKU")->StringValue(), "Lumetra 6");
  Save();  // any number of times
  EXPECT_EQ(GetPrefsStrValue("LastSKU"), "Lumetra 6");
}

TEST_F(CorePreferencesTest, FailedSynchronizeIsOnlyLogged) {
  auto simulated = std::make_unique<SimulatedPreferences>();
  // Taken before the move, which leaves the unique_ptr empty. The pointer holds only while this
  // store stays installed, here to the end of the test.
  SimulatedPreferences* sim = simulated.get();
  Platform::SetPreferences(std::move(simulated));
  Load();
  GlobalMethods::ClearDebugLog();
  sim->SetSynchronizeFails(true);

  SetPrefsValue("ShowUnsafe", false, false, "");
  EXPECT_EQ(GlobalMethods::DebugLog(), QStringList{kCfFailure});
  EXPECT_FALSE(GetPrefsBoolValue("ShowUnsafe", "", false));  // kept in memory
  // The low-level call reports the failure by its result and does not throw.
  EXPECT_FALSE(AppRemoveKeyTQR(kApp, "ShowUnsafe"));

  GlobalMethods::ClearDebugLog();
  Synchronize();
  EXPECT_EQ(GlobalMethods::DebugLog(),
            (QStringList{kDefaultsFailure, kCfFailure}));  // newest first
  // A second store on the same folder reads the files, so it shows what is on disk and not what
  // the simulated one holds in memory.
  EXPECT_TRUE(FilePreferences(sim->Folder()).CopyValue("ShowUnsafe", kApp) == nullptr);

  GlobalMethods::ClearDebugLog();
  sim->SetSynchronizeFails(false);
  Save();
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
  EXPECT_EQ(FilePreferences(sim->Folder()).CopyValue("LastSKU", kApp)->StringValue(), "Lumetra 6");
}

TEST_F(CorePreferencesTest, SynchronizeOfAnotherUserOrHostFails) {
  // Of the three pairs of flags tried, only false with true succeeds. The other two return false
  // and log one line each.
  EXPECT_TRUE(SynchronizeTQR(kApp, false, true));
  EXPECT_FALSE(SynchronizeTQR(kApp, true, true));
  EXPECT_FALSE(SynchronizeTQR(kApp, false, false));
  EXPECT_EQ(GlobalMethods::DebugLog(), (QStringList{kCfFailure, kCfFailure}));
}

TEST_F(CorePreferencesTest, LowLevelCallsNameTheGlobalDomainByEmptyText) {
  EXPECT_TRUE(AppSetKeyTQR("", "AppleKeyboardUIMode", qint64(3)));
  EXPECT_EQ(Stored("AppleKeyboardUIMode", "NSGlobalDomain")->IntegerValue(), 3);
  // Written under the empty name and read under the full one, so both name the same domain. A
  // lookup in the application's domain does not fall through to it.
  EXPECT_EQ(AppGetKeyTQR("NSGlobalDomain", "AppleKeyboardUIMode").toLongLong(), 3);
  EXPECT_FALSE(AppGetKeyTQR(kApp, "AppleKeyboardUIMode").isValid());
  EXPECT_TRUE(AppRemoveKeyTQR("", "AppleKeyboardUIMode"));
  EXPECT_FALSE(Stored("AppleKeyboardUIMode", "NSGlobalDomain"));
}

TEST_F(CorePreferencesTest, DictionaryAsPropertyListText) {
  DictionaryRef d = NewDictionary();
  d->SetValue("ShowUnsafe", true);
  d->SetValue("Name", "A & B");
  const QString xml = OmDictToNativeStr(d);
  // Parsed back rather than compared as text, so the ampersand has to be escaped on the way out
  // and restored on the way in.
  PlistRef back = PlistXml::Read(xml.toUtf8());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Lookup("ShowUnsafe")->BooleanValue());
  EXPECT_EQ(back->Lookup("Name")->StringValue(), "A & B");
  EXPECT_TRUE(xml.startsWith("<?xml"));
  EXPECT_THROW(OmDictToNativeStr(nullptr), NilObjectException);
}

TEST_F(CorePreferencesTest, DamagedFileGivesDefaultsWithOneLineAndIsKeptAside) {
  QFile file(folder.path() + "/com.tesmer.lumetra.plist");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The text breaks off inside the tag that follows ShowUnsafe, so it can't be parsed, and the
  // half-written False must not count: the registered True is expected. The file has to be in
  // place before Load().
  file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ShowUnsafe</key><fal");
  file.close();
  Load();
  EXPECT_TRUE(GetPrefsBoolValue("ShowUnsafe", "", false));
  EXPECT_EQ(GetPrefsNumberValue("ProxyPort", ""), 80);
  const QStringList log = GlobalMethods::DebugLog();
  ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
  EXPECT_TRUE(log[0].contains("moved aside")) << log[0].toStdString();
  // Hidden files are listed too, so the copy is found even if its name begins with a dot.
  EXPECT_EQ(QDir(folder.path()).entryList({"*.unreadable-*"}, QDir::Files | QDir::Hidden).size(),
            1);
}

TEST_F(CorePreferencesTest, RoundTripThroughTheUserFolder) {
  QTemporaryDir home;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
  // The folder is derived from the variable, so that has to be set first.
  const QString userFolder = FilePreferences::UserFolder();
  EXPECT_EQ(userFolder, home.path() + "/preferences");
  Platform::SetPreferences(std::make_unique<FilePreferences>(userFolder));
  Load();
  DictionaryRef modes = NewDictionary();
  modes->SetValue("37D8832A", QVariantList{"2560x1440", "1920x1080"});
  SetPrefsDictionaryValue("CustomDisplayNames", modes);
  SetPrefsValue("ShowUnsafe", false, false, "");
  // XML 1.0 does not allow the character U+0001, even as a reference, so the store has to carry it
  // in some other form to return it intact.
  SetPrefsValue("ProxyAddress", QString("line one\nline two\x01"));
  Save();

  // Acts out a new launch: with the flag still set Load() would change nothing, and the new
  // FilePreferences has to take its values from the files.
  CorePreferences::HasInitialized = false;
  CorePreferences::dPreferenceDefaults.reset();
  Platform::SetPreferences(std::make_unique<FilePreferences>(userFolder));
  Load();
  EXPECT_FALSE(GetPrefsBoolValue("ShowUnsafe", "", false));
  EXPECT_EQ(GetPrefsStrValue("ProxyAddress"), QString("line one\nline two\x01"));
  EXPECT_EQ(GetPrefsDictionaryValue("CustomDisplayNames")->Value("37D8832A").toList().size(), 2);
  EXPECT_EQ(GetPrefsStrValue("LastVersion"), "6.0.2");
  EXPECT_TRUE(QFile::exists(home.path() + "/preferences/com.tesmer.lumetra.plist"));
  // A null array means the variable was not set, which is different from set but empty. The checks
  // above are EXPECT alone: an ASSERT would return before this point and leave the variable naming
  // a folder that is deleted with the test.
  if (saved.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
