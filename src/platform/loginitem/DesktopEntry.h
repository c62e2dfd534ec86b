#pragma once
// The parts of the freedesktop Desktop Entry format the autostart entry needs:
// value escapes, Exec quoting and reading one group of a file.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace DesktopEntry {
// The escapes of string values: \s \n \t \r \\.
QString EscapeValue(const QString& text);
QString UnescapeValue(const QString& value);

// One Exec argument, always quoted, with the characters the quoting rule
// reserves escaped and "%" doubled so it is never read as a field code.
// The result still needs EscapeValue before it is written to a file.
QString QuoteExecArgument(const QString& argument);
// The arguments of an unescaped Exec value, quotes and "%%" undone and field
// codes dropped; nothing for an unterminated quote or a stray "%".
std::optional<QStringList> SplitExec(const QString& exec);

// The keys of [groupName], values still escaped; nothing when the file is not
// UTF-8, has lines that are neither comments, groups nor keys, or lacks the
// group.
std::optional<QMap<QString, QString>> ReadGroup(const QByteArray& content,
                                                const QString& groupName);

// Whether a "Desktop Entry" group describes an application the desktop
// offers: of type Application and not hidden.
bool IsShownApplication(const QMap<QString, QString>& keys);
}  // namespace DesktopEntry
