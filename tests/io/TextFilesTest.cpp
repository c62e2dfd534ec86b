/*
 * Checks how a file's bytes become text labelled with an encoding, and what is reported when they
 * cannot be read. The lower steps run on buffers in memory: finding a mark or a pattern of zero
 * bytes, writing a mark, guessing from the bytes and reading the rest. The stream's position links
 * them, since detection leaves it just past a mark, or at the start if there is none, and the
 * remainder is read from there. ReadContentsSmartTQR is then tested as a whole on real files,
 * pipes and devices, including its log lines and message box.
 */
#include <QBuffer>

#include "io/FolderItemExtension.h"
#include "io/IoTestSupport.h"

using namespace FolderItemExtension;

namespace {

class TextFilesTest : public IoTest {};

// Takes numbers so that zeros and bytes above 7F can be listed plainly; a string literal passed
// without a length would end at its first zero.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(char(v));
  return bytes;
}

// "abc…" as UTF-16 without a mark.
QByteArray Utf16(int characters, bool littleEndian) {
  QByteArray bytes;
  for (int i = 0; i < characters; ++i) {
    // Letters only, repeating after z, so one byte of each pair is zero. The letter a is 61 00 in
    // little-endian order and 00 61 in big-endian order.
    char c = char('a' + i % 26);
    bytes.append(littleEndian ? c : '\0');
    bytes.append(littleEndian ? '\0' : c);
  }
  return bytes;
}

TEST(EncodingMarksTest, DetectionTable) {
  struct Row {
    const char* label;
    QByteArray bytes;
    TextEncoding found;
    // Where the stream must stand afterwards: behind the mark, or at 0 when the encoding was only
    // inferred, so that no text is lost.
    qint64 position;
  } rows[] = {
      {"UTF-32LE wins over UTF-16LE", Bytes({0xFF, 0xFE, 0, 0, 'a'}), TextEncoding::UTF32LE, 4},
      {"UTF-32BE", Bytes({0, 0, 0xFE, 0xFF}), TextEncoding::UTF32BE, 4},
      {"UTF-16LE", Bytes({0xFF, 0xFE, 'a', 0}), TextEncoding::UTF16LE, 2},
      {"only FF FE", Bytes({0xFF, 0xFE}), TextEncoding::UTF16LE, 2},
      {"UTF-16BE", Bytes({0xFE, 0xFF, 0, 'a'}), TextEncoding::UTF16BE, 2},
      {"UTF-8", Bytes({0xEF, 0xBB, 0xBF, 'a'}), TextEncoding::UTF8, 3},
      {"cut UTF-8 mark", Bytes({0xEF, 0xBB}), TextEncoding::None, 0},
      {"empty", QByteArray(), TextEncoding::None, 0},
      {"UTF-16LE text without a mark", Utf16(50, true), TextEncoding::UTF16LE, 0},
      {"UTF-16BE text without a mark", Utf16(50, false), TextEncoding::UTF16BE, 0},
      {"seven bytes are too few", QByteArray("a\0b\0c\0d", 7), TextEncoding::None, 0},
      {"eight bytes: 3 zeros on one side suffice", QByteArray("a\0b\0c\0dd", 8),
       TextEncoding::UTF16LE, 0},
      {"eight bytes: one zero on the other side spoils it", QByteArray("\0\0b\0c\0dd", 8),
       TextEncoding::None, 0},
      {"ASCII", QByteArray("plain ascii text"), TextEncoding::None, 0},
  };
  for (const Row& row : rows) {
    // QBuffer needs an array it may change, and the row is const.
    QByteArray data = row.bytes;
    QBuffer stream(&data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadEncodingBitsTQR(&stream), row.found) << row.label;
    EXPECT_EQ(stream.pos(), row.position) << row.label;
  }
  EXPECT_EQ(ReadEncodingBitsTQR(nullptr), TextEncoding::None);
}

TEST(EncodingMarksTest, OnlyTheFirst256BytesAreLookedAt) {
  // 96 zeros on the odd side of the first 256 bytes are enough, 95 are not.
  for (int zeros : {96, 95}) {
    QByteArray data(256, 'x');
    // The zeros go to offsets 1, 3, 5 and so on, of which the sample has 128. 96 of them is three
    // quarters, the same share as the 3 of 4 in the eight-byte row above.
    for (int i = 0; i < zeros; ++i) data[2 * i + 1] = '\0';
    // If these were counted, 500 of them would fall on even offsets and spoil the case of 96.
    data += QByteArray(1000, '\0');  // beyond the sample: ignored
    QBuffer stream(&data);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadEncodingBitsTQR(&stream),
              zeros == 96 ? TextEncoding::UTF16LE : TextEncoding::None)
        << zeros;
  }
}

