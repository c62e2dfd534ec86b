/*
 * Checks how a display mode object turns the raw values of a system mode into what the program
 * shows and compares: decoded flags, the resolution caption, the bit depth in words and equality.
 * Most tests put plain data behind a mode source and let the constructor read it; two use a
 * simulated source whose single reads can be made to fail. The last test covers object lifetime: a
 * memo must not answer for a mode or display that has been destroyed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/CGDisplayModeTQR.h"
#include "display/CGDisplayTQR.h"
#include "foundation/ObjectMemo.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {

// The default flags, 0x3, add no remark to a caption, so tests that are not about flags can leave
// them out.
DisplayModeData Data(qint64 width, qint64 height, qint64 pixelWidth, qint64 pixelHeight,
                     quint32 flags = 0x3) {
  DisplayModeData data;
  data.width = width;
  data.height = height;
  data.pixelWidth = pixelWidth;
  data.pixelHeight = pixelHeight;
  data.refreshRate = 60;
  data.ioFlags = flags;
  data.ioDisplayModeID = 7;
  data.pixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
  return data;
}

// Goes through a mode source, so the constructor reads and decodes the values instead of having
// them assigned.
CGDisplayModeRef Mode(const DisplayModeData& data) {
  return std::make_shared<CGDisplayModeTQR>(std::make_shared<PlainDisplayMode>(data));
}

// Names come out in the order of this table, not of the bits, and the expected lists must follow
// it: NeverShow (0x80) stands before RequiresPan (0x20). A new flag needs a row here, or no test
// notices it.
QStringList TrueFlags(const CGDisplayModeTQR& mode) {
  const std::pair<const char*, bool> flags[] = {
      {"Safety", mode.Flag_Safety},
      {"AlwaysShow", mode.Flag_AlwaysShow},
      {"NeverShow", mode.Flag_NeverShow},
      {"RequiresPan", mode.Flag_RequiresPan},
      {"Interlaced", mode.Flag_Interlaced},
      {"Simulscan", mode.Flag_Simulscan},
      {"BuiltIn", mode.Flag_BuiltIn},
      {"NotPresent", mode.Flag_NotPresent},
      {"Stretched", mode.Flag_Stretched},
      {"NotGraphicsQuality", mode.Flag_NotGraphicsQuality},
      {"ValidateAgainstDisplay", mode.Flag_ValidateAgainstDisplay},
      {"Television", mode.Flag_Television},
      {"AllowMirroring", mode.Flag_AllowMirroring},
      {"AcceleratorBacked", mode.Flag_AcceleratorBacked},
      {"AirPlayCapable", mode.Flag_AirPlayCapable},
      {"Native", mode.Flag_Native},
      {"Valid", mode.Flag_Valid},
      {"Safe", mode.Safe},
      {"Default", mode.Flag_Default},
      {"HiResolutionCapable", mode.Flag_HiResolutionCapable},
  };
  QStringList names;
  for (const auto& [name, on] : flags)
    if (on) names.append(QString::fromLatin1(name));
  return names;
}

TEST(CGDisplayModeTQR, FlagsDecodeFromIOFlags) {
  struct Case {
    quint32 flags;
    QStringList expected;
  };
  // Safety has no bit of its own: it is on when 0x1 (Valid) or 0x2 (Safe) is set, so 0x7 gives
  // four names from three bits. The bit 0x10 decodes to no flag at all.
  const Case cases[] = {
      {0x7, {"Safety", "Valid", "Safe", "Default"}},
      {0x1, {"Safety", "Valid"}},
      {0x2, {"Safety", "Safe"}},
      {0x10, {}},
      {0x0, {}},
      {0x8 | 0x80 | 0x20 | 0x40, {"AlwaysShow", "NeverShow", "RequiresPan", "Interlaced"}},
      {0x100 | 0x400 | 0x200 | 0x800, {"Simulscan", "BuiltIn", "NotPresent", "Stretched"}},
      {0x1000 | 0x2000 | 0x100000, {"NotGraphicsQuality", "ValidateAgainstDisplay", "Television"}},
      {0x200000 | 0x400000 | 0x1000000 | 0x2000000 | 0x800000,
       {"AllowMirroring", "AcceleratorBacked", "AirPlayCapable", "Native", "HiResolutionCapable"}},
      {0xFFFFFFFF, TrueFlags([] {
         // Set by hand, so the expected list does not come from the decoding under test.
         CGDisplayModeTQR all;
         all.Flag_Safety = true;
         all.Flag_AlwaysShow = true;
         all.Flag_NeverShow = true;
         all.Flag_RequiresPan = true;
         all.Flag_Interlaced = true;
         all.Flag_Simulscan = true;
         all.Flag_BuiltIn = true;
         all.Flag_NotPresent = true;
         all.Flag_Stretched = true;
         all.Flag_NotGraphicsQuality = true;
         all.Flag_ValidateAgainstDisplay = true;
         all.Flag_Television = true;
         all.Flag_AllowMirroring = true;
         all.Flag_AcceleratorBacked = true;
         all.Flag_AirPlayCapable = true;
         all.Flag_Native = true;
         all.Flag_Valid = true;
         all.Safe = true;
         all.Flag_Default = true;
         all.Flag_HiResolutionCapable = true;
         return all;
       }())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(TrueFlags(*Mode(Data(800, 600, 800, 600, c.flags))), c.expected);
  }
}

TEST(CGDisplayModeTQR, LoadFlagsFollowsAChangedValue) {
  CGDisplayModeRef mode = Mode(Data(800, 600, 800, 600, 0x7));
  // Decoding again must clear as well as set: the four flags that 0x7 turned on have to go,
  // leaving only Interlaced.
  mode->IOFlags = 0x40;
  mode->LoadFlags();
  EXPECT_EQ(TrueFlags(*mode), QStringList{"Interlaced"});
}

TEST(CGDisplayModeTQR, CaptionsAndRetina) {
  struct Case {
    qint64 width, height, pixelWidth, pixelHeight;
    quint32 flags;
    bool retina;
    const char* caption;
  };
  // A mode is HiDPI when either pixel size exceeds its size in points: 1920 × 1080 with 1920 ×
  // 2160 pixels counts. Sizes that are not positive rule it out, so 1440 × 900 with 0 × 1800
  // pixels does not, although 1800 exceeds 900. The last row differs by one at the top of the
  // 64-bit range, a difference that comparing as doubles would lose.
  const Case cases[] = {
      {1440, 900, 2880, 1800, 0x3, true, "1440 × 900 (HiDPI)"},
      {1920, 1080, 1920, 1080, 0x3, false, "1920 × 1080"},
      {1920, 1080, 1920, 2160, 0x3, true, "1920 × 1080 (HiDPI)"},
      {1920, 1080, 3840, 1080, 0x3, true, "1920 × 1080 (HiDPI)"},
      {1440, 900, 0, 1800, 0x3, false, "1440 × 900"},
      {1440, 900, 2880, -1, 0x3, false, "1440 × 900"},
      {1024, 768, 1024, 768, 0x803, false, "1024 × 768 (Stretched)"},
      {1280, 800, 2560, 1600, 0x803, true, "1280 × 800 (HiDPI; Stretched)"},
      {2880, 1800, 1440, 900, 0x3, false, "2880 × 1800"},
      {12800, 10240, 12800, 10240, 0x3, false, "12800 × 10240"},
      // The longest numbers with both remarks.
      {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min(), 1, 1, 0x803, false,
       "-9223372036854775808 × -9223372036854775808 (Stretched)"},
      {std::numeric_limits<qint64>::max() - 1, std::numeric_limits<qint64>::max() - 1,
       std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0x803, true,
       "9223372036854775806 × 9223372036854775806 (HiDPI; Stretched)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const CGDisplayModeRef mode =
        Mode(Data(c.width, c.height, c.pixelWidth, c.pixelHeight, c.flags));
    EXPECT_EQ(mode->IsRetina(), c.retina);
    EXPECT_EQ(mode->DisplayResolution(), QString::fromUtf8(c.caption));
  }
  // The separator is a space, U+00D7 and a space.
  EXPECT_EQ(Mode(Data(8, 6, 8, 6))->DisplayResolution().toUtf8(), QByteArray("8 \xC3\x97 6"));
}

TEST(CGDisplayModeTQR, BitDepthsOfPixelEncodings) {
  struct Case {
    const char* encoding;
    qint64 depth;
    const char* words;
  };
  // The depth is not a count of colour letters: eight dashes and 24 letters give 32, which is
  // worded as 24 bit, while the same 24 letters without the dashes are not recognised and give 0.
  // Only the 30-bit encoding is called Billions; the deeper ones are Millions.
  const Case cases[] = {
      {"-32FR32FG32FB32", 96, "Millions (96 bit)"},
      {"-16FR16FG16FB16", 48, "Millions (48 bit)"},
      {"-16R16G16B16", 64, "Millions (64 bit)"},
      {"--------RRRRRRRRGGGGGGGGBBBBBBBB", 32, "Millions (24 bit)"},
      {"--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB", 30, "Billions (30 bit)"},
      {"-RRRRRGGGGGBBBBB", 16, "Thousands (16 bit)"},
      {"PPPPPPPP", 8, "256 Colors (8 bit)"},
      {"PPPP", 4, "16 Colors (4 bit)"},
      {"PP", 2, "4 colors (2 bit)"},
      {"P", 1, "Black & White (1 bit)"},
      {"", 0, "Unknown"},
      {"RRRRRRRRGGGGGGGGBBBBBBBB", 0, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(CGDisplayModeTQR::PixelEncoding2BitDepth(QString::fromLatin1(c.encoding)), c.depth);
    DisplayModeData data = Data(800, 600, 800, 600);
    data.pixelEncoding = QString::fromLatin1(c.encoding);
    EXPECT_EQ(Mode(data)->DisplayBitDepth(), QString::fromLatin1(c.words));
  }
  // 24 is unknown as a depth, even though the words for 32 say 24 bit.
  for (qint64 other : {0LL, 24LL, -1LL, 128LL})
    EXPECT_EQ(CGDisplayModeTQR::BitDepth2English(other), "Unknown");
}

TEST(CGDisplayModeTQR, EqualToComparesWhatNamesAMode) {
  const DisplayModeData base = Data(1440, 900, 2880, 1800, 0x200003);
  struct Case {
    const char* change;
    std::function<void(DisplayModeData&)> apply;
    bool equal;
  };
  // Rates are compared with a tolerance: 60.0005 still equals 60, but 59.94 does not. The raw
  // flags count, so bit 0x10 makes a difference although it decodes to nothing, and the encoding
  // is compared with its letter case. Desktop usability is the one value here that may differ.
  const Case cases[] = {
      {"nothing", [](DisplayModeData&) {}, true},
      {"rate within 0.001", [](DisplayModeData& d) { d.refreshRate = 60.0005; }, true},
      {"59.94 Hz", [](DisplayModeData& d) { d.refreshRate = 59.94; }, false},
      {"usable for the desktop", [](DisplayModeData& d) { d.usableForDesktopGUI = false; }, true},
      {"encoding letter case",
       [](DisplayModeData& d) { d.pixelEncoding = d.pixelEncoding.toLower(); }, false},
      {"mode ID", [](DisplayModeData& d) { d.ioDisplayModeID = 8; }, false},
      {"a flag bit without a Boolean", [](DisplayModeData& d) { d.ioFlags |= 0x10; }, false},
      {"width", [](DisplayModeData& d) { d.width = 1441; }, false},
      {"height", [](DisplayModeData& d) { d.height = 901; }, false},
      {"pixel width", [](DisplayModeData& d) { d.pixelWidth = 2881; }, false},
      {"pixel height", [](DisplayModeData& d) { d.pixelHeight = 1440; }, false},
  };
  const CGDisplayModeRef first = Mode(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    DisplayModeData changed = base;
    c.apply(changed);
    // Asked both ways round, since neither side may be more lenient than the other.
    EXPECT_EQ(first->EqualTo(Mode(changed)), c.equal);
    EXPECT_EQ(Mode(changed)->EqualTo(first), c.equal);
  }
  EXPECT_FALSE(first->EqualTo(nullptr));
}

TEST(CGDisplayModeTQR, ModeFromNothingHasInitialValues) {
  GlobalMethods::ClearDebugLog();
  // No source is a valid start, not a failure: every value stays at its initial one and nothing is
  // logged.
  CGDisplayModeTQR mode(nullptr);
  EXPECT_EQ(mode.DisplayResolution(), QString::fromUtf8("0 × 0"));
  EXPECT_EQ(mode.DisplayBitDepth(), "Unknown");
  EXPECT_FALSE(mode.IsRetina());
  EXPECT_TRUE(TrueFlags(mode).isEmpty());
  EXPECT_TRUE(GlobalMethods::DebugLog().isEmpty());
}

TEST(CGDisplayModeTQR, UnreadablePixelEncodingIsLoggedAndLeftEmpty) {
  GlobalMethods::ClearDebugLog();
  auto source = std::make_shared<SimulatedDisplayMode>(Data(1920, 1080, 3840, 2160));
  // The encoding is the one value whose failed read is tolerated. The mode is still made, with the
  // encoding empty and the depth therefore unknown, and the pixel width below shows that the other
  // values were read.
  source->Fail("PixelEncoding", {1001, "no encoding here"});
  CGDisplayModeTQR mode(source);
  EXPECT_TRUE(mode.New_PixelEncoding.isEmpty());
  EXPECT_EQ(mode.DisplayBitDepth(), "Unknown");
  EXPECT_EQ(mode.WidthPixels, 3840);
  // The match with its source holds without a readable encoding.
  EXPECT_TRUE(mode.IsModeOf(*source));
  EXPECT_EQ(GlobalMethods::DebugLog(),
            QStringList{"Lumetra: pixel-encoding information is unavailable: no encoding here"});
}

TEST(CGDisplayModeTQR, OtherUnreadableValuesReachTheCaller) {
  for (const char* read : {"Width", "Height", "PixelWidth", "PixelHeight", "RefreshRate", "IOFlags",
                           "IODisplayModeID", "UsableForDesktopGUI"}) {
    SCOPED_TRACE(read);
    auto source = std::make_shared<SimulatedDisplayMode>(Data(1920, 1080, 1920, 1080));
    source->Fail(QString::fromLatin1(read), {});
    // The braces matter: with parentheses this statement would declare a new variable named
    // source, made by the default constructor, and nothing would be read or thrown.
    EXPECT_THROW(CGDisplayModeTQR{source}, PlatformException);
  }
}

// A display's current mode is a new object at every look: what a memo made
// for one must go with it, or every opening of the menu leaves its entries
// behind. A new object in the same place, with the same values, is made for
// afresh.
template <typename Object>
void MemoForgetsObjectsThatAreGone() {
  ObjectMemo<Object, int, int> memo;
  int made = 0;
  // Counts how often the memo has to make a value; an answer from the memo leaves the count alone.
  const auto make = [&made](const Object&) { return ++made; };
  // Both objects are built in this one buffer, so they share an address. A memo that went by
  // address and key alone would hand the second object the value made for the first.
  alignas(Object) unsigned char place[sizeof(Object)];
  auto* first = new (place) Object();
  memo.Get(*first, 1, make);
  memo.Get(*first, 1, make);
  ASSERT_EQ(made, 1);
  // Ending the object's life is what must drop its entry; the memo itself is not told anything
  // here.
  first->~Object();
  auto* second = new (place) Object();
  memo.Get(*second, 1, make);
  EXPECT_EQ(made, 2);
  // An object built in place is not destroyed on its own, so its destructor is called by hand,
  // while the memo still exists.
  second->~Object();
}

TEST(CGDisplayModeTQR, WhatMemosMadeForAModeOrDisplayGoesWithIt) {
  MemoForgetsObjectsThatAreGone<CGDisplayModeTQR>();
  MemoForgetsObjectsThatAreGone<CGDisplayTQR>();
}

}  // namespace
