/*
 * Checks text and value conversions by tables of inputs and exact results: encodings, URL escapes,
 * number formatting, integer lists, variants, placeholders and a packed binary form. Most tests
 * loop over rows and name the failing one in the message. The number tests set the default locale
 * for one scope, because some conversions must follow it and others must ignore it. Where a
 * conversion has an inverse, the tests also go there and back, with values at the ends of the
 * 64-bit range.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <limits>

#include "base/Dictionary.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "foundation/GlobalLocalization.h"
#include "foundation/LocaleScope.h"
#include "foundation/QtPrinters.h"
#include "foundation/UniversalExtension.h"

using namespace UniversalExtension;

namespace {

// The ends of the signed 64-bit range. Texts with larger or smaller numbers are clamped to these
// values instead of wrapping around.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

}  // namespace

// A label counts if the bytes are valid under it. Otherwise the bytes decide: a byte-order mark or
// the position of the zeros shows UTF-16, valid UTF-8 is kept, and the rest is read as Latin text.
// In the surrogate row, 3D D8 00 DE is the pair D83D DE00, one character of four UTF-8 bytes. The
// last literal is split before "a" because the hex escape would otherwise take that letter as
// another digit.
TEST(UniversalExtensionTest, ReceivedTextsBecomeUtf8WithoutNuls) {
  struct Row {
    // Rows with zero bytes give their length, since a plain literal would end at the first zero.
    QByteArray bytes;
    TextEncoding label;
    // A C string is enough here because the expected results hold no zero bytes.
    const char* utf8;
  } rows[] = {
      {"plain", TextEncoding::None, "plain"},
      {"", TextEncoding::None, ""},
      {QByteArray("a\0b\0", 4), TextEncoding::UTF8, "ab"},
      {"caf\xC3\xA9", TextEncoding::None, "caf\xC3\xA9"},
      // Latin-1 bytes stay Latin text: even-length bytes without the zeros of
      // UTF-16 are not read as UTF-16.
      {"\xE9!", TextEncoding::None, "\xC3\xA9!"},
      {"\xE9\xE8", TextEncoding::None, "\xC3\xA9\xC3\xA8"},
      // A label under which the bytes are invalid is ignored.
      {"\xE9!", TextEncoding::UTF8, "\xC3\xA9!"},
      {"\xE9", TextEncoding::UTF16LE, "\xC3\xA9"},
      // A label under which they are valid is trusted, even when wrong.
      {"caf\xC3\xA9", TextEncoding::Latin1, "caf\xC3\x83\xC2\xA9"},
      {"\xE9\x80", TextEncoding::Windows1252, "\xC3\xA9\xE2\x82\xAC"},
      {QByteArray("a\0b\0", 4), TextEncoding::UTF16LE, "ab"},
      // UTF-16 recognised by its zero bytes or its byte-order mark.
      {QByteArray("h\0\xE9\0", 4), TextEncoding::None, "h\xC3\xA9"},
      {QByteArray("\0h\0\xE9", 4), TextEncoding::None, "h\xC3\xA9"},
      {QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::None, "\xF0\x9F\x98\x80"},
      {QByteArray("\xFE\xFF\x4E\x2D", 4), TextEncoding::None, "\xE4\xB8\xAD"},
      {QByteArray("\xFF\xFE"
                  "a\0\0\0",
                  6),
       TextEncoding::None, "a"},
  };
  for (const Row& row : rows) {
    const EncodedText result = EnsureUTF8EncodingTQR({row.bytes, row.label});
    // The input is printed as hex, as many rows are not readable text.
    EXPECT_EQ(result.bytes, QByteArray(row.utf8)) << row.bytes.toHex(' ').constData();
    EXPECT_EQ(result.encoding, TextEncoding::UTF8) << row.bytes.toHex(' ').constData();
  }
}

// Only a percent sign with two hex digits is decoded; a plus sign stays a plus. The decoded bytes
// then go through the same repair as received text.
TEST(UniversalExtensionTest, UrlDecodingTakesPercentBytesAndRepairsTheResult) {
  EXPECT_EQ(DecodingFromURLTQR(EncodedText("a%20b%C3%A9+c", TextEncoding::None)).bytes,
            QByteArray("a b\xC3\xA9+c"));
  // Latin-1 escapes are not valid UTF-8 and come out as Latin text.
  EXPECT_EQ(DecodingFromURLTQR(EncodedText("%E9t%E9", TextEncoding::UTF8)).bytes,
            QByteArray("\xC3\xA9t\xC3\xA9"));
  // "%zz" is no escape and is copied as it stands, while "%00" is decoded to a zero byte, which is
  // then dropped.
  EXPECT_EQ(DecodingFromURLTQR(EncodedText("50%zz%00x", TextEncoding::None)).bytes,
            QByteArray("50%zzx"));
  // "%41" becomes "A", but the final "%4" lacks its second digit and is kept as text.
  EXPECT_EQ(DecodingFromURLTQR(EncodedText("%41%4", TextEncoding::None)).bytes, QByteArray("A%4"));
}

// Zeros are added on the left up to two characters. Longer input is neither cut nor padded to an
// even length.
TEST(UniversalExtensionTest, HexPadFillsToTwoCharacters) {
  const std::pair<const char*, const char*> rows[] = {
      {"", "00"}, {"7", "07"}, {"1F", "1F"}, {"ABC", "ABC"}};
  for (const auto& [in, out] : rows) EXPECT_EQ(HexPadTQR(in), out) << in;
  // The letter takes two bytes in UTF-8 but is one character, so a count of bytes would leave it
  // without its zero.
  EXPECT_EQ(HexPadTQR(QString::fromUtf8("é")), QString::fromUtf8("0é"));  // characters, not bytes
}

TEST(UniversalExtensionTest, DoublesUseFixedSeparatorsInEveryLocale) {
  struct Row {
    double value;
    bool grouping;
    // A count of zero or more is fixed, so 7 with 3 gives "7.000". With -1 the value is rounded to
    // two decimals and ending zeros are dropped: 2.999 becomes 3.00 and then "3". The row with -4
    // gives the same result as 0. Rounding comes before grouping, so 999.999 gives "1,000", and a
    // value that rounds to zero loses its minus sign.
    qint64 decimals;
    const char* text;
  } rows[] = {
      {1234567.891, true, 2, "1,234,567.89"},
      {1234567.891, false, 2, "1234567.89"},
      {-1234567, true, -1, "-1,234,567"},
      {1234567, false, -1, "1234567"},
      {2.5, false, -1, "2.5"},
      {2.999, false, -1, "3"},
      {2.999, true, -1, "3"},
      {-0.25, true, -1, "-0.25"},
      {7, false, 3, "7.000"},
      {3.14159, false, 0, "3"},
      {3.14159, false, -4, "3"},
      {1.5, false, 2, "1.50"},
      {1234.5, true, -1, "1,234.5"},
      {999.999, true, -1, "1,000"},
      {0, false, -1, "0"},
      {-0.0, true, -1, "0"},
      {-0.001, false, -1, "0"},
      {-0.004, false, 2, "0.00"},
      {123, true, -1, "123"},
      {1e20, true, -1, "100,000,000,000,000,000,000"},
  };
  // These locales differ in decimal and group separators, and some also in the minus sign or the
  // digits. Any use of the default locale would show in at least one of them.
  const QLocale locales[] = {
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
      QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Swedish, QLocale::Sweden),
      QLocale(QLocale::Arabic, QLocale::Egypt)};
  for (const QLocale& locale : locales) {
    // Ends with each pass, so the former default is back before the next locale is set.
    LocaleScope scope(locale);
    for (const Row& row : rows)
      EXPECT_EQ(Double2StrTQR(row.value, row.grouping, row.decimals), row.text)
          << row.value << " " << row.decimals << " in " << locale.name().toStdString();
  }
}

TEST(UniversalExtensionTest, IntegersGroupWithTheLocalesSeparatorAndStayExact) {
  {
    LocaleScope scope(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Int2StrTQR(qint64(1234567), true), "1,234,567");
    EXPECT_EQ(Int2StrTQR(qint32(-1234567), true), "-1,234,567");
    EXPECT_EQ(Int2StrTQR(qint64(999), true), "999");
  }
  {
    LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Int2StrTQR(qint64(1234567), true), "1.234.567");
    EXPECT_EQ(Int2StrTQR(qint32(-42), false), "-42");
    EXPECT_EQ(Int2StrTQR(qint64(1234567), false), "1234567");
    // Beyond 2^53 no digit is lost.
    EXPECT_EQ(Int2StrTQR(qint64(9007199254740993), false), "9007199254740993");
    // The lowest value has no positive counterpart in 64 bits, so code that negated it first to
    // print the digits would overflow.
    EXPECT_EQ(Int2StrTQR(kMin, false), "-9223372036854775808");
  }
}

// Each part gives its leading number, cut toward zero and clamped to 64 bits: "12abc" is 12, "x"
// and an empty part are 0, "-1.9" is -1 and "2e3" is 2000. An empty text gives no values, yet the
// empty part after the comma in "4," counts as 0. The separator matches in either letter case.
// With an empty separator the text is one single part, so "1,2" gives only 1.
TEST(UniversalExtensionTest, IntegerListsSplitLenientlyAndJoinPlainly) {
  struct Row {
    const char* text;
    const char* separator;
    QList<qint64> values;
  } rows[] = {
      {"", ",", {}},
      {"5", ",", {5}},
      {"1,,3", ",", {1, 0, 3}},
      {"4,", ",", {4, 0}},
      {"6.0.2", ".", {6, 0, 2}},
      {"12abc,x, 7,-3", ",", {12, 0, 7, -3}},
      {"1.9;-1.9;2e3", ";", {1, -1, 2000}},
      {"9223372036854775807,-9223372036854775808", ",", {kMax, kMin}},
      {"99999999999999999999,-1e30", ",", {kMax, kMin}},
      {"1X2x3", "x", {1, 2, 3}},
      {"1,2", "", {1}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(SplitIntegerArrayTQR(row.text, row.separator), row.values) << row.text;

  EXPECT_EQ(JoinIntegerArrayTQR({}, ","), "");
  EXPECT_EQ(JoinIntegerArrayTQR({3, -1, 12}, ","), "3,-1,12");
  // Joining adds no group separators, as a comma inside a number would be split into two values on
  // the way back.
  EXPECT_EQ(JoinIntegerArrayTQR({1234567}, ","), "1234567");
  // The ends of the range and a value beyond 2^53 must survive both directions without a digit
  // changed.
  const QList<qint64> lists[] = {{0}, {kMin, -1, 0, kMax}, {9007199254740993, 42, 42}};
  for (const QList<qint64>& list : lists)
    EXPECT_EQ(SplitIntegerArrayTQR(JoinIntegerArrayTQR(list, ","), ","), list);
}

// Only real lists are unpacked. A string, a byte array or a map gives an empty result, although
// each of them holds several items.
TEST(UniversalExtensionTest, ListsHeldInVariantsBecomeListsOfVariants) {
  EXPECT_TRUE(ArrayValueTQR(QVariant()).isEmpty());
  EXPECT_TRUE(ArrayValueTQR(5).isEmpty());
  EXPECT_TRUE(ArrayValueTQR(QStringLiteral("ab")).isEmpty());
  EXPECT_TRUE(ArrayValueTQR(QByteArray("ab")).isEmpty());
  EXPECT_TRUE(ArrayValueTQR(QVariantMap{{"a", 1}}).isEmpty());
  EXPECT_TRUE(ArrayValueTQR(QVariantList()).isEmpty());

  EXPECT_EQ(ArrayValueTQR(QStringList{"a", "b"}), (QVariantList{"a", "b"}));

  const QVariantList nested = ArrayValueTQR(QVariantList{1, QVariantList{2, 3}, "x"});
  ASSERT_EQ(nested.size(), 3);
  EXPECT_EQ(nested[0], QVariant(1));
  // A list inside a list stays one element and is not flattened into the outer one.
  EXPECT_EQ(nested[1].metaType(), QMetaType::fromType<QVariantList>());
  EXPECT_EQ(nested[1].toList(), (QVariantList{2, 3}));
  EXPECT_EQ(nested[2], QVariant("x"));

  // A typed list nested in a general one becomes a list of variants too.
  const QVariantList inner = ArrayValueTQR(QVariantList{QVariant::fromValue(QStringList{"p"})});
  ASSERT_EQ(inner.size(), 1);
  EXPECT_EQ(inner[0].metaType(), QMetaType::fromType<QVariantList>());

  const QVariantList ints = ArrayValueTQR(QVariant::fromValue(QList<int>{1, -2}));
  ASSERT_EQ(ints.size(), 2);
  // QVariant compares numbers of different types by value, so the widening from int to 64 bits is
  // checked through the type.
  EXPECT_EQ(ints[1].metaType(), QMetaType::fromType<qint64>());
  EXPECT_EQ(ints[1].toLongLong(), -2);

  const QDateTime when(QDate(2024, 3, 5), QTime(9, 7), QTimeZone(0));
  EXPECT_EQ(ArrayValueTQR(QVariant::fromValue(QList<QDateTime>{when})), (QVariantList{when}));
  EXPECT_EQ(ArrayValueTQR(QVariant::fromValue(QList<bool>{true, false})),
            (QVariantList{true, false}));

  DictionaryRef dictionary = NewDictionary();
  dictionary->SetValue("k", 1);
  const QVariantList dictionaries =
      ArrayValueTQR(QVariant::fromValue(QList<DictionaryRef>{dictionary}));
  ASSERT_EQ(dictionaries.size(), 1);
  EXPECT_EQ(DictionaryFrom(dictionaries[0]), dictionary);
}

// A marker is a caret with all the digits after it. An index without a value leaves its marker in
// the text: with eleven values "^10" is the last one and "^11" stays. An index too large for any
// integer type must stay as well and not wrap to a valid one.
TEST(UniversalExtensionTest, PlaceholdersAreFilledInOnePass) {
  struct Row {
    const char* text;
    QStringList values;
    const char* result;
  } rows[] = {
      {"Version ^0", {"6.0.2"}, "Version 6.0.2"},
      {"^0 and ^0", {"x"}, "x and x"},
      {"^0 of ^1", {"a"}, "a of ^1"},
      {"^0", {}, "^0"},
      {"^1 of ^0", {"a", "b"}, "b of a"},
      // Inserted values are not searched for markers again.
      {"^0", {"^1", "z"}, "^1"},
      {"^0^1", {"^1", "z"}, "^1z"},
      // The whole digit run is the index.
      {"^1 ^10 ^11", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "1 ten ^11"},
      {"^99999999999999999999 ^0", {"a"}, "^99999999999999999999 a"},
      {"^ ^x a^", {"a"}, "^ ^x a^"},
      {"100%^0^", {"5"}, "100%5^"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(GlobalLocalization::LocalizeTQR(row.text, row.values), row.result) << row.text;
  EXPECT_EQ(GlobalLocalization::LocalizeTQR("^0"), "^0");
}

// The form is four 64-bit integers in a row, 4 × 8 = 32 bytes. The order setting changes the bytes
// within each number and not the order of the fields.
TEST(UniversalExtensionTest, WindowDimensionsHaveA32ByteFormInEitherOrder) {
  const WindowDimensionsTQR original{1, 2, 3, 4};
  const QByteArray little = original.StringValue(true);
  const QByteArray big = original.StringValue(false);
  ASSERT_EQ(little.size(), 32);
  ASSERT_EQ(big.size(), 32);
  // The lowest byte comes first, so the 1 is followed by seven zeros and the second field starts
  // at byte 8.
  EXPECT_EQ(little.left(9), QByteArray("\x01\0\0\0\0\0\0\0\x02", 9));
  EXPECT_EQ(big.left(8), QByteArray("\0\0\0\0\0\0\0\x01", 8));
  // The fourth field starts at byte 3 × 8 = 24, with its lowest byte at the very end.
  EXPECT_EQ(big.mid(24), QByteArray("\0\0\0\0\0\0\0\x04", 8));

  // -1 has every bit set and kMax all but the sign bit, so a lost sign or a byte left out would
  // show.
  for (const WindowDimensionsTQR& dims : {original, WindowDimensionsTQR{-1, -1, 1024, kMax}}) {
    for (const bool littleEndian : {true, false}) {
      WindowDimensionsTQR back;
      back.SetStringValue(littleEndian, dims.StringValue(littleEndian));
      EXPECT_EQ(back, dims) << littleEndian;
    }
  }

  // Swapping the fields and writing them as little-endian must give the big-endian form of the
  // original. A second swap undoes the first.
  WindowDimensionsTQR swapped = original;
  swapped.EndianSwap();
  EXPECT_EQ(swapped.StringValue(true), big);
  swapped.EndianSwap();
  EXPECT_EQ(swapped, original);

  WindowDimensionsTQR kept = original;
  // One byte too few is refused before any field is written, so the old values stay whole.
  EXPECT_THROW(kept.SetStringValue(true, QByteArray(31, '\x7F')), InvalidArgumentException);
  EXPECT_EQ(kept, original);

  const QVariant packed = QVariant::fromValue(original);
  EXPECT_EQ(packed.value<WindowDimensionsTQR>(), original);
}

// Compares three readings of one text. A decimal number has an optional sign, digits and at most
// one point, with no exponent or other characters. The leading number skips spaces in front and
// takes as much as makes sense, so "1e" is 1 and "1.2.3" is 1.2. The integer is that number cut
// toward zero and clamped.
TEST(NumericTextTest, WholeNumbersAndLeadingNumbers) {
  struct Row {
    const char* text;
    bool decimal;
    double leading;
    qint64 integer;
  } rows[] = {
      {"12", true, 12, 12},
      {"-3.5", true, -3.5, -3},
      {"+.5", true, 0.5, 0},
      {"7.", true, 7, 7},
      {"", false, 0, 0},
      {".", false, 0, 0},
      {"-", false, 0, 0},
      {"1e3", false, 1000, 1000},
      {"1e", false, 1, 1},
      {" 42x", false, 42, 42},
      {"x42", false, 0, 0},
      {"1.2.3", false, 1.2, 1},
      {"9223372036854775807", true, 9223372036854775807.0, kMax},
      {"-9223372036854775809", true, -9223372036854775809.0, kMin},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(NumericText::IsDecimalNumber(QString(row.text)), row.decimal) << row.text;
    EXPECT_DOUBLE_EQ(NumericText::LeadingNumber(QString(row.text)), row.leading) << row.text;
    // As a double, 9223372036854775807 becomes 2^63, one more than kMax. The integer therefore
    // cannot be a plain cast of the leading number.
    EXPECT_EQ(NumericText::LeadingInteger(QString(row.text)), row.integer) << row.text;
  }
}
