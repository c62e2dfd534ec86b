// Undoing a reply's content coding as its bytes come, with what it unpacks
// to counted against a limit.
#include <gtest/gtest.h>

#include "platform/network/module/ContentDecoder.h"
#include "support/ContentCodings.h"

namespace {

using Coding = ContentDecoder::Coding;
using Result = ContentDecoder::Result;

// Text with enough variety that it compresses into more than one output piece.
QByteArray Body() {
  QByteArray body;
  for (int n = 0; n < 20000; ++n)
    body += "<item id=\"" + QByteArray::number(n * 7919 % 10007) + "\"/>";
  return body;
}

// Feeds encoded to the decoder in steps of step bytes, then ends it.
Result Decode(ContentDecoder& decoder, const QByteArray& encoded, qsizetype step, QByteArray& out) {
  for (qsizetype at = 0; at < encoded.size(); at += step) {
    const Result result =
        decoder.Add(QByteArrayView(encoded).sliced(at, std::min(step, encoded.size() - at)), out);
    if (result != Result::Ok) return result;
  }
  return decoder.Finish();
}

TEST(ContentDecoderTest, TheHeaderNamesACodingWeReadOrNone) {
  const struct {
    QByteArray header;
    std::optional<Coding> coding;
  } rows[] = {
      {"", Coding::Identity},
      {"identity", Coding::Identity},
      {" GZIP ", Coding::Gzip},
      {"x-gzip", Coding::Gzip},
      {"Deflate", Coding::Deflate},
      {"br", std::nullopt},
      {"zstd", std::nullopt},
      {"compress", std::nullopt},
      // Two codings one over the other: not what we asked for.
      {"gzip, gzip", std::nullopt},
      {"deflate, gzip", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ContentDecoder::FromHeader(row.header), row.coding) << row.header.constData();
}

// However the bytes are cut into arrivals, one at a time included (a stream's
// first two bytes apart, a gzip member's end and the next one's start apart).
TEST(ContentDecoderTest, EachCodingUnpacksToTheBodyHoweverItsBytesArrive) {
  const QByteArray body = Body();
  const struct {
    const char* name;
    Coding coding;
    QByteArray encoded;
    QByteArray expected;
  } rows[] = {
      {"gzip", Coding::Gzip, ContentCodings::Compressed(body, "gzip"), body},
      {"deflate in zlib's frame", Coding::Deflate, ContentCodings::Compressed(body, "deflate"),
       body},
      {"raw deflate data", Coding::Deflate, ContentCodings::Compressed(body, "raw"), body},
      {"two gzip members", Coding::Gzip,
       ContentCodings::Compressed(body, "gzip") + ContentCodings::Compressed("<end/>", "gzip"),
       body + "<end/>"},
      {"a zlib stream labelled gzip", Coding::Gzip, ContentCodings::Compressed(body, "deflate"),
       body},
      {"identity", Coding::Identity, body, body},
      {"an empty gzip reply", Coding::Gzip, QByteArray(), QByteArray()},
  };
  for (const auto& row : rows) {
    for (const qsizetype step : {qsizetype(1), qsizetype(1000), row.encoded.size() + 1}) {
      SCOPED_TRACE(std::string(row.name) + ", steps of " + std::to_string(step));
      ContentDecoder decoder(row.coding, 0);
      QByteArray out;
      EXPECT_EQ(Decode(decoder, row.encoded, step, out), Result::Ok);
      EXPECT_TRUE(out == row.expected) << out.size() << " bytes instead of " << row.expected.size();
    }
  }
}

// A megabyte that unpacks to a gigabyte makes no more than the limit and a
// byte, and nothing after.
TEST(ContentDecoderTest, ABombStopsOneBytePastTheLimit) {
  constexpr qint64 kLimit = 1024 * 1024;
  for (const auto& [name, coding] :
       {std::pair{"gzip", Coding::Gzip}, std::pair{"deflate", Coding::Deflate}}) {
    SCOPED_TRACE(name);
    const QByteArray bomb = ContentCodings::ZeroBomb(name, 1024);
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    ContentDecoder decoder(coding, kLimit);
    QByteArray out;
    EXPECT_EQ(decoder.Add(bomb, out), Result::TooLarge);
    EXPECT_EQ(out.size(), kLimit + 1);
    EXPECT_EQ(decoder.Add(bomb, out), Result::TooLarge);
    EXPECT_EQ(decoder.Finish(), Result::TooLarge);
    EXPECT_EQ(out.size(), kLimit + 1);
  }
  // The same bomb unpacks whole without a limit: the test's bombs are sound.
  ContentDecoder decoder(Coding::Gzip, 0);
  QByteArray out;
  EXPECT_EQ(Decode(decoder, ContentCodings::ZeroBomb("gzip", 64), 1 << 20, out), Result::Ok);
  EXPECT_TRUE(out == QByteArray(64 * 1024 * 1024, '\0')) << out.size() << " bytes";
}

TEST(ContentDecoderTest, DataThatIsNotAWholeStreamOfItsCodingIsDamaged) {
  const QByteArray gzip = ContentCodings::Compressed(Body(), "gzip");
  const QByteArray zlib = ContentCodings::Compressed(Body(), "deflate");
  QByteArray badCheck = gzip;
  badCheck[badCheck.size() - 6] = char(badCheck[badCheck.size() - 6] ^ 0x55);
  const struct {
    const char* name;
    Coding coding;
    QByteArray encoded;
  } rows[] = {
      {"plain text labelled gzip", Coding::Gzip, "<feed>not packed</feed>"},
      {"a gzip stream whose check fails", Coding::Gzip, badCheck},
      {"a gzip stream cut short", Coding::Gzip, gzip.left(gzip.size() / 2)},
      {"one byte of a gzip stream", Coding::Gzip, gzip.left(1)},
      {"bytes after a gzip member", Coding::Gzip, gzip + "junk"},
      {"one byte after a gzip member", Coding::Gzip, gzip + QByteArray(1, '\x1f')},
      {"bytes after a deflate stream", Coding::Deflate, zlib + "junk"},
      {"a deflate stream cut short", Coding::Deflate, zlib.left(zlib.size() - 3)},
  };
  for (const auto& row : rows) {
    for (const qsizetype step : {qsizetype(1), row.encoded.size() + 1}) {
      SCOPED_TRACE(std::string(row.name) + ", steps of " + std::to_string(step));
      ContentDecoder decoder(row.coding, 0);
      QByteArray out;
      EXPECT_EQ(Decode(decoder, row.encoded, step, out), Result::Damaged);
      EXPECT_FALSE(decoder.Problem().isEmpty());
    }
  }
}

}  // namespace
