// Text-encoding detection and reading: the mark and UTF-16 sniffing, the
// choice of encoding, and the file reader's conversion to UTF-8. Bytes valid
// in an encoding decode and encode back to themselves.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "io/FolderItem.h"
#include "io/FolderItemExtension.h"

using namespace FolderItemExtension;

namespace {
constexpr TextEncoding kEncodings[] = {
    TextEncoding::UTF8,        TextEncoding::UTF16,   TextEncoding::UTF16LE, TextEncoding::UTF16BE,
    TextEncoding::UTF32LE,     TextEncoding::UTF32BE, TextEncoding::ASCII,   TextEncoding::Latin1,
    TextEncoding::Windows1252, TextEncoding::MacRoman};

bool IsUtf8(const QByteArray& bytes) { return TextEncodings::IsValid(bytes, TextEncoding::UTF8); }
}  // namespace

LUMETRA_FUZZ_TARGET(text_encoding) {
  QByteArray bytes = FuzzBytes(data, size);

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  const TextEncoding mark = ReadEncodingBitsTQR(&buffer);
  const EncodedText rest = ReadRemainderTQR(&buffer, TextEncoding::None);
  const TextEncoding chosen = DetectTextEncodingTQR(rest.bytes, mark);
  const EncodedText text(rest.bytes, chosen);
  text.ToString();
  const EncodedText utf8 = TextEncodings::Convert(text, TextEncoding::UTF8);
  // Bytes behind a UTF-8 mark keep their label as they are, valid or not.
  FuzzCheck(chosen == TextEncoding::UTF8 || IsUtf8(utf8.bytes),
            "Conversion to UTF-8 from " + TextEncodings::Name(chosen) + " is not UTF-8");

  for (TextEncoding encoding : kEncodings) {
    const QString characters = TextEncodings::Decode(bytes, encoding);
    const QByteArray encoded = TextEncodings::Encode(characters, encoding);
    const QByteArray bom = TextEncodings::ByteOrderMark(encoding);
    if (TextEncodings::IsValid(bytes, encoding) && (bom.isEmpty() || !bytes.startsWith(bom)) &&
        encoding != TextEncoding::UTF16)
      FuzzCheck(encoded == bytes,
                "Valid " + TextEncodings::Name(encoding) + " bytes encode back differently");
  }

  // The file reader, detecting the encoding and converting to UTF-8.
  static QTemporaryDir dir;
  const QString path = dir.filePath("text");
  {
    QFile file(path);
    FuzzCheck(
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
        "The input file cannot be written");
  }
  EncodedText read;
  FuzzCheck(
      ReadContentsSmartTQR(FolderItem(path), read, TextEncoding::None, false, true, true, false),
      "A regular file is not read");
  FuzzCheck(
      read.encoding == TextEncoding::UTF8 && (mark == TextEncoding::UTF8 || IsUtf8(read.bytes)),
      "The file is not read as UTF-8");
  FuzzCheck(!read.bytes.contains('\r'), "Line ends are left unnormalised");
  EncodedText raw;
  FuzzCheck(
      ReadContentsSmartTQR(FolderItem(path), raw, TextEncoding::None, false, false, false, true) &&
          raw.bytes == bytes,
      "The raw read differs from the file");
}
