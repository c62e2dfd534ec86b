#include <QFileInfo>
#include <optional>

#include "io/FolderItemExtension.h"
#include "io/FolderItemExtensionInternal.h"

namespace FolderItemExtension {

using namespace Internal;

// ---- Text files and encodings

void WriteEncodingBitsTQR(QIODevice& stream, const EncodedText& text) {
  switch (text.encoding) {
    case TextEncoding::UTF16BE:
    case TextEncoding::UTF16LE:
    case TextEncoding::UTF32BE:
    case TextEncoding::UTF32LE:
      WriteAll(stream, TextEncodings::ByteOrderMark(text.encoding));
      break;
    case TextEncoding::UTF16:
      // Unstated byte order is written in this machine's little-endian order.
      WriteAll(stream, TextEncodings::ByteOrderMark(TextEncoding::UTF16LE));
      break;
    default:
      break;  // UTF-8 and the others carry no mark
  }
}

TextEncoding ReadEncodingBitsTQR(QIODevice* stream) {
  if (!stream) return TextEncoding::None;
  stream->seek(0);
  const QByteArray head = stream->read(4);
  stream->seek(0);
  auto starts = [&](const char* mark, int length) {
    return head.size() >= length && std::memcmp(head.constData(), mark, length) == 0;
  };
  struct Mark {
    const char* bytes;
    int length;
    TextEncoding encoding;
  };
  static const Mark kMarks[] = {
      {"\xFF\xFE\x00\x00", 4, TextEncoding::UTF32LE},
      {"\x00\x00\xFE\xFF", 4, TextEncoding::UTF32BE},
      {"\xFF\xFE", 2, TextEncoding::UTF16LE},
      {"\xFE\xFF", 2, TextEncoding::UTF16BE},
      {"\xEF\xBB\xBF", 3, TextEncoding::UTF8},
  };
  for (const Mark& mark : kMarks) {
    if (starts(mark.bytes, mark.length)) {
      stream->seek(mark.length);
      return mark.encoding;
    }
  }
  // UTF-16 without a mark: most of one side's bytes are zero, almost none of
  // the other's.
  const qint64 count = std::min<qint64>(stream->size(), 256);
  if (count < 8) return TextEncoding::None;
  const QByteArray sample = stream->read(count);
  stream->seek(0);
  qint64 evenZeros = 0, oddZeros = 0;
  for (qsizetype i = 0; i < sample.size(); ++i)
    if (sample[i] == '\0') ++(i % 2 == 0 ? evenZeros : oddZeros);
  const qint64 half = count / 2, threshold = half * 3 / 4, limit = half / 8;
  if (evenZeros >= threshold && oddZeros <= limit) return TextEncoding::UTF16BE;
  if (oddZeros >= threshold && evenZeros <= limit) return TextEncoding::UTF16LE;
  return TextEncoding::None;
}

EncodedText ReadRemainderTQR(QIODevice* stream, TextEncoding encoding) {
  if (!stream) return {};
  // To the end, not to the reported length: system files such as those in
  // /proc report 0 bytes and still have content.
  errno = 0;
  QByteArray bytes = stream->readAll();
  auto* file = qobject_cast<QFileDevice*>(stream);
  if (file && file->error() == QFileDevice::ReadError) throw ErrnoException(errno);
  if (bytes.isEmpty()) return {};
  return {bytes, encoding};
}

TextEncoding DetectTextEncodingTQR(const QByteArray& bytes, TextEncoding bomEncoding) {
  if (bomEncoding != TextEncoding::None) return bomEncoding;
  if (bytes.isEmpty() || TextEncodings::IsValid(bytes, TextEncoding::UTF8))
    return TextEncoding::UTF8;
  return TextEncodings::kSystemDefault;
}

namespace {

bool IsWideEncoding(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF16:
    case TextEncoding::UTF16LE:
    case TextEncoding::UTF16BE:
    case TextEncoding::UTF32LE:
    case TextEncoding::UTF32BE:
      return true;
    default:
      return false;
  }
}

// CR LF, a lone CR and a lone LF all become LF, in the text's own encoding.
EncodedText NormaliseLineEndings(const EncodedText& text) {
  if (IsWideEncoding(text.encoding)) {
    QString characters = text.ToString();
    characters.replace(QStringLiteral("\r\n"), kLF).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return {TextEncodings::Encode(characters, text.encoding), text.encoding};
  }
  // Byte-wise for ASCII-based encodings, so bytes that are not valid in the
  // label's encoding pass through untouched.
  QByteArray bytes = text.bytes;
  bytes.replace("\r\n", "\n").replace('\r', '\n');
  return {bytes, text.encoding};
}

void ReportUnreadable(const QString& detail, bool showErrors) {
  const QString message = "The chosen file cannot be read." + kLF + kLF + detail;
  DebugLog(message);
  if (showErrors) ShowMessage(message);
}

}  // namespace

bool ReadContentsSmartTQR(const FolderItem& file, EncodedText& text, TextEncoding encoding,
                          bool showErrors, bool normaliseLineEndings, bool convertToUTF8,
                          bool raw) {
  text = {};
  // Only regular files: a pipe or a device could block or never end.
  if (file.IsNone() || !file.Exists() || !file.IsReadable() || !file.IsFile()) {
    ReportUnreadable(
        QStringLiteral("ReadContentsSmartTQR() failed as the file was not found or readable."),
        showErrors);
    return false;
  }
  TextEncoding bomEncoding = TextEncoding::None;
  EncodedText content;
  try {
    QFile stream(file.NativePath());
    if (!stream.open(QIODevice::ReadOnly)) throw ErrnoException(errno);
    if (!raw) bomEncoding = ReadEncodingBitsTQR(&stream);
    content = ReadRemainderTQR(&stream, TextEncoding::None);
  } catch (const IOException&) {
    ReportUnreadable(
        QStringLiteral("Please ensure you have adequate permissions to access this file."),
        showErrors);
    return false;
  }
  if (raw) {
    text = content;
    return true;
  }
  const TextEncoding chosen =
      encoding != TextEncoding::None ? encoding : DetectTextEncodingTQR(content.bytes, bomEncoding);
  text = {content.bytes, chosen};
  if (convertToUTF8 && text.encoding != TextEncoding::UTF8)
    text = TextEncodings::Convert(text, TextEncoding::UTF8);
  if (normaliseLineEndings) text = NormaliseLineEndings(text);
  return true;
}

}  // namespace FolderItemExtension
