// The pending display-mode record an earlier run left, as the next start reads
// it: reading never raises, and afterwards the record is gone or holds only
// whole entries, one per display.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/display/PendingModeRevert.h"
#include "platform/display/SimulatedDisplayServices.h"

namespace {
// One display with two modes, the second current; a record naming
// "eDP-1/0610a0aa" reaches the revert.
constexpr const char* kMachine = R"({"displays": [{"id": 1, "main": true, "builtin": true,
  "vendor": 1552, "model": 41130, "origin": [0, 0], "stableIdentity": "eDP-1/0610a0aa",
  "currentMode": 1, "modes": [
  {"width": 1024, "height": 640, "pixelWidth": 2048, "pixelHeight": 1280, "refreshRate": 60,
   "ioFlags": "0x200003", "modeId": 12},
  {"width": 1280, "height": 800, "pixelWidth": 2560, "pixelHeight": 1600, "refreshRate": 60,
   "ioFlags": "0x200003", "modeId": 11}]}]})";
}  // namespace

LUMETRA_FUZZ_TARGET(pending_revert) {
  static QTemporaryDir folder;
  const QString record = QDir(folder.path()).filePath(PendingModeRevert::kRecordFileName);
  {
    QFile file(record);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "The record was not written");
    file.write(FuzzBytes(data, size));
  }
  const auto services = SimulatedDisplayServices::FromFixture(QByteArray(kMachine), "fuzz");
  services->SetPendingRevertFolder(folder.path());
  services->ReplayPendingRevert();

  QFile file(record);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  FuzzCheck(document.isObject(), "An unreadable record was kept");
  QSet<QString> seen;
  for (const QJsonValue& value : document.object().value(QStringLiteral("displays")).toArray()) {
    const QJsonObject entry = value.toObject();
    const QString display = entry.value(QStringLiteral("display")).toString();
    FuzzCheck(!display.isEmpty() && !entry.value(QStringLiteral("mode")).toObject().isEmpty(),
              "A record kept an entry without a display or a mode");
    FuzzCheck(!seen.contains(display), "A record kept a display twice: " + display);
    seen.insert(display);
  }
}
