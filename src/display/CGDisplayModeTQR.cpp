/*
 * Holds a copy of one display mode's properties and answers questions from that copy. The
 * constructor reads the source once and then splits the flag word into single booleans, on which
 * the menu texts partly rest. The colour text is made in two steps, from encoding to bit depth and
 * from depth to wording. Two comparisons identify a mode: one against a live system handle, whose
 * reads may fail, and one against another copy.
 */
#include "display/CGDisplayModeTQR.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/TextCompare.h"
#include "foundation/ObjectMemo.h"

CGDisplayModeTQR::CGDisplayModeTQR(DisplayModeRef source) {
  // Without a source nothing is read, and the flags are not loaded either.
  if (!source) return;
  Height = source->Height();
  IOFlags = source->IOFlags();
  IODisplayModeID = source->IODisplayModeID();
  // Only this read may fail without ending the construction: the failure is logged and the
  // encoding left empty, which later yields depth 0 and the text "Unknown". A failure of any other
  // read leaves the constructor.
  try {
    New_PixelEncoding = source->PixelEncoding();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: pixel-encoding information is unavailable: ") + FailureMessage(e));
    New_PixelEncoding.clear();
  }
  RefreshRate = source->RefreshRate();
  UsableForDesktopGUI = source->IsUsableForDesktopGUI();
  Width = source->Width();
  WidthPixels = source->PixelWidth();
  HeightPixels = source->PixelHeight();
  // Has to follow the reading of IOFlags, from which all these booleans are derived.
  LoadFlags();
}

CGDisplayModeTQR::~CGDisplayModeTQR() { ObjectMemos::Forget(this); }

void CGDisplayModeTQR::LoadFlags() {
  // One common bit is enough, which matters for the mask 0x7: it covers 0x1, 0x2 and 0x4. Flags of
  // 0x2000003 thus set Flag_Native, Flag_Valid, Safe and Flag_Safety. The booleans do not follow a
  // later change of IOFlags until this method runs again.
  const auto has = [this](quint32 mask) { return (IOFlags & mask) != 0; };
  Flag_Safety = has(0x7);
  Flag_AlwaysShow = has(0x8);
  Flag_NeverShow = has(0x80);
  Flag_RequiresPan = has(0x20);
  Flag_Interlaced = has(0x40);
  Flag_Simulscan = has(0x100);
  Flag_BuiltIn = has(0x400);
  Flag_NotPresent = has(0x200);
  Flag_Stretched = has(0x800);
  Flag_NotGraphicsQuality = has(0x1000);
  Flag_ValidateAgainstDisplay = has(0x2000);
  Flag_Television = has(0x100000);
  Flag_AllowMirroring = has(0x200000);
  Flag_AcceleratorBacked = has(0x400000);
  Flag_AirPlayCapable = has(0x1000000);
  Flag_Native = has(0x2000000);
  Flag_Valid = has(0x1);
  Safe = has(0x2);
  Flag_Default = has(0x4);
  Flag_HiResolutionCapable = has(0x800000);
}

QString CGDisplayModeTQR::DisplayResolution() const {
  // Written into one buffer: the menu groups every mode by this text.
  char16_t text[80];
  // Nothing below checks for room. The longest text is two numbers of 20 characters, the 3 of the
  // sign between them and 19 for both remarks in brackets: 62 units of the 80.
  char16_t* end = text;
  const auto put = [&end](const auto& part) {
    for (const auto c : part) *end++ = char16_t(c);
  };
  const auto number = [&put](qint64 value) {
    char digits[24];
    // A 64-bit number takes at most 20 characters with its sign, so the conversion cannot run out
    // of digits and its error result is not looked at.
    put(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr));
  };
  number(Width);
  put(std::u16string_view(u" \u00D7 "));
  number(Height);
  const bool retina = IsRetina();
  if (retina || Flag_Stretched) {
    put(std::string_view(" ("));
    if (retina) put(std::string_view("HiDPI"));
    if (retina && Flag_Stretched) put(std::string_view("; "));
    if (Flag_Stretched) put(std::string_view("Stretched"));
    put(std::string_view(")"));
  }
  return QString(reinterpret_cast<const QChar*>(text), end - text);
}

