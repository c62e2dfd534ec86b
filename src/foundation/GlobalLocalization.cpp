/*
 * Copies the text to the result in one scan, exchanging each numbered marker for its value.
 */
#include "foundation/GlobalLocalization.h"

namespace GlobalLocalization {

QString LocalizeTQR(const QString& text, const QStringList& values) {
  // Without values the text comes back as it is, markers included.
  if (values.isEmpty()) return text;
  auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  QString result;
  result.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text[i] != u'^' || i + 1 >= n || !isDigit(text[i + 1])) {
      result += text[i++];
      continue;
    }
    qsizetype end = i + 1;
    while (end < n && isDigit(text[end])) ++end;
    // A digit run too long for qlonglong leaves ok false, so its marker is copied unchanged.
    bool ok = false;
    const qlonglong index = QStringView(text).sliced(i + 1, end - i - 1).toLongLong(&ok);
    if (ok && index < values.size())
      result += values[index];
    else
      result += QStringView(text).sliced(i, end - i);
    i = end;
  }
  return result;
}

}  // namespace GlobalLocalization
