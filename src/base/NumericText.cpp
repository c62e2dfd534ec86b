/*
 * Reads numbers out of texts in a strict and a lenient way. The strict test walks the text itself
 * and accepts it only as a whole; the lenient readers let Scan mark the extent of the leading
 * number and convert just that slice. Scan also tells whether the slice is a plain integer, which
 * decides between exact 64-bit conversion and the way through a double.
 */
#include "base/NumericText.h"

#include <QString>
#include <cmath>
#include <limits>

namespace NumericText {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The extent of the leading number: where it starts (after spaces), where it
// ends, and whether it has a fraction or an exponent.
struct Leading {
  qsizetype start = 0;
  qsizetype end = 0;
  bool integral = true;
};

Leading Scan(QStringView text) {
  Leading r;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  r.start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    qsizetype j = i + 1, fraction = 0;
    while (j < n && IsDigit(text[j])) ++j, ++fraction;
    // A point counts only with a digit on either side: "7." and ".5" are numbers, "-." is none.
    if (digits + fraction > 0) {
      i = j;
      digits += fraction;
      r.integral = false;
    }
  }
  if (digits == 0) {
    // An empty extent, even when a sign was passed, is what both readers test for before they
    // return 0.
    r.end = r.start;  // no number at all
    return r;
  }
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    qsizetype exponent = 0;
    while (j < n && IsDigit(text[j])) ++j, ++exponent;
    // Without exponent digits the "e" is ordinary text: "12e" ends after 12 and stays integral.
    if (exponent > 0) {
      i = j;
      r.integral = false;
    }
  }
  r.end = i;
  return r;
}

}  // namespace

bool IsDecimalNumber(QStringView text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == u'.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  // Anything left over fails the test, so "1e5" and "12 " are refused, as is a lone ".".
  return digits > 0 && i == n;
}

double LeadingNumber(QStringView text) {
  const Leading r = Scan(text);
  if (r.end == r.start) return 0;
  return text.sliced(r.start, r.end - r.start).toString().toDouble();
}

qint64 LeadingInteger(QStringView text) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  const Leading r = Scan(text);
  if (r.end == r.start) return 0;
  const QStringView number = text.sliced(r.start, r.end - r.start);
  if (r.integral) {
    bool ok = false;
    const qint64 exact = number.toLongLong(&ok);
    if (ok) return exact;
    // The slice is only a sign and digits, so the conversion can fail only by overflow, and the
    // sign picks the limit.
    return number.startsWith(u'-') ? kMin : kMax;
  }
  // "-1.9" becomes -1. Digits beyond a double's precision are lost here: "9007199254740993.0"
  // gives 9007199254740992.
  const double value = std::trunc(number.toString().toDouble());
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (value >= 9223372036854775808.0) return kMax;
  // Strictly below, because -2^63 itself fits the type.
  if (value < -9223372036854775808.0) return kMin;
  return static_cast<qint64>(value);
}

}  // namespace NumericText
