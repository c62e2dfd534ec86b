/*
 * gtest finds these overloads by argument-dependent lookup, so they belong in the namespace of the
 * Qt types, the global one here.
 */
#pragma once
// Lets gtest print Qt values readably in failure messages.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  *out << "bytes(" << bytes.toHex(' ').toStdString() << ')';
}

inline void PrintTo(const QStringList& lines, std::ostream* out) {
  *out << '[' << lines.join(" | ").toStdString() << ']';
}

inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}

// Size comes first, then the corner: 640 by 480 at (10, 20) prints as 640x480+10+20.
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}
