/*
 * Checks how a display's information dictionary is turned into the properties of a display
 * snapshot. Each test fills a dictionary, hands it to the simulated display 5 and takes a
 * snapshot, then compares properties, additional values and log. An entry can end in one of four
 * ways: it fills its own property, is dropped silently, is logged and skipped, or is kept as text
 * among the additional values.
 */
#include "display/DisplayTestSupport.h"

namespace {

class DisplayMetadataTest : public SimulatedMachineTest {
 protected:
  // Display 5 with the given information dictionary and no screen.
  CGDisplayRef WithInformation(const DictionaryRef& info) {
    // The machine is installed once and reused for later calls in the same test; a test that needs
    // a new one sets the pointer to null first.
    if (!sim) InstallJson(R"({"displays": [{"id": 5, "modes": [{"width": 800, "height": 600}]}]})");
    sim->Display(5).information = info;
    // Cleared just before the snapshot, so the log holds only what reading this dictionary
    // produced.
    GlobalMethods::ClearDebugLog();
    return Snapshot(5);
  }
};

TEST_F(DisplayMetadataTest, KnownEntriesFillTheirProperties) {
  struct Case {
    const char* entry;
    QVariant value;
    // Wraps the property in a variant, so that integers, numbers, Booleans and texts can share one
    // comparison.
    std::function<QVariant(const CGDisplayTQR&)> property;
  };
  const Case cases[] = {
      {"DisplayBlueGamma", 2.1, [](const CGDisplayTQR& d) { return QVariant(d.DisplayBlueGamma); }},
      {"DisplayBluePointX", 0.15,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayBluePointX); }},
      {"DisplayBluePointY", 0.06,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayBluePointY); }},
      {"DisplayFixedPixelFormat", true,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayFixedPixelFormat); }},
      {"DisplayGammaChannels", 3LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGammaChannels); }},
      {"DisplayGammaEntryCount", 256LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGammaEntryCount); }},
      {"DisplayGammaEntrySize", 2LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGammaEntrySize); }},
      {"DisplayGreenGamma", 2.3,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGreenGamma); }},
      {"DisplayGreenPointX", 0.3,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGreenPointX); }},
      {"DisplayGreenPointY", 0.6,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayGreenPointY); }},
      {"DisplayHorizontalImageSize", 597LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayHorizontalImageSize); }},
      {"DisplayProductID", 16620LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayProductID); }},
      {"DisplayProductName", "Plain Name",
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayProductName); }},
      {"DisplayRedGamma", 2.4, [](const CGDisplayTQR& d) { return QVariant(d.DisplayRedGamma); }},
      {"DisplayRedPointX", 0.64,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayRedPointX); }},
      {"DisplayRedPointY", 0.33,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayRedPointY); }},
      {"DisplaySubPixelLayout", 1LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplaySubPixelLayout); }},
      {"DisplayVendorID", 4268LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayVendorID); }},
      {"DisplayVerticalImageSize", 336LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayVerticalImageSize); }},
      {"DisplayViewAngleAffectsGamma", true,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayViewAngleAffectsGamma); }},
      {"DisplayWeekManufacture", 14LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayWeekManufacture); }},
      {"DisplayWhiteGamma", 2.2,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayWhiteGamma); }},
      {"DisplayWhitePointX", 0.3127,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayWhitePointX); }},
      {"DisplayWhitePointY", 0.329,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayWhitePointY); }},
      {"DisplayYearManufacture", 2021LL,
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayYearManufacture); }},
      {"graphic-options", 0x400LL,
       [](const CGDisplayTQR& d) { return QVariant(d.GraphicOptions); }},
      {"IODisplayHasBacklight", true,
       [](const CGDisplayTQR& d) { return QVariant(d.IODisplayHasBacklight); }},
      {"IODisplayIsDigital", true,
       [](const CGDisplayTQR& d) { return QVariant(d.IODisplayIsDigital); }},
      {"IODisplayLocation", "/pci/display@0",
       [](const CGDisplayTQR& d) { return QVariant(d.IODisplayLocation); }},
      {"display-resolution-preview-icon", "/icons/monitor.icns",
       [](const CGDisplayTQR& d) { return QVariant(d.DisplayIconPath); }},
      {"IODisplayPrefsKey", "IOService:/dp2",
       [](const CGDisplayTQR& d) { return QVariant(d.IODisplayPrefsKey); }},
      {"IOFBTransform", 4LL, [](const CGDisplayTQR& d) { return QVariant(d.IOFBTransform); }},
      {"IOGFlags", 0x11LL, [](const CGDisplayTQR& d) { return QVariant(d.IOGFlags); }},
  };
  // Each entry stands alone in its dictionary. A value that landed in the wrong property would
  // leave the expected one at its default and fail the comparison.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    DictionaryRef info = NewDictionary();
    info->SetValue(QString::fromLatin1(c.entry), c.value);
    const CGDisplayRef display = WithInformation(info);
    EXPECT_EQ(c.property(*display), c.value);
    // A recognised entry must not be listed a second time among the additional values.
    EXPECT_TRUE(display->AdditionalValues->IsEmpty());
    EXPECT_TRUE(Log().isEmpty());
  }

  // Kept out of the table because the check is on identity: the snapshot has to refer to the same
  // bundle object and not to an equal one.
  DictionaryRef withBundle = NewDictionary();
  const auto bundle = std::make_shared<const DisplayBundle>("/bundles/monitor");
  // Converted to the exact reference type before it is wrapped, since a variant is read back by
  // the type it was stored with.
  withBundle->SetValue("DisplayBundle", QVariant::fromValue(DisplayBundleRef(bundle)));
  EXPECT_EQ(WithInformation(withBundle)->DisplayBundle, bundle);
}

