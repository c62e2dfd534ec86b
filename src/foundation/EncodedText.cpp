/*
 * Checks, decodes and encodes bytes under an encoding label, leaving most of the mapping to Qt's
 * converters, which are looked up by the names from IcuName. UTF-16 and UTF-32 are checked by
 * hand, one code unit after another. Convert passes through QString, so Decode takes off a
 * byte-order mark and Encode does not put one back.
 */
#include "foundation/EncodedText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace TextEncodings {
namespace {

const char* IcuName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8:
      return "UTF-8";
    case TextEncoding::UTF16:
      return "UTF-16";
    case TextEncoding::UTF16LE:
      return "UTF-16LE";
    case TextEncoding::UTF16BE:
      return "UTF-16BE";
    case TextEncoding::UTF32LE:
      return "UTF-32LE";
    case TextEncoding::UTF32BE:
      return "UTF-32BE";
    case TextEncoding::ASCII:
      return "US-ASCII";
    case TextEncoding::Latin1:
      return "ISO-8859-1";
    case TextEncoding::Windows1252:
      return "windows-1252";
    case TextEncoding::MacRoman:
      return "macintosh";
    case TextEncoding::None:
      break;
  }
  return nullptr;
}

// Well-formed UTF-16: whole code units, every surrogate paired.
bool ValidUtf16(const QByteArray& bytes, bool littleEndian) {
  if (bytes.size() % 2 != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype units = bytes.size() / 2;
  auto unit = [&](qsizetype i) -> unsigned {
    // The little-endian bytes 3D D8 00 DE read as 0xD83D and 0xDE00, a high surrogate and the low
    // one it needs, and pass as one character.
    return littleEndian ? (p[2 * i] | (p[2 * i + 1] << 8)) : ((p[2 * i] << 8) | p[2 * i + 1]);
  };
  for (qsizetype i = 0; i < units; ++i) {
    unsigned u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return false;
      unsigned next = unit(i + 1);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Well-formed UTF-32: whole code units, each a scalar value (no surrogate,
// nothing beyond U+10FFFF); the decoder replaces such units without an error.
bool ValidUtf32(const QByteArray& bytes, bool littleEndian) {
  if (bytes.size() % 4 != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (qsizetype i = 0; i < bytes.size(); i += 4) {
    // Each byte is widened before the shift, as a byte of 0x80 or more moved up 24 bits would not
    // fit a signed int.
    const quint32 u = littleEndian ? quint32(p[i]) | quint32(p[i + 1]) << 8 |
                                         quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24
                                   : quint32(p[i]) << 24 | quint32(p[i + 1]) << 16 |
                                         quint32(p[i + 2]) << 8 | quint32(p[i + 3]);
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  }
  return true;
}

bool StartsWith(const QByteArray& bytes, const char* mark, int length) {
  return bytes.size() >= length && std::memcmp(bytes.constData(), mark, length) == 0;
}

}  // namespace

QByteArray ByteOrderMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8:
      return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::UTF16:
    case TextEncoding::UTF16BE:
      return QByteArray("\xFE\xFF", 2);
    case TextEncoding::UTF16LE:
      return QByteArray("\xFF\xFE", 2);
    case TextEncoding::UTF32LE:
      // The length is given because the mark holds zero bytes: read as a C string it would stop
      // after FF FE and equal the UTF-16LE mark.
      return QByteArray("\xFF\xFE\x00\x00", 4);
    case TextEncoding::UTF32BE:
      return QByteArray("\x00\x00\xFE\xFF", 4);
    default:
      return {};
  }
}

bool IsValid(const QByteArray& bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::None:
      return false;
    case TextEncoding::UTF16LE:
      return ValidUtf16(bytes, true);
    case TextEncoding::UTF16BE:
      return ValidUtf16(bytes, false);
    case TextEncoding::UTF32LE:
      return ValidUtf32(bytes, true);
    case TextEncoding::UTF32BE:
      return ValidUtf32(bytes, false);
    case TextEncoding::UTF16:
      // The mark need not be cut off first, since U+FEFF is an ordinary code unit to the check.
      return StartsWith(bytes, "\xFF\xFE", 2) ? ValidUtf16(bytes, true) : ValidUtf16(bytes, false);
    case TextEncoding::ASCII:
      for (char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
      return true;
    case TextEncoding::Latin1:
    case TextEncoding::Windows1252:
    case TextEncoding::MacRoman:
      return true;  // every byte maps to a character
    default: {
      // Only UTF-8 gets here. Stateless makes a sequence cut off at the end, such as E2 82, an
      // error instead of a remainder held for a next call.
      QStringDecoder decoder(IcuName(encoding), QStringDecoder::Flag::Stateless);
      // The call returns a lazy object; turning it into a QString is what runs the decoder, so
      // hasError would have nothing to report without this line.
      QString ignored = decoder(bytes);
      return !decoder.hasError();
    }
  }
}

QString Decode(const QByteArray& bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::None) encoding = TextEncoding::UTF8;
  if (encoding == TextEncoding::Latin1) return QString::fromLatin1(bytes);
  // Settled before ByteOrderMark is asked, which gives FE FF for plain UTF16 and would not match.
  // FF FE 41 00 becomes UTF16LE, loses its first two bytes and decodes to "A".
  if (encoding == TextEncoding::UTF16 && StartsWith(bytes, "\xFF\xFE", 2))
    encoding = TextEncoding::UTF16LE;
  QByteArray body = bytes;
  QByteArray mark = ByteOrderMark(encoding);
  if (!mark.isEmpty() && bytes.startsWith(mark)) body = bytes.mid(mark.size());
  QStringDecoder decoder(IcuName(encoding), QStringDecoder::Flag::Stateless);
  return decoder(body);
}

QByteArray Encode(const QString& text, TextEncoding encoding) {
  if (encoding == TextEncoding::None || encoding == TextEncoding::UTF8) return text.toUtf8();
  // No mark is written, so the order has to be fixed; big-endian is what IsValid assumes for UTF16
  // without one.
  if (encoding == TextEncoding::UTF16) encoding = TextEncoding::UTF16BE;
  QStringEncoder encoder(IcuName(encoding), QStringEncoder::Flag::Stateless);
  return encoder(text);
}

EncodedText Convert(const EncodedText& text, TextEncoding target) {
  // Equal labels return the bytes as they are, mark and malformed sequences included. Otherwise EF
  // BB BF 41 taken from UTF8 to Latin1 comes out as the single byte 41.
  if (text.encoding == target) return text;
  return {Encode(Decode(text.bytes, text.encoding), target), target};
}

QString Name(TextEncoding encoding) {
  const char* name = IcuName(encoding);
  return name ? QString::fromLatin1(name) : QStringLiteral("none");
}

}  // namespace TextEncodings

QString EncodedText::ToString() const { return TextEncodings::Decode(bytes, encoding); }