// UTF-8 is written without a mark although reading accepts one, and UTF-16 with no stated byte
// order gets the little-endian mark.
TEST(EncodingMarksTest, MarkWrittenPerEncoding) {
  struct Row {
    TextEncoding encoding;
    QByteArray mark;
  } rows[] = {
      {TextEncoding::UTF8, {}},
      {TextEncoding::None, {}},
      {TextEncoding::UTF16BE, Bytes({0xFE, 0xFF})},
      {TextEncoding::UTF16LE, Bytes({0xFF, 0xFE})},
      {TextEncoding::UTF32BE, Bytes({0, 0, 0xFE, 0xFF})},
      {TextEncoding::UTF32LE, Bytes({0xFF, 0xFE, 0, 0})},
      {TextEncoding::UTF16, Bytes({0xFF, 0xFE})},
      {TextEncoding::Windows1252, {}},
      {TextEncoding::MacRoman, {}},
  };
  for (const Row& row : rows) {
    QByteArray written;
    QBuffer stream(&written);
    ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
    // Writes the mark alone: the "x" only carries the encoding and must not turn up in the output.
    WriteEncodingBitsTQR(stream, EncodedText("x", row.encoding));
    EXPECT_EQ(written, row.mark) << TextEncodings::Name(row.encoding).toStdString();
  }
}

TEST(EncodingMarksTest, DetectionFallsBackToTheSystemDefault) {
  // An encoding that is given is returned without looking at the bytes, even though one byte is
  // half a UTF-16 character.
  EXPECT_EQ(DetectTextEncodingTQR("\xE9", TextEncoding::UTF16BE), TextEncoding::UTF16BE);
  EXPECT_EQ(DetectTextEncodingTQR("", TextEncoding::None), TextEncoding::UTF8);
  EXPECT_EQ(DetectTextEncodingTQR("caf\xC3\xA9", TextEncoding::None), TextEncoding::UTF8);
  // In UTF-8, E9 opens a sequence of three bytes, and here nothing follows it, so the bytes are
  // not valid UTF-8.
  EXPECT_EQ(DetectTextEncodingTQR("caf\xE9", TextEncoding::None), TextEncodings::kSystemDefault);
  // Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D. The default must accept them all
  // the same, because it is the last resort and nothing comes after it.
  EXPECT_TRUE(TextEncodings::IsValid(QByteArray("\x81\x8D\x8F\x90\x9D\xFF"),
                                     TextEncodings::kSystemDefault));
}

TEST(EncodingMarksTest, RemainderIsLabelledAsAsked) {
  QByteArray data("\xEF\xBB\xBFrest");
  QBuffer stream(&data);
  ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
  // Steps over the three bytes of the mark, as detection would have done.
  stream.seek(3);
  EXPECT_EQ(ReadRemainderTQR(&stream, TextEncoding::UTF8), EncodedText("rest", TextEncoding::UTF8));
  // With nothing left, the result is the default text and does not carry the encoding asked for.
  EXPECT_EQ(ReadRemainderTQR(&stream, TextEncoding::UTF8), EncodedText());  // at the end
  EXPECT_EQ(ReadRemainderTQR(nullptr, TextEncoding::UTF8), EncodedText());
}

struct ReadCase {
  const char* label;
  QByteArray file;
  TextEncoding encoding;  // asked for; None detects
  // normalise turns CR LF and a lone CR into LF, convert re-encodes to UTF-8, and raw returns the
  // bytes untouched, mark included, with no encoding.
  bool normalise, convert, raw;
  EncodedText expected;
};