QString CGDisplayModeTQR::DisplayBitDepth() const {
  return BitDepth2English(PixelEncoding2BitDepth(New_PixelEncoding));
}

qint64 CGDisplayModeTQR::PixelEncoding2BitDepth(const QString& encoding) {
  static const std::pair<const char*, qint64> kDepths[] = {
      {"-32FR32FG32FB32", 96},
      {"-16FR16FG16FB16", 48},
      {"-16R16G16B16", 64},
      {"--------RRRRRRRRGGGGGGGGBBBBBBBB", 32},
      {"--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB", 30},
      {"-RRRRRGGGGGBBBBB", 16},
      {"PPPPPPPP", 8},
      {"PPPP", 4},
      {"PP", 2},
      {"P", 1},
  };
  // The whole encoding has to match, letter case aside; one that is not in the table gives 0.
  for (const auto& [text, depth] : kDepths)
    if (TextEquals(encoding, QLatin1String(text))) return depth;
  return 0;
}

QString CGDisplayModeTQR::BitDepth2English(qint64 depth) {
  switch (depth) {
    case 1:
      return QStringLiteral("Black & White (1 bit)");
    case 2:
      return QStringLiteral("4 colors (2 bit)");
    case 4:
      return QStringLiteral("16 Colors (4 bit)");
    case 8:
      return QStringLiteral("256 Colors (8 bit)");
    case 16:
      return QStringLiteral("Thousands (16 bit)");
    // Eight bits of a 32-bit pixel are padding: the colours are 24-bit.
    case 30:
      return QStringLiteral("Billions (30 bit)");
    case 32:
      return QStringLiteral("Millions (24 bit)");
    case 48:
      return QStringLiteral("Millions (48 bit)");
    case 64:
      return QStringLiteral("Millions (64 bit)");
    case 96:
      return QStringLiteral("Millions (96 bit)");
    default:
      return QStringLiteral("Unknown");
  }
}

bool CGDisplayModeTQR::IsRetina() const {
  // A size that is missing or negative proves nothing about scaling, so such a mode does not count
  // as retina.
  if (Width <= 0 || Height <= 0 || WidthPixels <= 0 || HeightPixels <= 0) return false;
  // More pixels than points along one axis suffice: 1440 by 900 with 2880 by 1800 pixels is true,
  // equal sizes are false.
  return Width < WidthPixels || Height < HeightPixels;
}

bool CGDisplayModeTQR::IsModeOf(const DisplayModeHandle& system) const {
  try {
    // The rates may differ by rounding: 59.94 and 59.9405 match, 59.94 and 60 do not. The pixel
    // encoding is not compared here, unlike in EqualTo.
    return system.IODisplayModeID() == IODisplayModeID && system.IOFlags() == IOFlags &&
           system.Width() == Width && system.Height() == Height &&
           system.PixelWidth() == WidthPixels && system.PixelHeight() == HeightPixels &&
           std::fabs(system.RefreshRate() - RefreshRate) <= 0.001;
  } catch (const std::exception&) {
    // A handle that cannot be read counts as a different mode, so callers need not catch these
    // failures.
    return false;
  }
}

// No other mode means not equal. Since the encoding counts, a copy whose encoding could not be
// read differs from one of the same mode where it could.
bool CGDisplayModeTQR::EqualTo(const CGDisplayModeTQR* other) const {
  if (!other) return false;
  if (IODisplayModeID != other->IODisplayModeID || IOFlags != other->IOFlags ||
      Width != other->Width || Height != other->Height || WidthPixels != other->WidthPixels ||
      HeightPixels != other->HeightPixels)
    return false;
  if (std::fabs(RefreshRate - other->RefreshRate) > 0.001) return false;
  if (IsRetina() != other->IsRetina()) return false;
  // Letter case counts here: the encodings are the system's own texts.
  return New_PixelEncoding == other->New_PixelEncoding;
}
