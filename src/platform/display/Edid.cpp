/*
 * Decodes EDID bytes into an Info record and answers questions about the monitor from it. Parse
 * checks the base block, then fills one Info while the helpers in the unnamed namespace append to
 * its timings list: established timings first, then standard ones, the four 18-byte descriptors
 * and last the extension blocks. The helpers index the blob on the strength of the size checks in
 * Parse, so those must come first. Advertises, PrefsKey and InformationDictionary work on the
 * finished Info and decode nothing themselves.
 */
#include "platform/display/Edid.h"

#include <array>
#include <cmath>

#include "base/RuntimeException.h"

namespace {

constexpr int kBlock = 128;

// One row of the tables below. As in Edid::Timing, an interlaced row holds the frame height and
// the field rate, so FromKnown copies the fields unchanged. The position of a row is its bit
// number or code, so repeated rows must stay and none may be moved.
struct KnownTiming {
  int width;
  int height;
  double refreshHz;
  bool interlaced;
};

// Bytes 35 to 37, most significant bit first; the VESA rates, not the
// rounded ones, so that they compare with the modes the server lists.
constexpr std::array<KnownTiming, 17> kEstablished = {{
    {720, 400, 70.082, false},
    {720, 400, 87.849, false},
    {640, 480, 59.940, false},
    {640, 480, 66.667, false},
    {640, 480, 72.809, false},
    {640, 480, 75.000, false},
    {800, 600, 56.250, false},
    {800, 600, 60.317, false},
    {800, 600, 72.188, false},
    {800, 600, 75.000, false},
    {832, 624, 74.551, false},
    {1024, 768, 86.957, true},
    {1024, 768, 60.004, false},
    {1024, 768, 70.069, false},
    {1024, 768, 75.029, false},
    {1280, 1024, 75.025, false},
    {1152, 870, 75.062, false},
}};

// The established-timings-III descriptor, byte 6 bit 7 onwards.
constexpr std::array<KnownTiming, 44> kEstablished3 = {{
    {640, 350, 85, false},   {640, 400, 85, false},   {720, 400, 85, false},
    {640, 480, 85, false},   {848, 480, 60, false},   {800, 600, 85, false},
    {1024, 768, 85, false},  {1152, 864, 75, false},  {1280, 768, 60, false},
    {1280, 768, 60, false},  {1280, 768, 75, false},  {1280, 768, 85, false},
    {1280, 960, 60, false},  {1280, 960, 85, false},  {1280, 1024, 60, false},
    {1280, 1024, 85, false}, {1360, 768, 60, false},  {1440, 900, 60, false},
    {1440, 900, 60, false},  {1440, 900, 75, false},  {1440, 900, 85, false},
    {1400, 1050, 60, false}, {1400, 1050, 60, false}, {1400, 1050, 75, false},
    {1400, 1050, 85, false}, {1680, 1050, 60, false}, {1680, 1050, 60, false},
    {1680, 1050, 75, false}, {1680, 1050, 85, false}, {1600, 1200, 60, false},
    {1600, 1200, 65, false}, {1600, 1200, 70, false}, {1600, 1200, 75, false},
    {1600, 1200, 85, false}, {1792, 1344, 60, false}, {1792, 1344, 75, false},
    {1856, 1392, 60, false}, {1856, 1392, 75, false}, {1920, 1200, 60, false},
    {1920, 1200, 60, false}, {1920, 1200, 75, false}, {1920, 1200, 85, false},
    {1920, 1440, 60, false}, {1920, 1440, 75, false},
}};

// Video identification codes 1 to 64 of the short video descriptors.
constexpr std::array<KnownTiming, 64> kVideoCodes = {{
    {640, 480, 60, false},    {720, 480, 60, false},   {720, 480, 60, false},
    {1280, 720, 60, false},   {1920, 1080, 60, true},  {720, 480, 60, true},
    {720, 480, 60, true},     {720, 240, 60, false},   {720, 240, 60, false},
    {2880, 480, 60, true},    {2880, 480, 60, true},   {2880, 240, 60, false},
    {2880, 240, 60, false},   {1440, 480, 60, false},  {1440, 480, 60, false},
    {1920, 1080, 60, false},  {720, 576, 50, false},   {720, 576, 50, false},
    {1280, 720, 50, false},   {1920, 1080, 50, true},  {720, 576, 50, true},
    {720, 576, 50, true},     {720, 288, 50, false},   {720, 288, 50, false},
    {2880, 576, 50, true},    {2880, 576, 50, true},   {2880, 288, 50, false},
    {2880, 288, 50, false},   {1440, 576, 50, false},  {1440, 576, 50, false},
    {1920, 1080, 50, false},  {1920, 1080, 24, false}, {1920, 1080, 25, false},
    {1920, 1080, 30, false},  {2880, 480, 60, false},  {2880, 480, 60, false},
    {2880, 576, 50, false},   {2880, 576, 50, false},  {1920, 1080, 50, true},
    {1920, 1080, 100, true},  {1280, 720, 100, false}, {720, 576, 100, false},
    {720, 576, 100, false},   {720, 576, 100, true},   {720, 576, 100, true},
    {1920, 1080, 120, true},  {1280, 720, 120, false}, {720, 480, 120, false},
    {720, 480, 120, false},   {720, 480, 120, true},   {720, 480, 120, true},
    {720, 576, 200, false},   {720, 576, 200, false},  {720, 576, 200, true},
    {720, 576, 200, true},    {720, 480, 240, false},  {720, 480, 240, false},
    {720, 480, 240, true},    {720, 480, 240, true},   {1280, 720, 24, false},
    {1280, 720, 25, false},   {1280, 720, 30, false},  {1920, 1080, 120, false},
    {1920, 1080, 100, false},
}};

// Codes 93 to 107: the 4K modes of television sets.
constexpr int kFirstUhdCode = 93;
// Indexed by code minus kFirstUhdCode: code 97 is row 4, 3840x2160 at 60 Hz. The last five rows
// repeat the first five because the codes differ while size and rate do not.
constexpr std::array<KnownTiming, 15> kUhdVideoCodes = {{
    {3840, 2160, 24, false},
    {3840, 2160, 25, false},
    {3840, 2160, 30, false},
    {3840, 2160, 50, false},
    {3840, 2160, 60, false},
    {4096, 2160, 24, false},
    {4096, 2160, 25, false},
    {4096, 2160, 30, false},
    {4096, 2160, 50, false},
    {4096, 2160, 60, false},
    {3840, 2160, 24, false},
    {3840, 2160, 25, false},
    {3840, 2160, 30, false},
    {3840, 2160, 50, false},
    {3840, 2160, 60, false},
}};

Edid::Timing FromKnown(const KnownTiming& k) {
  return {k.width, k.height, k.refreshHz, k.interlaced};
}

// The cast matters where char is signed: a byte of 0xFF would otherwise become -1 and spoil the
// shifts and masks of the callers. The index must lie inside the array, since QByteArray::at does
// no range check in release builds.
quint8 At(const QByteArray& b, int i) { return static_cast<quint8>(b.at(i)); }

// The last byte of a block is chosen so that all 128 add up to 0 modulo 256; the sum is cut to 8
// bits at each step for that reason. A whole block must be present from offset on.
bool ChecksumOk(const QByteArray& blob, int offset) {
  quint8 sum = 0;
  for (int i = 0; i < kBlock; ++i) sum = static_cast<quint8>(sum + At(blob, offset + i));
  return sum == 0;
}

// Joins the eight high bits and two low bits of a coordinate into a fraction of 1024. For example,
// high 160 and low 2 give 642 / 1024, about 0.627.
double Chroma(int high, int low) { return ((high << 2) | low) / 1024.0; }

// Descriptor text: up to 13 bytes, ended by a line feed, padded with spaces.
// Only printable ASCII is kept, so a damaged descriptor cannot put control
// characters into labels or keys.
QString DescriptorText(const QByteArray& blob, int offset) {
  QString text;
  // The text starts after the five bytes that lead the descriptor and can run to its last byte,
  // 17, in which case there is no line feed to end it.
  for (int i = 5; i < 18; ++i) {
    const quint8 c = At(blob, offset + i);
    if (c == 0x0A) break;
    if (c >= 0x20 && c < 0x7F) text += QChar(c);
  }
  return text.trimmed();
}

// Decodes a two-byte standard timing: the first byte carries the width, the top two bits of the
// second the aspect ratio and its low six bits the rate above 60 Hz. For example, 0xD1 0xC0 gives
// (209 + 31) * 8 = 1920 wide, 16:9 and so 1080 high, at 60 Hz.
void AddStandardTiming(Edid::Info& info, quint8 first, quint8 second, int revision) {
  if ((first == 0x01 && second == 0x01) || first == 0x00) return;  // unused slot
  const int width = (first + 31) * 8;
  int height = 0;
  switch (second >> 6) {
    case 0:
      // The same two bits mean a square picture before revision 3 and 16:10 from then on, which is
      // why the revision is passed down from Parse.
      height = revision < 3 ? width : width * 10 / 16;
      break;
    case 1:
      height = width * 3 / 4;
      break;
    case 2:
      height = width * 4 / 5;
      break;
    default:
      height = width * 9 / 16;
      break;
  }
  info.timings.append({width, height, double((second & 0x3F) + 60), false});
}

// An 18-byte detailed timing; false when the bytes describe none.
bool DetailedTiming(const QByteArray& blob, int offset, Edid::Timing& timing,
                    int* widthMm = nullptr, int* heightMm = nullptr) {
  // The pixel clock is stored low byte first in units of 10 kHz. Zero marks a display descriptor
  // or padding, and the callers rely on false to tell these from timings.
  const int clock10kHz = At(blob, offset) | (At(blob, offset + 1) << 8);
  if (clock10kHz == 0) return false;
  // Each size has twelve bits: a low byte of its own and a high nibble in a byte shared by active
  // and blanking. For example, 0x80, 0x18 and 0x71 at bytes 2 to 4 give 0x780 = 1920 active and
  // 0x118 = 280 blank pixels.
  const int hActive = At(blob, offset + 2) | ((At(blob, offset + 4) & 0xF0) << 4);
  const int hBlank = At(blob, offset + 3) | ((At(blob, offset + 4) & 0x0F) << 8);
  const int vActive = At(blob, offset + 5) | ((At(blob, offset + 7) & 0xF0) << 4);
  const int vBlank = At(blob, offset + 6) | ((At(blob, offset + 7) & 0x0F) << 8);
  const bool interlaced = (At(blob, offset + 17) & 0x80) != 0;
  const double hTotal = hActive + hBlank;
  // An interlaced frame has two fields and one extra half line per field.
  const double vTotal = interlaced ? (vActive + vBlank) + 0.5 : vActive + vBlank;
  // Leaves before the output is touched, so timing and the millimetre values keep what the caller
  // had in them when the result is false.
  if (hActive == 0 || vActive == 0 || hTotal <= 0 || vTotal <= 0) return false;
  timing.width = hActive;
  // The descriptor counts the lines of one field, while the tables and Advertises use frame
  // heights, so an interlaced 540 becomes 1080.
  timing.height = interlaced ? vActive * 2 : vActive;
  // Pixels per second divided by pixels per field or frame. For 1080 interlaced lines, 7425 *
  // 10000 / (2200 * 562.5) is 60 Hz; without the half line it would come out slightly too high.
  timing.refreshHz = clock10kHz * 10000.0 / (hTotal * vTotal);
  timing.interlaced = interlaced;
  if (widthMm) *widthMm = At(blob, offset + 12) | ((At(blob, offset + 14) & 0xF0) << 4);
  if (heightMm) *heightMm = At(blob, offset + 13) | ((At(blob, offset + 14) & 0x0F) << 8);
  return true;
}

// Handles one of the four 18-byte slots of the base block, which holds either a detailed timing or
// a tagged descriptor. The two size references keep the caller's values unless this slot supplies
// the preferred timing.
void ReadBaseDescriptor(Edid::Info& info, const QByteArray& blob, int offset, int revision,
                        int& dtdWidthMm, int& dtdHeightMm) {
  Edid::Timing timing;
  int wMm = 0, hMm = 0;
  if (DetailedTiming(blob, offset, timing, &wMm, &hMm)) {
    info.timings.append(timing);
    // The first detailed timing wins. Its millimetres are taken in the same step, so the size
    // Parse compares later belongs to the preferred timing and not to a later one.
    if (!info.preferred) {
      info.preferred = timing;
      dtdWidthMm = wMm;
      dtdHeightMm = hMm;
    }
    return;
  }
  if (At(blob, offset + 2) != 0) return;  // neither a timing nor a display descriptor
  switch (At(blob, offset + 3)) {
    case 0xFC:
      info.productName = DescriptorText(blob, offset);
      break;
    case 0xFF:
      info.serialText = DescriptorText(blob, offset);
      break;
    case 0xFA:  // six more standard timings
      // The pairs start at bytes 5, 7, 9, 11, 13 and 15; byte 17 is left over and belongs to no
      // pair.
      for (int i = 5; i + 1 < 17; i += 2)
        AddStandardTiming(info, At(blob, offset + i), At(blob, offset + i + 1), revision);
      break;
    case 0xF7:  // established timings III
      for (int byte = 0; byte < 6; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
          // Six bytes hold 48 bits but the table has 44 rows, so the size test discards the last
          // four bits instead of reading past the table.
          const size_t index = size_t(byte * 8 + bit);
          if (index < kEstablished3.size() && (At(blob, offset + 6 + byte) & (0x80 >> bit)))
            info.timings.append(FromKnown(kEstablished3[index]));
        }
      break;
    default:
      break;  // range limits, colour points and vendor data carry no timing we use
  }
}

// Appends the timing of one short video code; codes found in neither table, such as 0 or 65 to 92,
// add nothing. Only 129 to 192 lose their top bit: 144 becomes 16, 1920x1080 at 60 Hz, whereas
// masking 221 too would wrongly turn it into 93.
void ReadVideoCode(Edid::Info& info, quint8 code) {
  // Codes 129 to 192 are codes 1 to 64 marked native.
  const int vic = (code >= 129 && code <= 192) ? code & 0x7F : code;
  if (vic >= 1 && vic <= int(kVideoCodes.size()))
    info.timings.append(FromKnown(kVideoCodes[size_t(vic - 1)]));
  else if (vic >= kFirstUhdCode && vic < kFirstUhdCode + int(kUhdVideoCodes.size()))
    info.timings.append(FromKnown(kUhdVideoCodes[size_t(vic - kFirstUhdCode)]));
}

// A CTA extension: data blocks from byte 4 up to the detailed timings, then
// detailed timings up to the checksum. Lengths come from the block and are
// checked against its end.
void ReadCtaExtension(Edid::Info& info, const QByteArray& blob, int offset) {
  // This byte is both the end of the data blocks and the start of the detailed timings. Zero means
  // the block has neither, which is no error and leaves no message.
  const int dtdStart = At(blob, offset + 2);
  if (dtdStart == 0) return;
  // Four is the lowest valid value and means an empty data block collection; byte 127 holds the
  // checksum, so a start there leaves no room for a timing but is still accepted.
  if (dtdStart < 4 || dtdStart > kBlock - 1) {
    info.skippedExtensions << QStringLiteral("timing offset %1 out of range").arg(dtdStart);
    return;
  }
  for (int pos = 4; pos < dtdStart;) {
    const quint8 header = At(blob, offset + pos);
    // The header packs the type into three bits and the payload length into five: 0x47 is type 2
    // with 7 bytes, so from byte 4 the next header is at byte 12.
    const int tag = header >> 5, length = header & 0x1F;
    // Once a length is wrong, the place of the next header is unknown, so the walk stops. The
    // detailed timings below are still read, because their start does not depend on these lengths.
    if (pos + 1 + length > dtdStart) {
      info.skippedExtensions
          << QStringLiteral("data block at byte %1 overruns its collection").arg(pos);
      break;
    }
    if (tag == 2)
      for (int i = 1; i <= length; ++i) ReadVideoCode(info, At(blob, offset + pos + i));
    // Counts the header as well, so even a block of length 0 moves the position on and the loop
    // ends.
    pos += 1 + length;
  }
  // Stops at the first entry that is not a timing, normally the zero padding, and keeps clear of
  // the checksum in byte 127.
  for (int pos = dtdStart; pos + 18 <= kBlock - 1; pos += 18) {
    Edid::Timing timing;
    if (!DetailedTiming(blob, offset + pos, timing)) break;
    info.timings.append(timing);
  }
}

}  // namespace

