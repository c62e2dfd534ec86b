// Desktop entries: reading any file and the Exec and list values in it, field
// codes expanded or not, and the Exec quoting: arguments quoted, escaped,
// written, read back and split are the same arguments.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/loginitem/DesktopEntry.h"

LUMETRA_FUZZ_TARGET(desktop_entry) {
  const QByteArray bytes = FuzzBytes(data, size);
  if (const auto keys = DesktopEntry::ReadGroup(bytes, "Desktop Entry")) {
    DesktopEntry::IsShownApplication(*keys);
    for (const QString& value : *keys) {
      DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(value));
      DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(value), {"name", "icon", "/entry"});
      DesktopEntry::SplitList(value);
    }
  }

  // The input as arguments separated by NUL, which no argument can hold.
  const QStringList arguments = FuzzText(data, size).split(QChar(0));
  QStringList quoted;
  for (const QString& argument : arguments) {
    FuzzCheck(DesktopEntry::UnescapeValue(DesktopEntry::EscapeValue(argument)) == argument,
              "\"" + argument + "\" does not unescape to itself");
    quoted << DesktopEntry::QuoteExecArgument(argument);
  }
  const QByteArray file = "[Desktop Entry]\nType=Application\nExec=" +
                          DesktopEntry::EscapeValue(quoted.join(' ')).toUtf8() + "\n";
  const auto keys = DesktopEntry::ReadGroup(file, "Desktop Entry");
  FuzzCheck(keys.has_value(), "The written entry cannot be read:\n" + QString::fromUtf8(file));
  const auto back = DesktopEntry::SplitExec(DesktopEntry::UnescapeValue(keys->value("Exec")));
  FuzzCheck(back.has_value() && *back == arguments,
            "The arguments read back differently from:\n" + QString::fromUtf8(file));
}
