#pragma once
// Outside text (a server's reply) in the debug log: bounded, so a reply of
// any size costs one line of known size.

#include <QString>

namespace DebugLog {
// Outside text is logged up to this many bytes of UTF-8.
inline constexpr qsizetype kOutsideTextLimit = 64 * 1024;
// The text as one log line: whole when it fits the limit, otherwise its
// first bytes up to the limit (never half a character) and its whole size.
QString BoundedText(const QString& text);
}  // namespace DebugLog
