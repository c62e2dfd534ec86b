#pragma once
// Inputs of known faults whose fixes have not landed yet, passed over so the
// targets keep searching for new ones. Their examples wait in
// fuzz/pending/<target>/; once a fault is fixed, delete its check here and
// move its examples to fuzz/crashes/<target>/.

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>

// A property-list date of twelve year digits overflows the reader's seconds.
inline bool KnownFaultPlistDateYear(const QByteArray& bytes) {
  static const QRegularExpression twelveDigitYear(QStringLiteral("\\d{12}-"));
  return QString::fromLatin1(bytes).contains(twelveDigitYear);
}

// The time-stamp writer drops an offset's seconds and writes years the reader
// refuses.
inline bool KnownFaultTimeStampRoundTrip(const QDateTime& date) {
  return date.offsetFromUtc() % 60 != 0 || date.date().year() < 1 || date.date().year() > 9999;
}
