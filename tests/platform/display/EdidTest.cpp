/*
 * Checks the decoding of EDID blocks, the data by which a monitor describes itself, and what is
 * derived from them. EdidBuilder makes valid blobs, and each case changes a few fields or damages
 * bytes before Edid::Parse reads them. The resulting Info then feeds the questions about
 * advertised timings, the preferences key and the information dictionary. Damage to the base block
 * makes parsing throw, while damage in an extension only adds an entry to skippedExtensions and
 * leaves the rest usable.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/RuntimeException.h"
#include "platform/display/Edid.h"
#include "support/EdidBuilder.h"

namespace {

// The blob is a function, so it is built when its case runs and not while the static table is
// initialized.
struct ParseCase {
  const char* name;
  std::function<QByteArray()> blob;
  std::function<void(const Edid::Info&)> check;
};

// Works on its own copy and leaves the checksum as it was, so the caller's blob stays intact.
QByteArray Corrupt(QByteArray b, int at, quint8 value) {
  b[at] = char(value);
  return b;
}

const ParseCase kParseCases[] = {
    {"typical digital monitor", [] { return EdidBuilder{}.Build(); },
     [](const Edid::Info& i) {
       EXPECT_EQ(i.vendorCode, "DEL");
       EXPECT_EQ(i.vendorId, 0x10AC);
       EXPECT_EQ(i.productId, 0xA0C4);
       EXPECT_EQ(i.serialNumber, 0x12345678u);
       EXPECT_EQ(i.serialText, "ABC123");
       EXPECT_EQ(i.productName, "DELL U2419H");
       EXPECT_EQ(i.week, 12);
       EXPECT_EQ(i.year, 2019);
       EXPECT_EQ(i.widthMm, 527);  // the detailed timing's millimetres agree with 53 cm
       EXPECT_EQ(i.heightMm, 296);
       ASSERT_TRUE(i.whiteGamma.has_value());
       EXPECT_DOUBLE_EQ(*i.whiteGamma, 2.2);
       // Chromaticities are 10-bit fractions: 655 / 1024 is about 0.640.
       EXPECT_DOUBLE_EQ(i.redX, 655 / 1024.0);
       EXPECT_DOUBLE_EQ(i.greenY, 614 / 1024.0);
       EXPECT_DOUBLE_EQ(i.whiteY, 337 / 1024.0);
       EXPECT_TRUE(i.digital);
       ASSERT_TRUE(i.preferred.has_value());
       EXPECT_EQ(i.preferred->width, 1920);
       EXPECT_NEAR(i.preferred->refreshHz, 60.0, 0.001);
       EXPECT_TRUE(i.skippedExtensions.isEmpty());
     }},
    {"analog monitor without name, gamma or serial text",
     [] {
       EdidBuilder b;
       b.digital = false;
       // 0xFF means that no gamma is given. Read as an ordinary value it would be (255 + 100) /
       // 100 = 3.55.
       b.gammaByte = 0xFF;
       b.name.clear();
       b.serialText.clear();
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_FALSE(i.digital);
       EXPECT_FALSE(i.whiteGamma.has_value());
       EXPECT_TRUE(i.productName.isEmpty());
       EXPECT_TRUE(i.serialText.isEmpty());
     }},
    {"detailed timing that holds an aspect ratio instead of millimetres",
     [] {
       EdidBuilder b;
       // 16 by 9 millimetres cannot be the size of a 53 by 30 cm screen, so the centimetres of the
       // base block are used: 530 by 300.
       b.detailed[0].widthMm = 16;
       b.detailed[0].heightMm = 9;
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_EQ(i.widthMm, 530);
       EXPECT_EQ(i.heightMm, 300);
     }},
    {"projector without a fixed image size",
     [] {
       EdidBuilder b;
       // The detailed timing keeps its millimetres, yet a zero size in the base block must win
       // over them.
       b.widthCm = b.heightCm = 0;
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_EQ(i.widthMm, 0);
       EXPECT_EQ(i.heightMm, 0);
     }},
    {"model year instead of a week",
     [] {
       EdidBuilder b;
       // Week 0xFF marks the year as a model year, so no week is reported.
       b.week = 0xFF;
       b.year = 2021;
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_EQ(i.week, 0);
       EXPECT_EQ(i.year, 2021);
     }},
    {"name with control characters and no line feed",
     [] {
       EdidBuilder b;
       // The literal is split because D, E and F are hex digits and would extend the \x01 escape.
       // The field holds 13 bytes: the first five are A, B, tab, C and 0x01, the other eight D to
       // K. Without the two control characters 11 letters remain.
       b.name = QString::fromLatin1(
           "AB\tC\x01"
           "DEFGHIJKLMNOP");
       return b.Build();
     },
     [](const Edid::Info& i) { EXPECT_EQ(i.productName, "ABCDEFGHIJK"); }},
    {"extension announced but missing",
     [] {
       EdidBuilder b;
       b.announcedExtensions = 2;
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_EQ(i.productName, "DELL U2419H");
       // Two extensions were announced and none follows, but a single entry reports it.
       EXPECT_EQ(i.skippedExtensions.size(), 1);
       EXPECT_EQ(i.blob.size(), 128);
     }},
    {"extension with a wrong checksum is skipped",
     [] {
       EdidBuilder b;
       // 594 MHz over 4400 by 2250 total pixels gives 60 Hz, so this mode would be advertised if
       // the extension were read.
       EdidDetailedTiming uhd{59400, 3840, 560, 2160, 90, 0, 0, false};
       b.extensions << Corrupt(EdidBuilder::CtaExtension({}, {uhd}), 127, 0);
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_FALSE(Edid::Advertises(i, 3840, 2160, 60, false));
       EXPECT_EQ(i.skippedExtensions.size(), 1);
     }},
    {"data block that runs past its collection stops the walk",
     [] {
       EdidBuilder b;
       // A video block of three codes, then one that claims 31 bytes.
       const QByteArray blocks("\x43\x10\x04\x61\x5F", 5);
       // The top three bits of a block's first byte are its tag and the low five its length. 0x43
       // is a video block (tag 2) of 3 bytes, and 0x5F is one of 31 bytes with none of them
       // present.
       b.extensions << EdidBuilder::CtaExtension(blocks, {});
       return b.Build();
     },
     [](const Edid::Info& i) {
       EXPECT_TRUE(Edid::Advertises(i, 1920, 1080, 60, false));  // code 16
       EXPECT_TRUE(Edid::Advertises(i, 3840, 2160, 60, false));  // code 97
       // The codes read before the broken block still count, although the extension is listed as
       // skipped.
       EXPECT_EQ(i.skippedExtensions.size(), 1);
     }},
    {"timing offset past the end of the extension",
     [] {
       EdidBuilder b;
       QByteArray ext = EdidBuilder::CtaExtension({}, {});
       // Byte 2 tells where the detailed timings start, and 200 lies outside the 128-byte block.
       // The checksum is repaired afterwards so that the offset is the only thing wrong.
       ext[2] = char(200);
       EdidBuilder::FixChecksum(ext);
       b.extensions << ext;
       return b.Build();
     },
     [](const Edid::Info& i) { EXPECT_EQ(i.skippedExtensions.size(), 1); }},
};

// The case's name, not its bytes, in test listings and failure reports.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class EdidParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(EdidParseTest, DecodesFields) { GetParam().check(Edid::Parse(GetParam().blob())); }

INSTANTIATE_TEST_SUITE_P(Blobs, EdidParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique. Two cases that differ only in
                           // punctuation would therefore clash.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(EdidTest, RefusesUnusableBaseBlocks) {
  const QByteArray good = EdidBuilder{}.Build();
  const QByteArray bad[] = {
      QByteArray(),
      good.left(100),                           // short
      Corrupt(good, 1, 0x00),                   // header
      Corrupt(good, 60, quint8(good[60]) ^ 1),  // checksum
  };
  // Flipping the lowest bit of byte 60 moves the sum of the block by one, so it is no longer a
  // multiple of 256.
  for (const QByteArray& blob : bad) EXPECT_THROW(Edid::Parse(blob), InvalidArgumentException);
}

TEST(EdidTest, AdvertisesEveryKindOfTiming) {
  EdidBuilder b;
  // The first byte is width / 8 - 31, so 1280 gives 129. The second has the aspect ratio in its
  // top two bits and the rate minus 60 in the other six: 0x80 is 5:4 at 60 Hz, 0xC0 | 15 is 16:9
  // at 75 Hz.
  b.standard = {{(1280 / 8) - 31, 0x80},
                {(1920 / 8) - 31, 0xC0 | 15}};  // 1280x1024@60, 1920x1080@75
  // An interlaced timing stores the lines of one field, so 540 here answers for a height of 1080.
  EdidDetailedTiming interlaced{7425, 1920, 280, 540, 22, 0, 0, true};
  // 0x42 starts a video block of two codes. 0x84 is code 4 with the native flag in the top bit,
  // which has to be masked off.
  b.extensions << EdidBuilder::CtaExtension(QByteArray("\x42\x05\x84", 3), {interlaced});
  const Edid::Info info = Edid::Parse(b.Build());

  struct Row {
    int w, h;
    double hz;
    bool interlaced, advertised;
  } rows[] = {
      {640, 480, 59.94, false, true},    // established
      {640, 480, 60.0, false, true},     // 59.94 and 60 are one rate
      {640, 480, 75.0, false, false},    // bit not set
      {1280, 1024, 60.02, false, true},  // standard, 5:4
      {1920, 1080, 74.9, false, true},   // standard, 16:9
      {1920, 1080, 60.0, false, true},   // detailed
      {1920, 1080, 50.0, false, false},  // wrong rate
      {1920, 1080, 60.0, true, true},    // detailed interlaced in the extension
      {1280, 720, 60.0, false, true},    // short video code 4, marked native
      {1366, 768, 60.0, false, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Edid::Advertises(info, r.w, r.h, r.hz, r.interlaced), r.advertised)
        << r.w << "x" << r.h << "@" << r.hz << (r.interlaced ? "i" : "");
}

TEST(EdidTest, PrefsKeyIdentifiesTheUnitNotTheConnector) {
  const Edid::Info a = Edid::Parse(EdidBuilder{}.Build());
  EXPECT_EQ(Edid::PrefsKey(a), Edid::PrefsKey(Edid::Parse(EdidBuilder{}.Build())));

  EdidBuilder otherSerial;
  // Only the serial text changes here and only the week in the other builder, so each must affect
  // the key by itself.
  otherSerial.serialText = "ABC124";
  EdidBuilder otherDate;
  otherDate.week = 13;
  for (const EdidBuilder& b : {otherSerial, otherDate})
    EXPECT_NE(Edid::PrefsKey(a), Edid::PrefsKey(Edid::Parse(b.Build())));
}

TEST(EdidTest, InformationDictionaryCarriesTheDecodedFields) {
  const Edid::Info info = Edid::Parse(EdidBuilder{}.Build());
  const DictionaryRef d = Edid::InformationDictionary(info, "key-1");
  EXPECT_EQ(d->Value("DisplayVendorID").toLongLong(), 0x10AC);
  EXPECT_EQ(d->Value("DisplayProductID").toLongLong(), 0xA0C4);
  EXPECT_EQ(d->Value("DisplaySerialNumber").toLongLong(), 0x12345678);
  const DictionaryRef names = DictionaryFrom(d->Value("DisplayProductName"));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->Value("en_US").toString(), "DELL U2419H");
  EXPECT_EQ(d->Value("DisplayWeekManufacture").toLongLong(), 12);
  EXPECT_EQ(d->Value("DisplayYearManufacture").toLongLong(), 2019);
  EXPECT_EQ(d->Value("DisplayHorizontalImageSize").toLongLong(), 527);
  EXPECT_EQ(d->Value("DisplayVerticalImageSize").toLongLong(), 296);
  EXPECT_DOUBLE_EQ(d->Value("DisplayWhiteGamma").toDouble(), 2.2);
  // Blue x is a 10-bit fraction too: 154 / 1024 is about 0.150.
  EXPECT_DOUBLE_EQ(d->Value("DisplayBluePointX").toDouble(), 154 / 1024.0);
  EXPECT_TRUE(d->Value("IODisplayIsDigital").toBool());
  EXPECT_EQ(d->Value("IODisplayEDID").toByteArray(), info.blob);
  EXPECT_EQ(d->Value("IODisplayPrefsKey").toString(), "key-1");

  // A missing name or gamma leaves its key out, so that readers can tell unknown from an empty
  // text or zero.
  Edid::Info unnamed = info;
  unnamed.productName.clear();
  unnamed.whiteGamma.reset();
  const DictionaryRef u = Edid::InformationDictionary(unnamed, "k");
  EXPECT_FALSE(u->HasKey("DisplayProductName"));
  EXPECT_FALSE(u->HasKey("DisplayWhiteGamma"));
}

}  // namespace
