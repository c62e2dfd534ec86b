/*
 * Converts between text and the escaped, quoted and listed forms of desktop entry values, and
 * reads one group of an entry file. Two layers sit on an Exec value: quoting of each argument,
 * then the string escapes around it. Writing therefore runs QuoteExecArgument before EscapeValue,
 * and reading runs UnescapeValue before SplitExec. ReadGroup returns its values still escaped, so
 * a caller undoes the escapes itself, once. The functions share no state.
 */
#include "platform/loginitem/DesktopEntry.h"

#include <QStringDecoder>

namespace DesktopEntry {

QString EscapeValue(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += QLatin1String("\\\\");
        break;
      case '\n':
        out += QLatin1String("\\n");
        break;
      case '\t':
        out += QLatin1String("\\t");
        break;
      case '\r':
        out += QLatin1String("\\r");
        break;
      default:
        out += c;
    }
  }
  // A leading blank would be trimmed by readers.
  if (out.startsWith(' ')) out.replace(0, 1, QLatin1String("\\s"));
  return out;
}

// An unknown escape keeps both characters, and a lone backslash at the end stays, so nothing is
// lost: "\$" passes through unchanged for SplitExec to undo.
QString UnescapeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    const QChar next = value[++i];
    switch (next.unicode()) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += c;
        out += next;
    }
  }
  return out;
}

// The inverse of the quoted branch in SplitExec: a$b becomes "a\$b", and 50% becomes "50%%".
QString QuoteExecArgument(const QString& argument) {
  QString out = QStringLiteral("\"");
  for (QChar c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

// Splits the raw value first and unescapes each item afterwards. Unescaping first would make an
// escaped semicolon look like a separator.
QStringList SplitList(const QString& value) {
  QStringList items;
  QString current;
  const auto finish = [&] {
    if (!current.isEmpty()) items << UnescapeValue(current);
    current.clear();
  };
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const QChar next = value[++i];
      if (next == ';') {
        current += next;
      } else {
        // The pair is kept whole for UnescapeValue. In "a\\;b" the two backslashes are consumed
        // together, so the semicolon still separates and the items are "a\" and "b".
        current += c;
        current += next;
      }
    } else if (c == ';') {
      finish();
    } else {
      current += c;
    }
  }
  finish();
  return items;
}

std::optional<QStringList> SplitExec(const QString& exec) { return SplitExec(exec, {}); }

std::optional<QStringList> SplitExec(const QString& exec, const FieldCodes& codes) {
  QStringList args;
  QString current;
  // Tells an empty quoted argument from no argument at all: "" yields one empty string, while a
  // run of blanks yields nothing.
  bool inArgument = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      // A backslash takes the next character literally only inside quotes; outside them it is an
      // ordinary character.
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inArgument) args << current;
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      quoted = true;
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inArgument) args << current;

  // Field codes are expanded after the quotes are undone.
  QStringList expanded;
  for (const QString& arg : std::as_const(args)) {
    // The icon code stands alone and gives two arguments, or none.
    if (arg == QLatin1String("%i")) {
      if (!codes.icon.isEmpty()) expanded << QStringLiteral("--icon") << codes.icon;
      continue;
    }
    QString out;
    bool hadFieldCode = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%') {
        out += arg[i];
        continue;
      }
      if (i + 1 == arg.size()) return std::nullopt;
      const QChar code = arg[++i];
      if (code == '%') {
        out += '%';
        continue;
      }
      // Set for every code but "%%", known or not. "%U" alone thus ends up empty and is dropped,
      // while "--name=%c" without a name stays as "--name=".
      hadFieldCode = true;
      if (code == 'c') out += codes.name;
      if (code == 'k') out += codes.location;
    }
    // An argument of field codes that stand for nothing is dropped.
    if (!(hadFieldCode && out.isEmpty())) expanded << out;
  }
  return expanded;
}

std::optional<QMap<QString, QString>> ReadGroup(const QByteArray& content,
                                                const QString& groupName) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(content);
  if (decoder.hasError()) return std::nullopt;
  QMap<QString, QString> keys;
  bool inGroup = false;
  bool found = false;
  for (QString line : text.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    if (trimmed.startsWith('[')) {
      if (!trimmed.endsWith(']')) return std::nullopt;
      const QString name = trimmed.mid(1, trimmed.size() - 2);
      inGroup = name == groupName;
      found = found || inGroup;
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // Tested before the group is looked at, so a malformed line in another group also rejects the
    // whole file.
    if (eq <= 0) return std::nullopt;
    if (!inGroup) continue;
    const QString key = line.left(eq).trimmed();
    // The first of duplicate keys wins. Only the first "=" splits the line, so a value may contain
    // more.
    if (!keys.contains(key)) keys.insert(key, line.mid(eq + 1).trimmed());
  }
  if (!found) return std::nullopt;
  return keys;
}

// A missing Hidden key reads as an empty string and counts as not hidden.
bool IsShownApplication(const QMap<QString, QString>& keys) {
  return keys.value(QStringLiteral("Type")) == QLatin1String("Application") &&
         keys.value(QStringLiteral("Hidden")) != QLatin1String("true");
}

}  // namespace DesktopEntry
