/*
 * Checks byte-level text handling in two steps: whether bytes are well formed under a named
 * encoding, then whether decoding, encoding and converting keep the characters. Both tests use
 * fixed byte strings, so a failure points at one encoding rule.
 */
#include <gtest/gtest.h>

#include "foundation/EncodedText.h"

using namespace TextEncodings;

TEST(EncodedTextTest, ValidityPerEncoding) {
  struct Row {
    // Rows holding zero bytes pass an explicit length, because building from a plain literal would
    // stop at the first zero.
    QByteArray bytes;
    TextEncoding encoding;
    bool valid;
  } rows[] = {
      {"plain", TextEncoding::UTF8, true},
      {"\xC3\xA9", TextEncoding::UTF8, true},
      {"\xE9!", TextEncoding::UTF8, false},
      {QByteArray("a\0b\0", 4), TextEncoding::UTF16LE, true},
      {QByteArray("a\0b", 3), TextEncoding::UTF16LE, false},              // odd length
      {QByteArray("\x00\xD8\x41\x00", 4), TextEncoding::UTF16LE, false},  // lone high surrogate
      {QByteArray("\x3D\xD8\x00\xDE", 4), TextEncoding::UTF16LE, true},   // a pair
      {QByteArray("\x00\xF6\x01\x00", 4), TextEncoding::UTF32LE, true},
      {QByteArray("\x00\x01\xF6\x00", 4), TextEncoding::UTF32BE, true},
      {QByteArray("\x00\x00\x11\x00", 4), TextEncoding::UTF32LE, false},  // beyond U+10FFFF
      {"caf\xE9", TextEncoding::UTF32LE, false},                          // far beyond
      {QByteArray("\x00\xD8\x00\x00", 4), TextEncoding::UTF32LE, false},  // a surrogate
      {QByteArray("\x00\x00\x00", 3), TextEncoding::UTF32BE, false},      // cut short
      {"\xE9!", TextEncoding::Windows1252, true},
      {"\x81\x8D", TextEncoding::Windows1252, true},
      {"\xE9", TextEncoding::ASCII, false},
      {"x", TextEncoding::None, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(IsValid(row.bytes, row.encoding), row.valid)
        << row.bytes.toHex().constData() << " " << Name(row.encoding).toStdString();
}

TEST(EncodedTextTest, DecodeDropsTheMarkAndConvertKeepsCharacters) {
  // The mark FF FE chooses little-endian order for plain UTF16 and is then left out of the text.
  EXPECT_EQ(Decode(QByteArray("\xFF\xFEh\0i\0", 6), TextEncoding::UTF16), "hi");
  EXPECT_EQ(Decode(QByteArray("\xEF\xBB\xBFok"), TextEncoding::UTF8), "ok");
  EXPECT_EQ(Decode("\xE9\x80", TextEncoding::Windows1252), QString::fromUtf8("é€"));
  EXPECT_EQ(Decode("\x8E", TextEncoding::MacRoman), QString::fromUtf8("é"));
  EncodedText latin{"\xE9!", TextEncoding::Latin1};
  EncodedText utf8 = Convert(latin, TextEncoding::UTF8);
  // Latin1 byte E9 is U+00E9, which UTF-8 spells as C3 A9, so two bytes become three.
  EXPECT_EQ(utf8.bytes, QByteArray("\xC3\xA9!"));
  EXPECT_EQ(utf8.encoding, TextEncoding::UTF8);
  // Exactly two bytes are expected, so encoding adds no byte order mark.
  EXPECT_EQ(Encode(QString::fromUtf8("é"), TextEncoding::UTF16BE), QByteArray("\x00\xE9", 2));
}
