#pragma once
// Texts compare without regard to letter case unless a caller says otherwise;
// every comparison of program texts goes through here, never bare ==.

#include <QString>
#include <QStringList>

inline bool TextEquals(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

inline int TextCompare(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive);
}

inline qsizetype TextIndexOf(const QStringList& list, const QString& text) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (TextEquals(list[i], text)) return i;
  return -1;
}
