#pragma once
// A server's reply as a person reads it: the words of a page without its
// markup, and the phrase of its status line. The reply is outside text of
// any shape; the work on it is bounded.

#include <QString>

namespace ServerReplyText {
// Shown replies are cut near here: a box is no place for a whole page.
inline constexpr qsizetype kShownLimit = 400;
// A status line's phrase is cut near here.
inline constexpr qsizetype kPhraseLimit = 80;
// The most of a page that is read, from its body on where it has one: Qt's
// reader takes time that grows with the square of the nesting, and a page
// shows its message near its start.
inline constexpr qsizetype kPageRead = 8 * 1024;

// Whether the reply is a page of markup (it begins with "<") rather than text.
bool IsMarkup(const QString& reply);
// The reply's words: for a page, the text Qt's reader finds in it (no tags,
// comments, head, scripts or styles; character references decoded), within
// kPageRead characters; control characters dropped and each run of white
// space made one space. Longer than limit, it is cut at a word and ends
// with "…".
QString Words(const QString& reply, qsizetype limit = kShownLimit);
// The phrase of a reply's status line ("Not Found") as shown: control
// characters dropped, white space made one space, cut as the words are.
QString StatusPhrase(const QString& phrase);
}  // namespace ServerReplyText
