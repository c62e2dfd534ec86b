// The os-release reader and the version parser; a parsed version written with
// dots reads back the same. The full version read from an os-release and a
// debian_version (the input's part after a byte 0x1E, else the whole input)
// is a short word.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/sysinfo/SystemInfo.h"

namespace {
void CheckVersion(const QString& text) {
  const OSVersion version = SystemInfoText::ParseVersion(text);
  const QString written =
      QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
  const OSVersion back = SystemInfoText::ParseVersion(written);
  FuzzCheck(
      back.major == version.major && back.minor == version.minor && back.patch == version.patch,
      "\"" + text + "\" gives " + written + ", which reads back differently");
}
}  // namespace

LUMETRA_FUZZ_TARGET(os_release) {
  const QByteArray bytes = FuzzBytes(data, size);
  const QMap<QString, QString> values = SystemInfoText::ParseOsRelease(bytes);
  for (const QString& value : values) CheckVersion(value);
  CheckVersion(FuzzText(data, size));

  const qsizetype split = bytes.lastIndexOf('\x1e');
  const QByteArray osRelease = split < 0 ? bytes : bytes.left(split);
  const QByteArray debianVersion = split < 0 ? bytes : bytes.mid(split + 1);
  const QString full =
      SystemInfoText::FullVersion(SystemInfoText::ParseOsRelease(osRelease), debianVersion);
  FuzzCheck(full.size() <= 32 && !full.contains(u' ') && !full.contains(u'\n'),
            "The full version is not a short word: " + full.left(80));
  CheckVersion(full);
}