// A value of the wrong type is accepted when it has one obvious reading, and then nothing is
// logged.
TEST_F(DisplayMetadataTest, ValuesOfAnotherKindConvertWhenThePlainReadingExists) {
  DictionaryRef info = NewDictionary();
  // Hexadecimal text is read as a number: 0x10ac is 4096 + 160 + 12 = 4268.
  info->SetValue("DisplayVendorID", "0x10ac");
  // A floating-point value passes for an integer as long as it has no fraction; 0.5 is refused in
  // the next test.
  info->SetValue("DisplayProductID", 16620.0);
  info->SetValue("DisplayWhiteGamma", 2LL);
  // The integer 1 reads as true, while 7 is refused in the next test.
  info->SetValue("IODisplayIsDigital", 1LL);
  info->SetValue("IODisplayPrefsKey", 77LL);
  const CGDisplayRef display = WithInformation(info);
  EXPECT_EQ(display->DisplayVendorID, 0x10ac);
  EXPECT_EQ(display->DisplayProductID, 16620);
  EXPECT_DOUBLE_EQ(display->DisplayWhiteGamma, 2.0);
  EXPECT_TRUE(display->IODisplayIsDigital);
  EXPECT_EQ(display->IODisplayPrefsKey, "77");
  EXPECT_TRUE(Log().isEmpty());
}

// One bad entry must not stop the reading. Each one is logged with its name and the type found,
// its property keeps the default, and the entries after it are still read.
TEST_F(DisplayMetadataTest, EntriesOfUnexpectedTypesAreLoggedAndSkipped) {
  DictionaryRef info = NewDictionary();
  info->SetValue("DisplayVendorID", "Dell");
  // The key itself is not text here, so the log has no name to give and says "unknown".
  info->SetValue(QByteArray("\x01\x02"), "name as bytes");
  info->SetValue("DisplayWhiteGamma", QVariantList{2.2});
  info->SetValue("DisplayBundle", "/not/a/bundle");
  info->SetValue("IODisplayIsDigital", 7LL);
  info->SetValue("DisplayProductID", 0.5);
  // A valid entry placed last, which shows that the reading went on after the failures.
  info->SetValue("DisplayYearManufacture", 2019LL);
  const CGDisplayRef display = WithInformation(info);
  EXPECT_EQ(display->DisplayVendorID, 0);
  EXPECT_DOUBLE_EQ(display->DisplayWhiteGamma, 0);
  EXPECT_FALSE(display->DisplayBundle);
  EXPECT_FALSE(display->IODisplayIsDigital);
  EXPECT_EQ(display->DisplayYearManufacture, 2019);
  // Entries that were refused do not come back as additional text.
  EXPECT_TRUE(display->AdditionalValues->IsEmpty());
  // The lines follow the order in which the entries were added, with one line for each refused
  // entry.
  const QStringList expected = {
      "Lumetra: ignored unsupported display metadata DisplayVendorID: expected an integer, found "
      "QString",
      "Lumetra: ignored unsupported display metadata unknown: expected a text, found QByteArray",
      "Lumetra: ignored unsupported display metadata DisplayWhiteGamma: expected a number, found "
      "QVariantList",
      "Lumetra: ignored unsupported display metadata DisplayBundle: expected the display's bundle, "
      "found QString",
      "Lumetra: ignored unsupported display metadata IODisplayIsDigital: expected a Boolean, found "
      "qlonglong",
      "Lumetra: ignored unsupported display metadata DisplayProductID: expected a whole number, "
      "found double",
  };
  EXPECT_EQ(Log(), expected);
}

