#pragma once
// A server's reply as a person reads it: the words of a page without its
// markup, and the standard phrase of an HTTP status. The reply is outside
// text of any shape; the work is one pass over it.

#include <QString>

namespace ServerReplyText {
// Shown replies are cut near here: a box is no place for a whole page.
inline constexpr qsizetype kShownLimit = 400;

// Whether the reply is a page of markup (it begins with "<") rather than text.
bool IsMarkup(const QString& reply);
// The reply's words: for a page, its tags, comments and the content of its
// head, scripts and styles (to the page's end where a script or style is
// never closed) removed and its character references decoded;
// control characters dropped and each run of white space made one space.
// Longer than limit, it is cut at a word and ends with "…".
QString Words(const QString& reply, qsizetype limit = kShownLimit);
// The standard phrase of an HTTP status code ("Not Implemented" for 501);
// empty for a code that has none.
QString StatusPhrase(int status);
}  // namespace ServerReplyText
