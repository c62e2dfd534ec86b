// Stable display keys and the two forms of mode signatures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/LocaleScope.h"
#include "foundation/QtPrinters.h"
#include "statusmenu/DisplayFavorites.h"

using namespace DisplayFavorites;

namespace {

// Checks the text keys under which displays and their modes are remembered. StableDisplayKey is
// run over displays with and without a usable serial number or preferences key, and
// LegacyModeSignature and ModeSignature over modes built by the Mode helper. The version-1
// signature joins sizes, rate and flags; version 2 adds the pixel encoding in hex. The last tests
// read a key, change the same object and read again, since a remembered result must not outlive
// the fields it came from.
struct KeyCase {
  const char* what;
  qint64 serial;
  const char* prefsKey;
  bool builtin;
  const char* expected;
};

// The serial form is used for a serial that is positive and not all ones; 0, -7 and 4294967295
// fall through to the preferences key. That form holds the key twice, as stored after "display:"
// and trimmed after "prefs:". A key of blanks only counts just for a built-in display, and with
// nothing left the result is empty, meaning no lasting identity.
TEST(DisplayKeysTest, StableKeyTakesTheFirstFormThatApplies) {
  const KeyCase cases[] = {
      {"valid serial wins over everything", 16843009, "IOService:/disp0", true,
       "serial:1552x41006x16843009"},
      {"no serial, key stored with a trailing blank", 0, "IOService:/disp0 ", false,
       "display:IOService:/disp0 |prefs:IOService:/disp0"},
      {"negative serial is not valid", -7, "prefs-7", false, "display:prefs-7|prefs:prefs-7"},
      {"all-ones serial is not valid", 4294967295LL, "prefs-ff", true,
       "display:prefs-ff|prefs:prefs-ff"},
      {"built in, key of blanks only", 0, "   ", true, "builtin:   "},
      {"built in, no key", 0, "", true, ""},
      {"external, no serial, no key", 0, "", false, ""},
      {"external, key of blanks only", 0, " \t", false, ""},
  };
  for (const KeyCase& c : cases) {
    // Each row gets its own object, so no key remembered for an earlier row can answer for this
    // one.
    auto display = std::make_shared<CGDisplayTQR>();
    display->VendorNumber = 1552;
    display->ModelNumber = 41006;
    display->SerialNumber = c.serial;
    display->IODisplayPrefsKey = QString::fromLatin1(c.prefsKey);
    display->IsBuiltin = c.builtin;
    EXPECT_EQ(StableDisplayKey(display), QString::fromLatin1(c.expected)) << c.what;
  }
  EXPECT_EQ(StableDisplayKey(nullptr), "");
}

// Sizes come in desktop units first and then in pixels. Nothing is checked or corrected here, so
// cases can build modes with zero or negative sizes.
CGDisplayModeRef Mode(qint64 width, qint64 height, qint64 pixelWidth, qint64 pixelHeight,
                      double rate, quint32 flags, const QString& encoding) {
  auto mode = std::make_shared<CGDisplayModeTQR>();
  mode->Width = width;
  mode->Height = height;
  mode->WidthPixels = pixelWidth;
  mode->HeightPixels = pixelHeight;
  mode->RefreshRate = rate;
  mode->IOFlags = flags;
  mode->New_PixelEncoding = encoding;
  return mode;
}

// Eight unused positions, then eight each for red, green and blue. In hex these become runs of 2D,
// 52, 47 and 42.
const QString kRgb = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");

// Flags are written in decimal: 0x200007 is 2097152 + 7 = 2097159. The encoding follows as
// upper-case hex of its bytes, which keeps any colon in it from being read as a separator.
TEST(DisplayKeysTest, SignaturesOfAHiDpiMode) {
  const CGDisplayModeRef mode = Mode(1440, 900, 2880, 1800, 60, 0x200007, kRgb);
  EXPECT_EQ(LegacyModeSignature(mode), "v1:1440:900:2880:1800:60.000:2097159");
  EXPECT_EQ(ModeSignature(mode),
            "v2:1440:900:2880:1800:60.000:2097159:"
            "2D2D2D2D2D2D2D2D525252525252525247474747474747474242424242424242");
  // Without an encoding the last colon stays, so version 2 still has the same number of fields and
  // cannot equal a version-1 text.
  mode->New_PixelEncoding.clear();
  EXPECT_EQ(ModeSignature(mode), "v2:1440:900:2880:1800:60.000:2097159:");
}

// An empty legacy text means that both signatures must be empty.
struct SignatureCase {
  const char* what;
  CGDisplayModeRef mode;
  const char* legacy;
};

// Width and height must both be positive for a signature to exist. The rate has three decimals, so
// 59.9404 becomes 59.940, and full flags give 4294967295 rather than -1.
TEST(DisplayKeysTest, SignatureFields) {
  const SignatureCase cases[] = {
      {"no mode", nullptr, ""},
      {"zero width", Mode(0, 900, 2880, 1800, 60, 0, kRgb), ""},
      {"zero height", Mode(1440, 0, 2880, 1800, 60, 0, kRgb), ""},
      {"negative width", Mode(-1, 900, 0, 0, 60, 0, kRgb), ""},
      {"pixel sizes are not tested", Mode(1, 1, 0, 0, 60, 0, kRgb), "v1:1:1:0:0:60.000:0"},
      {"rate rounded to three decimals", Mode(800, 600, 800, 600, 59.9404, 0, kRgb),
       "v1:800:600:800:600:59.940:0"},
      {"no rate", Mode(800, 600, 800, 600, 0, 0, kRgb), "v1:800:600:800:600:0.000:0"},
      {"flags read as unsigned", Mode(800, 600, 800, 600, 75, 0xFFFFFFFFu, kRgb),
       "v1:800:600:800:600:75.000:4294967295"},
  };
  for (const SignatureCase& c : cases) {
    EXPECT_EQ(LegacyModeSignature(c.mode), QString::fromLatin1(c.legacy)) << c.what;
    // The version-2 text is derived from the version-1 one: mid(2) drops "v1" and keeps the colon,
    // so "v1:1:1:0:0:60.000:0" becomes "v2:1:1:0:0:60.000:0:" plus the encoding in hex.
    const QString expected = *c.legacy ? "v2" + QString::fromLatin1(c.legacy).mid(2) + ":" +
                                             kRgb.toUtf8().toHex().toUpper()
                                       : QString();
    EXPECT_EQ(ModeSignature(c.mode), expected) << c.what;
  }
}

// German and French write a decimal comma and Egyptian Arabic may use other digits. A signature
// formatted by locale would stop matching stored entries once the user changed language.
TEST(DisplayKeysTest, RateHasAFullStopInEveryLocale) {
  for (const QLocale& locale :
       {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Arabic, QLocale::Egypt)}) {
    LocaleScope scope(locale);
    EXPECT_EQ(LegacyModeSignature(Mode(1920, 1080, 1920, 1080, 59.94, 7, kRgb)),
              "v1:1920:1080:1920:1080:59.940:7")
        << locale.name().toStdString();
  }
}