namespace Edid {

// The tolerance is 1% of the higher rate but at least 0.5 Hz, so 59.94 matches 60 while 24 and 25
// stay apart. It is not transitive: 59.5 matches 60 and 60 matches 60.5, yet 59.5 does not match
// 60.5, so it cannot serve as the equality of a sorted or hashed key.
bool SameRate(double a, double b) {
  return std::abs(a - b) <= std::max(0.5, std::max(a, b) * 0.01);
}

Info Parse(const QByteArray& blob) {
  // The explicit length is needed because the header begins with a zero byte, at which a plain C
  // string would end.
  static const QByteArray kHeader("\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8);
  if (blob.size() < kBlock)
    throw InvalidArgumentException(
        QStringLiteral("EDID has %1 bytes, less than one block").arg(blob.size()));
  if (!blob.startsWith(kHeader)) throw InvalidArgumentException("EDID header is missing");
  if (!ChecksumOk(blob, 0)) throw InvalidArgumentException("EDID base block checksum is wrong");

  Info info;
  // The manufacturer ID is stored high byte first, unlike the product and serial numbers below,
  // which are stored low byte first.
  const quint16 vendor = quint16((At(blob, 8) << 8) | At(blob, 9));
  info.vendorId = vendor;
  for (int shift : {10, 5, 0}) {
    // Three letters of five bits each, with 1 for A: 0x0443 splits into 1, 2 and 3, so ABC. Values
    // outside 1 to 26 become a question mark, which keeps the code three characters long.
    const int letter = (vendor >> shift) & 0x1F;
    info.vendorCode += (letter >= 1 && letter <= 26) ? QChar('A' + letter - 1) : QChar('?');
  }
  info.productId = quint16(At(blob, 10) | (At(blob, 11) << 8));
  // Each byte is widened to an unsigned 32-bit value before the shift; as a signed int, a high
  // byte of 0x80 or more would not fit after moving up 24 bits.
  info.serialNumber = quint32(At(blob, 12)) | (quint32(At(blob, 13)) << 8) |
                      (quint32(At(blob, 14)) << 16) | (quint32(At(blob, 15)) << 24);
  const int week = At(blob, 16);
  info.week = (week >= 1 && week <= 54) ? week : 0;  // 0xFF marks a model year
  info.year = 1990 + At(blob, 17);
  const int revision = At(blob, 19);
  info.digital = (At(blob, 20) & 0x80) != 0;
  // The byte holds gamma times 100 less 100, so 120 means 2.2. The value 0xFF says that gamma is
  // not given here, and whiteGamma stays empty.
  if (At(blob, 23) != 0xFF) info.whiteGamma = (At(blob, 23) + 100) / 100.0;

  // Bytes 25 and 26 hold the two low bits of all eight coordinates, from the top bits down: red
  // and green in the first, blue and white in the second.
  const quint8 lowRG = At(blob, 25), lowBW = At(blob, 26);
  info.redX = Chroma(At(blob, 27), (lowRG >> 6) & 3);
  info.redY = Chroma(At(blob, 28), (lowRG >> 4) & 3);
  info.greenX = Chroma(At(blob, 29), (lowRG >> 2) & 3);
  info.greenY = Chroma(At(blob, 30), lowRG & 3);
  info.blueX = Chroma(At(blob, 31), (lowBW >> 6) & 3);
  info.blueY = Chroma(At(blob, 32), (lowBW >> 4) & 3);
  info.whiteX = Chroma(At(blob, 33), (lowBW >> 2) & 3);
  info.whiteY = Chroma(At(blob, 34), lowBW & 3);

  for (int byte = 0; byte < 3; ++byte)
    for (int bit = 0; bit < 8; ++bit) {
      // Bit 7 of byte 35 is row 0, so a byte value of 0x20 selects row 2, 640x480 at 59.94 Hz. The
      // 24 bits outnumber the 17 rows, and the remaining seven are ignored.
      const size_t index = size_t(byte * 8 + bit);
      if (index < kEstablished.size() && (At(blob, 35 + byte) & (0x80 >> bit)))
        info.timings.append(FromKnown(kEstablished[index]));
    }
  for (int i = 38; i < 54; i += 2) AddStandardTiming(info, At(blob, i), At(blob, i + 1), revision);

  int dtdWidthMm = 0, dtdHeightMm = 0;
  // The slots start at 54, 72, 90 and 108 and end just before byte 126, the extension count.
  for (int offset = 54; offset < 126; offset += 18)
    ReadBaseDescriptor(info, blob, offset, revision, dtdWidthMm, dtdHeightMm);

  // The base block gives centimetres; the first detailed timing millimetres,
  // which some monitors fill with an aspect ratio instead, so it is used only
  // where it agrees with the centimetres.
  const int widthCm = At(blob, 21), heightCm = At(blob, 22);
  info.widthMm = widthCm * 10;
  info.heightMm = heightCm * 10;
  // With 60 by 34 cm, a detailed size of 598 by 336 mm is within 10 mm on both sides and replaces
  // 600 by 340, while 16 by 9 is rejected. If either centimetre value is zero, the size is left as
  // the base block gives it.
  if (widthCm && heightCm && std::abs(dtdWidthMm - info.widthMm) <= 10 &&
      std::abs(dtdHeightMm - info.heightMm) <= 10) {
    info.widthMm = dtdWidthMm;
    info.heightMm = dtdHeightMm;
  }

  const int announced = At(blob, 126);
  // The integer division drops an incomplete block at the end, so each block counted here can be
  // read in full.
  const int present = int(blob.size() / kBlock) - 1;
  if (present < announced)
    info.skippedExtensions << QStringLiteral("%1 of %2 extension blocks are missing")
                                  .arg(announced - present)
                                  .arg(announced);
  const int usable = std::min(announced, present);
  // Keeps the base block and the announced extensions that are present, and cuts off anything
  // after them. An extension that fails its checksum below stays in the blob although its timings
  // are not used.
  info.blob = blob.left(kBlock * (1 + usable));
  for (int n = 1; n <= usable; ++n) {
    const int offset = n * kBlock;
    if (!ChecksumOk(blob, offset)) {
      info.skippedExtensions << QStringLiteral("extension block %1 checksum is wrong").arg(n);
      continue;
    }
    if (At(blob, offset) == 0x02) ReadCtaExtension(info, blob, offset);
  }
  return info;
}

// Size and scan must match exactly and only the rate has a tolerance. The height of an interlaced
// mode must be passed as the full frame height.
bool Advertises(const Info& info, int width, int height, double refreshHz, bool interlaced) {
  for (const Timing& t : info.timings)
    if (t.width == width && t.height == height && t.interlaced == interlaced &&
        SameRate(t.refreshHz, refreshHz))
      return true;
  return false;
}

// Builds a key such as EDID:ABC-0012-00000001-2020w5 from product 18, serial number 1, year 2020
// and week 5. The numbers are hexadecimal with fixed widths. Any change to this format gives a
// known monitor a new key, so settings stored under the old one would no longer be found.
QString PrefsKey(const Info& info) {
  QString key = QStringLiteral("EDID:%1-%2-%3")
                    .arg(info.vendorCode)
                    .arg(info.productId, 4, 16, QLatin1Char('0'))
                    .arg(info.serialNumber, 8, 16, QLatin1Char('0'));
  // Appended after the numbers are filled in, because the text may contain a percent sign that a
  // later arg call could take for a placeholder.
  if (!info.serialText.isEmpty()) key += QLatin1Char('-') + info.serialText;
  // Two units of one model that report one serial number mostly differ in
  // their date of manufacture.
  key += QStringLiteral("-%1w%2").arg(info.year).arg(info.week);
  return key;
}

// Name and gamma are left out when the monitor gives none, whereas an unknown size or week is
// written as 0, so a reader must treat those zeros as unknown.
DictionaryRef InformationDictionary(const Info& info, const QString& prefsKey) {
  DictionaryRef d = NewDictionary();
  d->SetValue("DisplayVendorID", qint64(info.vendorId));
  d->SetValue("DisplayProductID", qint64(info.productId));
  d->SetValue("DisplaySerialNumber", qint64(info.serialNumber));
  if (!info.productName.isEmpty()) {
    // The name goes in as a nested dictionary from locale to text, with a single entry.
    DictionaryRef names = NewDictionary();
    names->SetValue("en_US", info.productName);
    d->SetValue("DisplayProductName", ToVariant(names));
  }
  d->SetValue("DisplayWeekManufacture", qint64(info.week));
  d->SetValue("DisplayYearManufacture", qint64(info.year));
  d->SetValue("DisplayHorizontalImageSize", qint64(info.widthMm));
  d->SetValue("DisplayVerticalImageSize", qint64(info.heightMm));
  if (info.whiteGamma) d->SetValue("DisplayWhiteGamma", *info.whiteGamma);
  d->SetValue("DisplayRedPointX", info.redX);
  d->SetValue("DisplayRedPointY", info.redY);
  d->SetValue("DisplayGreenPointX", info.greenX);
  d->SetValue("DisplayGreenPointY", info.greenY);
  d->SetValue("DisplayBluePointX", info.blueX);
  d->SetValue("DisplayBluePointY", info.blueY);
  d->SetValue("DisplayWhitePointX", info.whiteX);
  d->SetValue("DisplayWhitePointY", info.whiteY);
  d->SetValue("IODisplayIsDigital", info.digital);
  d->SetValue("IODisplayEDID", info.blob);
  d->SetValue("IODisplayPrefsKey", prefsKey);
  return d;
}

}  // namespace Edid
