// The preferences store loading an arbitrary file: a readable dictionary keeps
// every value through a change and a save; anything else is moved aside and
// the domain starts empty. Either way the next load sees the saved change.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "KnownFaults.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/preferences/PlistXml.h"

namespace {
const QString kDomain = QStringLiteral("fuzz");
const QString kWrittenKey = QStringLiteral("fuzz written key");
}  // namespace

LUMETRA_FUZZ_TARGET(preferences) {
  static QTemporaryDir dir;
  const QString folder = dir.filePath("preferences");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QByteArray bytes = FuzzBytes(data, size);
  if (KnownFaultPlistDateYear(bytes)) return;
  {
    QFile file(folder + "/" + kDomain + ".plist");
    FuzzCheck(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
              "The input file cannot be written");
  }

  FilePreferences preferences(folder);
  preferences.CopyValue(kWrittenKey, kDomain);
  const PlistRef written = PlistValue::NewInteger(1);
  preferences.SetValue(kWrittenKey, written, kDomain);
  FuzzCheck(preferences.Synchronize(kDomain, PreferencesService::User::Current,
                                    PreferencesService::Host::Any),
            "The change is not saved");

  FilePreferences again(folder);
  const PlistRef back = again.CopyValue(kWrittenKey, kDomain);
  FuzzCheck(back && back->Equals(*written), "The saved change is not read back");
  const PlistRef original = PlistXml::Read(bytes);
  if (!original || !original->Is(PlistValue::Kind::Dictionary)) return;
  for (qsizetype i = 0; i < original->Count(); ++i) {
    const QString key = original->KeyAt(i);
    if (key == kWrittenKey) continue;
    const PlistRef value = again.CopyValue(key, kDomain);
    FuzzCheck(value && value->Equals(*original->ValueAt(i)), "\"" + key + "\" is not kept");
  }
}
