#pragma once
// Texts measured in characters as the user counts them: a surrogate pair is
// one character, and a cut never splits one.

#include <QString>

namespace TextCharacters {

inline bool StartsPair(const QString& text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

inline qsizetype Count(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i, ++count)
    if (StartsPair(text, i)) ++i;
  return count;
}

// The first `count` characters; none for a count below 1.
inline QString Left(const QString& text, qsizetype count) {
  qsizetype i = 0;
  for (qsizetype taken = 0; i < text.size() && taken < count; ++taken, ++i)
    if (StartsPair(text, i)) ++i;
  return text.left(i);
}

}  // namespace TextCharacters
