#pragma once
// Replies in the content codings a server may use, made with zlib: "gzip",
// "deflate" (zlib's frame) and "raw" (deflate data without a frame, as some
// servers send for "deflate").

#include <zlib.h>

#include <QByteArray>
#include <cstring>

namespace ContentCodings {

inline int WindowBits(const char* coding) {
  if (std::strcmp(coding, "gzip") == 0) return MAX_WBITS + 16;
  return std::strcmp(coding, "raw") == 0 ? -MAX_WBITS : MAX_WBITS;
}

// One stream's output for input with the flush given.
inline QByteArray Deflate(z_stream& z, const QByteArray& input, int flush) {
  QByteArray out(int(deflateBound(&z, uLong(input.size()))) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = uInt(input.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, flush);
  out.resize(out.size() - qsizetype(z.avail_out));
  return out;
}

inline QByteArray Compressed(const QByteArray& body, const char* coding) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, WindowBits(coding), 8, Z_DEFAULT_STRATEGY);
  const QByteArray out = Deflate(z, body, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// megabytes MB of zero bytes in the coding, a complete and valid stream of
// about a thousandth of that, made at once: after a full flush deflate
// starts afresh, so one megabyte's block stands for every further one.
inline QByteArray ZeroBomb(const char* coding, int megabytes) {
  const QByteArray megabyte(1024 * 1024, '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, WindowBits(coding), 8, Z_DEFAULT_STRATEGY);
  QByteArray out = Deflate(z, megabyte, Z_FULL_FLUSH);
  const QByteArray block = Deflate(z, megabyte, Z_FULL_FLUSH);
  for (int n = 1; n < megabytes; ++n) out += block;
  QByteArray end = Deflate(z, QByteArray(), Z_FINISH);
  deflateEnd(&z);
  // The trailer zlib wrote counts two megabytes; the stream holds more.
  const auto bytes = reinterpret_cast<const Bytef*>(megabyte.constData());
  const uLong one = crc32(0, bytes, uInt(megabyte.size()));
  const uLong oneAdler = adler32(1, bytes, uInt(megabyte.size()));
  uLong crc = 0;
  uLong adler = 1;
  for (int n = 0; n < megabytes; ++n) {
    crc = crc32_combine(crc, one, z_off_t(megabyte.size()));
    adler = adler32_combine(adler, oneAdler, z_off_t(megabyte.size()));
  }
  const int bits = WindowBits(coding);
  if (bits > MAX_WBITS) {
    end.chop(8);
    const quint64 size = quint64(megabytes) * quint64(megabyte.size());
    for (const quint32 word : {quint32(crc), quint32(size)})
      for (int shift = 0; shift < 32; shift += 8) end += char((word >> shift) & 0xff);
  } else if (bits > 0) {
    end.chop(4);
    for (int shift = 24; shift >= 0; shift -= 8) end += char((adler >> shift) & 0xff);
  }
  return out + end;
}

}  // namespace ContentCodings
