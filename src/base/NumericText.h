#pragma once
// How the program reads numbers out of texts: the strict test of a whole
// decimal number and the lenient "leading number" reading, which takes what
// number a text begins with and 0 when it begins with none.

#include <QStringView>
#include <QtGlobal>

namespace NumericText {

// True for an optionally signed decimal number with an optional fraction
// ("12", "-3.5", "+.5", "7."); no spaces, no exponent.
bool IsDecimalNumber(QStringView text);

// The number the text begins with after leading spaces ("12abc" gives 12,
// "-1.9e2x" gives -190); 0 when it begins with none.
double LeadingNumber(QStringView text);

// The leading number cut toward zero to a 64-bit integer. Plain integer texts
// are read exactly (beyond 2^53 too); values outside the range saturate.
qint64 LeadingInteger(QStringView text);

}  // namespace NumericText
