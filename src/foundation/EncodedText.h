#pragma once
// A text as bytes with an encoding label, or none: what files, HTTP replies and
// tool output deliver before they are repaired to UTF-8. QString carries no
// label, so texts that come from outside travel in this form.

#include <QByteArray>
#include <QString>

enum class TextEncoding {
  None,  // no label
  UTF8,
  UTF16,  // byte order from the mark, big-endian without one
  UTF16LE,
  UTF16BE,
  UTF32LE,
  UTF32BE,
  ASCII,
  Latin1,
  Windows1252,  // the system default: it accepts every byte
  MacRoman,
};

struct EncodedText {
  QByteArray bytes;
  TextEncoding encoding = TextEncoding::None;

  EncodedText() = default;
  EncodedText(QByteArray b, TextEncoding e) : bytes(std::move(b)), encoding(e) {}
  static EncodedText FromString(const QString& text) { return {text.toUtf8(), TextEncoding::UTF8}; }

  bool IsEmpty() const { return bytes.isEmpty(); }
  // The characters under the label; unlabelled bytes are read as UTF-8.
  QString ToString() const;
  bool operator==(const EncodedText& other) const = default;
};

namespace TextEncodings {
// The encoding the system falls back on; it accepts every byte sequence.
inline constexpr TextEncoding kSystemDefault = TextEncoding::Windows1252;

// True when the bytes are well formed under the encoding (None: never).
bool IsValid(const QByteArray& bytes, TextEncoding encoding);
// Decodes the bytes; a mark at the start of a Unicode encoding is not part of
// the characters.
QString Decode(const QByteArray& bytes, TextEncoding encoding);
// Encodes the characters, without a byte-order mark; characters the encoding
// lacks become "?".
QByteArray Encode(const QString& text, TextEncoding encoding);
// Rewrites the text's bytes into the target encoding.
EncodedText Convert(const EncodedText& text, TextEncoding target);
// The byte-order mark of a Unicode encoding, empty for the others.
QByteArray ByteOrderMark(TextEncoding encoding);
QString Name(TextEncoding encoding);
}  // namespace TextEncodings