// Two modes that differ only in colour depth share one version-1 signature, so an old entry can
// stand for several modes.
TEST(DisplayKeysTest, PixelEncodingSeparatesVersionTwoOnly) {
  const CGDisplayModeRef eightBit = Mode(2560, 1440, 2560, 1440, 144, 0x200003, kRgb);
  const CGDisplayModeRef tenBit = Mode(2560, 1440, 2560, 1440, 144, 0x200003,
                                       QStringLiteral("--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB"));
  EXPECT_EQ(LegacyModeSignature(eightBit), LegacyModeSignature(tenBit));
  EXPECT_NE(ModeSignature(eightBit), ModeSignature(tenBit));
}

}  // namespace

namespace {

// Keys and signatures are remembered per object: a field changed afterwards
// must still show in them.
TEST(DisplayKeysTest, SignaturesFollowChangesToTheirMode) {
  // Each row alters one field that enters a signature. NaN is a special case because it never
  // equals itself, so a remembered rate cannot be confirmed by comparison; the test compares the
  // resulting texts instead.
  const struct {
    const char* what;
    std::function<void(CGDisplayModeTQR&)> change;
  } cases[] = {
      {"width", [](CGDisplayModeTQR& m) { m.Width = 1280; }},
      {"height", [](CGDisplayModeTQR& m) { m.Height = 720; }},
      {"pixel width", [](CGDisplayModeTQR& m) { m.WidthPixels = 1440; }},
      {"pixel height", [](CGDisplayModeTQR& m) { m.HeightPixels = 900; }},
      {"rate", [](CGDisplayModeTQR& m) { m.RefreshRate = 59.94; }},
      {"rate not a number", [](CGDisplayModeTQR& m) { m.RefreshRate = std::nan(""); }},
      {"flags", [](CGDisplayModeTQR& m) { m.IOFlags = 3; }},
      {"encoding", [](CGDisplayModeTQR& m) { m.New_PixelEncoding = QStringLiteral("PPPPPPPP"); }},
      {"width gone", [](CGDisplayModeTQR& m) { m.Width = 0; }},
  };
  for (const auto& c : cases) {
    const CGDisplayModeRef mode = Mode(1440, 900, 2880, 1800, 60, 0x200007, kRgb);
    // This first read matters: it gives the object a signature to remember before the field
    // changes.
    ASSERT_FALSE(ModeSignature(mode).isEmpty());
    c.change(*mode);
    // The copy is made after the change and has not been asked for a signature, so it supplies the
    // value the changed mode must now give.
    const CGDisplayModeRef fresh = std::make_shared<CGDisplayModeTQR>(*mode);
    EXPECT_EQ(ModeSignature(mode), ModeSignature(fresh)) << c.what;
    EXPECT_EQ(LegacyModeSignature(mode), LegacyModeSignature(fresh)) << c.what;
  }
}

// One object passes through the forms in turn: serial, preferences key, none, and serial again.
// Being built in does not help at the third step because the key is empty, and the last step
// changes model and serial together.
TEST(DisplayKeysTest, StableKeyFollowsChangesToItsDisplay) {
  auto display = std::make_shared<CGDisplayTQR>();
  display->VendorNumber = 1552;
  display->ModelNumber = 41006;
  display->SerialNumber = 16843009;
  EXPECT_EQ(StableDisplayKey(display), "serial:1552x41006x16843009");
  display->SerialNumber = 0;
  display->IODisplayPrefsKey = QStringLiteral("RandR:HDMI-1");
  EXPECT_EQ(StableDisplayKey(display), "display:RandR:HDMI-1|prefs:RandR:HDMI-1");
  display->IODisplayPrefsKey.clear();
  display->IsBuiltin = true;
  EXPECT_EQ(StableDisplayKey(display), "");
  display->ModelNumber = 7;
  display->SerialNumber = 5;
  EXPECT_EQ(StableDisplayKey(display), "serial:1552x7x5");
}

}  // namespace
