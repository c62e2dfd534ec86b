// The os-release reader and the version parser; a parsed version written with
// dots reads back the same.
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
  const QMap<QString, QString> values = SystemInfoText::ParseOsRelease(FuzzBytes(data, size));
  for (const QString& value : values) CheckVersion(value);
  CheckVersion(FuzzText(data, size));
}
