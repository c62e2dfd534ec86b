#include "platform/network/module/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>

namespace {
// Unpacked a piece at a time, so a bomb never makes more than one piece
// past the limit's room.
constexpr qint64 kOutPiece = 64 * 1024;
// zlib counts its input in 32 bits.
constexpr qsizetype kInPiece = 1024 * 1024;

bool IsGzipMagic(const QByteArray& head) {
  return head.size() >= 2 && quint8(head[0]) == 0x1f && quint8(head[1]) == 0x8b;
}

// RFC 1950's two header bytes: method 8, a window zlib knows, a check that
// divides by 31. Raw deflate data, which some servers send as "deflate",
// rarely passes all three.
bool IsZlibHeader(const QByteArray& head) {
  const quint8 method = quint8(head[0]);
  return (method & 0x0f) == 8 && (method >> 4) <= 7 && ((method << 8) | quint8(head[1])) % 31 == 0;
}
}  // namespace

struct ContentDecoder::Stream {
  z_stream z{};
  bool open = false;
  ~Stream() {
    if (open) inflateEnd(&z);
  }
};

std::optional<ContentDecoder::Coding> ContentDecoder::FromHeader(
    const QByteArray& contentEncoding) {
  const QByteArray name = contentEncoding.trimmed().toLower();
  if (name.isEmpty() || name == "identity") return Coding::Identity;
  if (name == "gzip" || name == "x-gzip") return Coding::Gzip;
  if (name == "deflate") return Coding::Deflate;
  return std::nullopt;
}

ContentDecoder::ContentDecoder(Coding coding, qint64 limit)
    : mCoding(coding), mLimit(limit), mStream(std::make_unique<Stream>()) {}

ContentDecoder::~ContentDecoder() = default;

ContentDecoder::Result ContentDecoder::Damage(const QString& problem) {
  mProblem = problem;
  mStopped = Result::Damaged;
  return Result::Damaged;
}

ContentDecoder::Result ContentDecoder::Add(QByteArrayView input, QByteArray& out) {
  if (mStopped) return *mStopped;
  if (mCoding == Coding::Identity) {
    const qsizetype take = mLimit > 0
                               ? qsizetype(std::min<qint64>(input.size(), mLimit + 1 - mDecoded))
                               : input.size();
    out.append(input.first(take));
    mDecoded += take;
    if (mLimit > 0 && mDecoded > mLimit) mStopped = Result::TooLarge;
    return mStopped.value_or(Result::Ok);
  }
  while (!input.isEmpty()) {
    if (!mStream->open) {
      // A stream begins (or, after a gzip member, the next one): its first
      // two bytes choose how it is read.
      if (mEnded && mCoding != Coding::Gzip)
        return Damage(QStringLiteral("bytes follow the end of the compressed data"));
      const qsizetype take = std::min<qsizetype>(2 - mHead.size(), input.size());
      mHead.append(input.first(take));
      input = input.sliced(take);
      if (mHead.size() < 2) return Result::Ok;
      if (mEnded && !IsGzipMagic(mHead))
        return Damage(QStringLiteral("bytes follow the end of the compressed data"));
      // 15 + 32: a gzip or zlib header, told apart by zlib; -15: raw deflate.
      const int windowBits =
          mCoding == Coding::Deflate && !IsZlibHeader(mHead) ? -MAX_WBITS : MAX_WBITS + 32;
      mStream->z = z_stream{};
      if (inflateInit2(&mStream->z, windowBits) != Z_OK)
        return Damage(QStringLiteral("the decompressor could not start"));
      mStream->open = true;
      const QByteArray head = std::exchange(mHead, QByteArray());
      qsizetype used = 0;
      if (const Result result = Inflate(head, out, used); result != Result::Ok) return result;
      continue;
    }
    qsizetype used = 0;
    const Result result = Inflate(input.first(std::min(input.size(), kInPiece)), out, used);
    if (result != Result::Ok) return result;
    input = input.sliced(used);
  }
  return Result::Ok;
}

ContentDecoder::Result ContentDecoder::Inflate(QByteArrayView input, QByteArray& out,
                                               qsizetype& used) {
  z_stream& z = mStream->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = uInt(input.size());
  for (;;) {
    const qint64 room = mLimit > 0 ? std::min(kOutPiece, mLimit + 1 - mDecoded) : kOutPiece;
    const qsizetype at = out.size();
    out.resize(at + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z.avail_out = uInt(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    const qint64 made = room - z.avail_out;
    out.resize(at + made);
    mDecoded += made;
    used = input.size() - z.avail_in;
    if (mLimit > 0 && mDecoded > mLimit) {
      mStopped = Result::TooLarge;
      return Result::TooLarge;
    }
    if (status == Z_STREAM_END) {
      inflateEnd(&z);
      mStream->open = false;
      mEnded = true;
      return Result::Ok;
    }
    // Z_BUF_ERROR: nothing more can be made until more bytes come.
    if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out > 0))
      return Result::Ok;
    if (status != Z_OK)
      return Damage(QStringLiteral("the compressed data is damaged (%1)")
                        .arg(QString::fromLatin1(z.msg ? z.msg : "no more memory")));
  }
}

ContentDecoder::Result ContentDecoder::Finish() {
  if (mStopped) return *mStopped;
  if (mCoding == Coding::Identity) return Result::Ok;
  // An empty reply has nothing to unpack; one that began must have ended.
  if (mStream->open || !mHead.isEmpty())
    return Damage(QStringLiteral("the compressed data ends early"));
  return Result::Ok;
}
