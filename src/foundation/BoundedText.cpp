#include "foundation/BoundedText.h"

namespace DebugLog {
namespace {
// The UTF-8 bytes of one UTF-16 unit; a surrogate pair counts its four bytes
// on its first unit.
int Utf8Bytes(char16_t unit) {
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (QChar::isHighSurrogate(unit)) return 4;
  if (QChar::isLowSurrogate(unit)) return 0;
  return 3;
}
}  // namespace

QString BoundedText(const QString& text) {
  qsizetype bytes = 0;
  qsizetype cut = -1;
  qsizetype logged = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int size = Utf8Bytes(text.at(i).unicode());
    if (cut < 0 && size > 0 && bytes + size > kOutsideTextLimit) {
      cut = i;
      logged = bytes;
    }
    bytes += size;
  }
  if (cut < 0) return text;
  return text.left(cut) + QStringLiteral(" [%1 of %2 bytes logged]").arg(logged).arg(bytes);
}
}  // namespace DebugLog