// A null is neither logged nor kept, whether its key is known or not.
TEST_F(DisplayMetadataTest, NullEntriesAreSkippedSilently) {
  DictionaryRef info = NewDictionary();
  info->SetValue("DisplayVendorID", QVariant());
  info->SetValue("Mystery", QVariant());
  // A variant that holds a null dictionary reference is not itself an invalid variant, so it is a
  // case of its own.
  info->SetValue("Nested", ToVariant(DictionaryRef()));
  const CGDisplayRef display = WithInformation(info);
  EXPECT_TRUE(display->AdditionalValues->IsEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(DisplayMetadataTest, DroppedEntriesLeaveNoTraceAndOthersBecomeText) {
  DictionaryRef info = NewDictionary();
  // These keys are discarded whatever they hold. The raw bytes given here would cause a log line
  // or an additional value if one of the keys were treated like the rest.
  for (const char* dropped :
       {"AppleDisplayType", "AppleSense", "trng", "drng", "DisplaySerialNumber",
        "DisplayBrightnessAffectsGamma", "DisplayGammaTable", "dmdg", "IODisplayConnectFlags",
        "IODisplayEDID", "scale-resolutions"})
    info->SetValue(QString::fromLatin1(dropped), QByteArray("\x00\xff", 2));
  // A nested dictionary becomes a single text in which its own values are converted too: 24 turns
  // into "24" and false into "No".
  DictionaryRef nested = NewDictionary();
  nested->SetValue("MinFrameRate", 24LL);
  nested->SetValue("Interlaced", false);
  info->SetValue("DisplayTimingRanges", ToVariant(nested));
  info->SetValue("DisplayFirmwareRevision", "1.4.2");
  // Numbers with a fraction are rounded to two decimals, so 349.875 becomes "349.88".
  info->SetValue("DisplayMaxLuminance", 349.875);
  info->SetValue("DisplayCalibrated", true);
  // Bytes are shown in hexadecimal within angle brackets, giving "<0A 1B>".
  info->SetValue("DisplayPanelID", QByteArray("\x0a\x1b", 2));
  // List items are converted one by one and joined with a line feed.
  info->SetValue("DisplayInputs", QVariantList{"DP", 2LL});

  // Set explicitly, so that the first half does not depend on what an earlier test left there.
  DisplayModelSettings::DebuggingEnabled = [] { return false; };
  CGDisplayRef display = WithInformation(info);
  // A list of pairs and not a map, because the order of the additional values is checked as well.
  const QList<std::pair<QString, QString>> expected = {
      {"DisplayTimingRanges", R"({"MinFrameRate" => "24","Interlaced" => "No"})"},
      {"DisplayFirmwareRevision", "1.4.2"},
      {"DisplayMaxLuminance", "349.88"},
      {"DisplayCalibrated", "Yes"},
      {"DisplayPanelID", "<0A 1B>"},
      {"DisplayInputs", "DP\n2"},
  };
  // Has to hold before the loop, which reads the entries by index up to the expected size.
  ASSERT_EQ(display->AdditionalValues->KeyCount(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(display->AdditionalValues->Key(i).toString(), expected[i].first);
    EXPECT_EQ(display->AdditionalValues->ValueAt(i).toString(), expected[i].second);
  }
  EXPECT_TRUE(Log().isEmpty());

  // Debug mode names each unfamiliar entry before storing it.
  DisplayModelSettings::DebuggingEnabled = [] { return true; };
  // The same dictionary again; taking the new snapshot clears the log first, so only lines from
  // debug mode remain.
  display = WithInformation(info);
  // Dropped keys are not named even in debug mode, and neither are the keys inside the nested
  // dictionary.
  EXPECT_EQ(Log(), (QStringList{"Unknown CGDisplayTQR key: DisplayTimingRanges",
                                "Unknown CGDisplayTQR key: DisplayFirmwareRevision",
                                "Unknown CGDisplayTQR key: DisplayMaxLuminance",
                                "Unknown CGDisplayTQR key: DisplayCalibrated",
                                "Unknown CGDisplayTQR key: DisplayPanelID",
                                "Unknown CGDisplayTQR key: DisplayInputs"}));
}

// Dropped entries are put first, in between and last, so that a skip which disturbed its
// neighbours would show at any position.
TEST_F(DisplayMetadataTest, DroppedEntriesMakeNoDifference) {
  DictionaryRef plain = NewDictionary();
  plain->SetValue("DisplayVendorID", 4268LL);
  plain->SetValue("Extra", "x");
  DictionaryRef withDropped = NewDictionary();
  withDropped->SetValue("IODisplayEDID", QByteArray(128, '\0'));
  withDropped->SetValue("DisplayVendorID", 4268LL);
  withDropped->SetValue("scale-resolutions", QVariantList{QByteArray("a")});
  withDropped->SetValue("Extra", "x");
  // The serial number in the dictionary is ignored: the property must equal that of the snapshot
  // without this entry.
  withDropped->SetValue("DisplaySerialNumber", 12345LL);
  const CGDisplayRef first = WithInformation(plain);
  const CGDisplayRef second = WithInformation(withDropped);
  EXPECT_EQ(first->DisplayVendorID, second->DisplayVendorID);
  // Keys and values are compared as lists, which covers their order too.
  EXPECT_EQ(first->AdditionalValues->Keys(), second->AdditionalValues->Keys());
  EXPECT_EQ(first->AdditionalValues->Values(), second->AdditionalValues->Values());
  EXPECT_EQ(first->SerialNumber, second->SerialNumber);
}

// The screen's own name wins if there is one. Otherwise the dictionary's name is used, taking
// en_US when it has text and the first entry when it does not. With no name at all the display is
// called after its id, here "Display 5".
TEST_F(DisplayMetadataTest, ProductNameRule) {
  struct Case {
    const char* name;
    QVariant value;
    const char* screenName;
    const char* expected;
  };
  // Takes a list of pairs because the order of the locales decides which entry counts as the
  // first.
  const auto byLocale = [](QList<std::pair<QString, QVariant>> entries) {
    DictionaryRef names = NewDictionary();
    for (const auto& [locale, name] : entries) names->SetValue(locale, name);
    return ToVariant(names);
  };
  const Case cases[] = {
      {"en_US entry", byLocale({{"de_DE", "Bildschirm"}, {"en_US", "Monitor"}}), "", "Monitor"},
      {"first entry without en_US", byLocale({{"fr_FR", "Moniteur"}, {"de_DE", "Bildschirm"}}), "",
       "Moniteur"},
      {"first entry when en_US is empty", byLocale({{"ja_JP", "Monitor JP"}, {"en_US", ""}}), "",
       "Monitor JP"},
      {"empty dictionary: the default name", byLocale({}), "", "Display 5"},
      {"plain text", "Text Name", "", "Text Name"},
      {"number as text", 2720LL, "", "2720"},
      {"the screen's name stays", byLocale({{"en_US", "Monitor"}}), "Screen Name", "Screen Name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forces a new machine for each case, so a screen name set by one case cannot reach the next.
    sim = nullptr;
    InstallJson(R"({"displays": [{"id": 5, "modes": [{"width": 800, "height": 600}]}]})");
    // Set on the new machine before the snapshot is taken, since the snapshot is where the two
    // names compete.
    sim->Display(5).screenName = QString::fromUtf8(c.screenName);
    DictionaryRef info = NewDictionary();
    info->SetValue("DisplayProductName", c.value);
    EXPECT_EQ(WithInformation(info)->DisplayProductName, QString::fromUtf8(c.expected));
  }
}

}  // namespace
