#pragma once
// The parts of the freedesktop Desktop Entry format that the autostart entry
// and the lookup of installed programs need: value escapes, lists, Exec
// quoting and field codes, and reading one group of a file.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace DesktopEntry {
// The escapes of string values: \s \n \t \r \\.
QString EscapeValue(const QString& text);
QString UnescapeValue(const QString& value);

// The items of a list value ("GNOME;KDE;"), "\;" read as a semicolon and the
// other escapes undone; empty items are dropped.
QStringList SplitList(const QString& value);

// What the field codes %c, %i and %k of an Exec value stand for.
struct FieldCodes {
  QString name;      // %c: the entry's name
  QString icon;      // %i: "--icon" and the icon, when there is one
  QString location;  // %k: the entry file
};

// One Exec argument, always quoted, with the characters the quoting rule
// reserves escaped and "%" doubled so it is never read as a field code.
// The result still needs EscapeValue before it is written to a file.
QString QuoteExecArgument(const QString& argument);
// The arguments of an unescaped Exec value, quotes and "%%" undone and field
// codes dropped; nothing for an unterminated quote or a stray "%".
std::optional<QStringList> SplitExec(const QString& exec);
// The same with %c, %i and %k expanded from the entry; the file and URL codes
// expand to nothing, as nothing is opened with the program.
std::optional<QStringList> SplitExec(const QString& exec, const FieldCodes& codes);

// The keys of [groupName], values still escaped; nothing when the file is not
// UTF-8, has lines that are neither comments, groups nor keys, or lacks the
// group.
std::optional<QMap<QString, QString>> ReadGroup(const QByteArray& content,
                                                const QString& groupName);

// Whether a "Desktop Entry" group describes an application the desktop
// offers: of type Application and not hidden.
bool IsShownApplication(const QMap<QString, QString>& keys);
}  // namespace DesktopEntry