TEST_F(TextFilesTest, ReadsWhateverTheEncoding) {
  const QByteArray latin = "caf\xE9 \x80";
  const QByteArray mixed = "caf\xC3\xA9 and caf\xE9";  // UTF-8 with one stray Latin-1 byte
  // Line ends are replaced by character, not by byte: in UTF-16BE, 00 0D 00 0A becomes the single
  // pair 00 0A. Working on bytes would leave stray zeros and shift all that follows.
  ReadCase cases[] = {
      {"empty", "", TextEncoding::None, false, false, false, {"", TextEncoding::UTF8}},
      {"only a UTF-8 mark",
       Bytes({0xEF, 0xBB, 0xBF}),
       TextEncoding::None,
       false,
       false,
       false,
       {"", TextEncoding::UTF8}},
      {"only FF FE",
       Bytes({0xFF, 0xFE}),
       TextEncoding::None,
       false,
       false,
       false,
       {"", TextEncoding::UTF16LE}},
      {"UTF-32LE mark",
       Bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}),
       TextEncoding::None,
       false,
       false,
       false,
       {Bytes({'a', 0, 0, 0}), TextEncoding::UTF32LE}},
      {"UTF-16LE without mark, converted",
       Utf16(50, true),
       TextEncoding::None,
       false,
       true,
       false,
       {Utf16(50, true).replace('\0', ""), TextEncoding::UTF8}},
      {"seven bytes with zeros stay UTF-8",
       QByteArray("a\0b\0c\0d", 7),
       TextEncoding::None,
       false,
       false,
       false,
       {QByteArray("a\0b\0c\0d", 7), TextEncoding::UTF8}},
      {"a lone E9",
       "\xE9",
       TextEncoding::None,
       false,
       false,
       false,
       {"\xE9", TextEncodings::kSystemDefault}},
      {"Latin text converted keeps every character",
       latin,
       TextEncoding::None,
       false,
       true,
       false,
       {"caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::UTF8}},
      {"mixed bytes fall back without loss",
       mixed,
       TextEncoding::None,
       false,
       false,
       false,
       {mixed, TextEncodings::kSystemDefault}},
      {"raw keeps the mark",
       Bytes({0xEF, 0xBB, 0xBF, 0x41}),
       TextEncoding::None,
       false,
       false,
       true,
       {Bytes({0xEF, 0xBB, 0xBF, 0x41}), TextEncoding::None}},
      {"the caller's encoding wins, the mark is skipped",
       Bytes({0xEF, 0xBB, 0xBF, 0xE9}),
       TextEncoding::Latin1,
       false,
       false,
       false,
       {"\xE9", TextEncoding::Latin1}},
      {"line ends",
       "a\r\nb\rc\n",
       TextEncoding::None,
       true,
       false,
       false,
       {"a\nb\nc\n", TextEncoding::UTF8}},
      {"line ends in UTF-16 are characters",
       Bytes({0xFE, 0xFF, 0, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '\r'}),
       TextEncoding::None,
       true,
       false,
       false,
       {Bytes({0, 'a', 0, '\n', 0, 'b', 0, '\n'}), TextEncoding::UTF16BE}},
      {"binary bytes survive",
       Bytes({0, 1, 2, 0xFF, 0xFE, 0x80}),
       TextEncoding::None,
       false,
       false,
       false,
       {Bytes({0, 1, 2, 0xFF, 0xFE, 0x80}), TextEncodings::kSystemDefault}},
  };
  for (const ReadCase& c : cases) {
    Write(Path("work/file"), c.file);
    // Starts with old content, so a call that returns true without setting the text fails, even
    // for the empty file.
    EncodedText text("stale", TextEncoding::UTF8);
    EXPECT_TRUE(ReadContentsSmartTQR(Item("work/file"), text, c.encoding, true, c.normalise,
                                     c.convert, c.raw))
        << c.label;
    // Compared as hex so that a failure shows zeros and invalid bytes legibly.
    EXPECT_EQ(text.bytes.toHex(' '), c.expected.bytes.toHex(' ')) << c.label;
    EXPECT_EQ(text.encoding, c.expected.encoding) << c.label;
  }
  // Messages were switched on for each call above, so an empty box means that no case raised one.
  EXPECT_TRUE(Box->Shown().isEmpty());
  EXPECT_TRUE(DebugLines().isEmpty());
}

TEST_F(TextFilesTest, UnreadableFilesReportWhy) {
  const QString notFound =
      "The chosen file cannot be read.\n\nReadContentsSmartTQR() failed as the file was not found "
      "or readable.";
  const QString ioError =
      "The chosen file cannot be read.\n\nPlease ensure you have adequate permissions to access "
      "this file.";
  // The target is never created, so the link exists but leads nowhere.
  ASSERT_TRUE(QFile::link(Path("nowhere"), Path("work/dangling")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("work/pipe")).constData(), 0600), 0);
  struct Row {
    FolderItem file;
    QString message;
  } rows[] = {
      {FolderItem(), notFound},
      {Item("work/missing"), notFound},
      {Item("work/dangling"), notFound},
      {Item("work"), notFound},
      {Item("work/pipe"), notFound},            // would block waiting for a writer
      {FolderItem("/dev/zero"), notFound},      // would never end
      {FolderItem("/proc/self/mem"), ioError},  // opens, then fails to read
  };
  for (const Row& row : rows) {
    // The flag decides only whether the box appears; the log gets the message either way.
    for (bool show : {false, true}) {
      // Both records are cleared for each run, because the checks below compare the complete
      // lists.
      GlobalMethods::ClearDebugLog();
      Box->Clear();
      EncodedText text("stale", TextEncoding::UTF8);
      EXPECT_FALSE(
          ReadContentsSmartTQR(row.file, text, TextEncoding::None, show, true, true, false));
      // A failure empties the text and its label, so a caller that ignores the result cannot take
      // old or partly read content for the file's.
      EXPECT_EQ(text, EncodedText());
      EXPECT_EQ(DebugLines(), QStringList{row.message}) << row.file.NativePath().toStdString();
      EXPECT_EQ(Box->Shown(), show ? QStringList{row.message} : QStringList{});
    }
  }
}

TEST_F(TextFilesTest, SystemFilesReportingNoLengthAreReadToTheirEnd) {
  EncodedText text;
  // Files under /proc report a size of 0, so a reader that trusted the size would return empty
  // text here. It has to read until the data ends.
  ASSERT_TRUE(ReadContentsSmartTQR(FolderItem("/proc/self/status"), text, TextEncoding::None, false,
                                   true, true, false));
  EXPECT_TRUE(text.bytes.startsWith("Name:")) << text.bytes.left(40).constData();
}

}  // namespace
