#include "platform/display/PendingModeRevert.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

#include "foundation/DebugLog.h"
#include "foundation/RuntimeException.h"

namespace {
constexpr double kRateTolerance = 0.001;

}  // namespace

QString PendingModeRevert::RecordPath() const {
  if (mFolder.isEmpty()) return {};
  return QDir(mFolder).filePath(QString::fromLatin1(kRecordFileName));
}

QJsonObject PendingModeRevert::DescribeMode(const DisplayModeHandle& mode) {
  QJsonObject description;
  description[QStringLiteral("width")] = mode.Width();
  description[QStringLiteral("height")] = mode.Height();
  description[QStringLiteral("pixelWidth")] = mode.PixelWidth();
  description[QStringLiteral("pixelHeight")] = mode.PixelHeight();
  description[QStringLiteral("refreshRate")] = mode.RefreshRate();
  description[QStringLiteral("modeID")] = mode.IODisplayModeID();
  QString encoding;
  try {
    encoding = mode.PixelEncoding();
  } catch (const std::exception&) {
    // Some modes cannot tell; the sizes and rate still name them.
  }
  description[QStringLiteral("encoding")] = encoding;
  return description;
}

DisplayModeRef PendingModeRevert::FindMode(const QList<DisplayModeRef>& modes, const QJsonObject& description) {
  DisplayModeRef first;
  for (const DisplayModeRef& mode : modes) {
    if (!mode) continue;
    try {
      const QJsonObject candidate = DescribeMode(*mode);
      bool same = true;
      for (const char* key : {"width", "height", "pixelWidth", "pixelHeight"})
        same = same && candidate[QLatin1String(key)].toInteger() == description[QLatin1String(key)].toInteger();
      same = same &&
             std::fabs(candidate[QStringLiteral("refreshRate")].toDouble() -
                       description[QStringLiteral("refreshRate")].toDouble()) <= kRateTolerance;
      same = same && candidate[QStringLiteral("encoding")].toString() == description[QStringLiteral("encoding")].toString();
      if (!same) continue;
      // Mode IDs may be renumbered between runs; they only break ties.
      if (candidate[QStringLiteral("modeID")].toInteger() == description[QStringLiteral("modeID")].toInteger())
        return mode;
      if (!first) first = mode;
    } catch (const std::exception&) {
      // An unreadable mode is not the one we look for.
    }
  }
  return first;
}

qsizetype PendingModeRevert::IndexOf(const QString& display) const {
  for (qsizetype i = 0; i < mEntries.size(); ++i)
    if (mEntries[i].display == display) return i;
  return -1;
}

void PendingModeRevert::BeforeCompletion(const QList<DisplayID>& displays, int option) {
  if (option != DisplayTransaction::kForAppOnly || displays.isEmpty()) return;
  const QList<Entry> before = mEntries;
  try {
    for (DisplayID display : displays) {
      const QString identity = mServices.StableIdentity(display);
      // The first change of a run is the one to go back from.
      if (IndexOf(identity) >= 0) continue;
      const DisplayModeRef current = mServices.CurrentMode(display);
      if (!current) continue;
      mEntries.append({identity, DescribeMode(*current)});
    }
    Save();
  } catch (const std::exception& e) {
    mEntries = before;
    throw PlatformException(QStringLiteral("unable to record the mode to restore: ") +
                            FailureMessage(e));
  }
}

void PendingModeRevert::AfterCompletion(const QList<DisplayID>& displays, int option, bool succeeded) {
  if (option != DisplayTransaction::kPermanently || !succeeded || mEntries.isEmpty()) return;
  bool changed = false;
  for (DisplayID display : displays) {
    try {
      const qsizetype index = IndexOf(mServices.StableIdentity(display));
      if (index < 0) continue;
      mEntries.removeAt(index);
      changed = true;
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Lumetra: unable to settle a pending display mode: ") + FailureMessage(e));
    }
  }
  if (!changed) return;
  try {
    Save();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to save the pending display modes: ") +
                             FailureMessage(e));
  }
}

std::optional<DisplayID> PendingModeRevert::OnlineDisplayWithIdentity(const QString& identity) {
  const std::optional<QList<DisplayID>> online = mServices.OnlineDisplays();
  if (!online) return std::nullopt;
  for (DisplayID display : *online) {
    try {
      if (mServices.Flag(display, DisplayFlag::Online) && mServices.StableIdentity(display) == identity) return display;
    } catch (const std::exception&) {
      // A display that cannot be read is not the one we look for.
    }
  }
  return std::nullopt;
}

bool PendingModeRevert::Revert(const Entry& entry) {
  const std::optional<DisplayID> display = OnlineDisplayWithIdentity(entry.display);
  if (!display) return false;
  const DisplayModeRef current = mServices.CurrentMode(*display);
  if (current && FindMode({current}, entry.mode)) return true;
  const std::optional<QList<DisplayModeRef>> modes = mServices.AllModes(*display, DictionaryRef());
  const DisplayModeRef mode = modes ? FindMode(*modes, entry.mode) : DisplayModeRef();
  if (!mode) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: the display mode to restore is no longer offered."));
    return true;
  }
  std::unique_ptr<DisplayTransaction> transaction = mServices.CreateTransaction();
  qint64 error = transaction->LastError();
  if (error == 0) {
    transaction->Configure(*display, mode);
    error = transaction->LastError();
    if (error == 0) {
      transaction->Complete(DisplayTransaction::kPermanently);
      error = transaction->LastError();
      if (error == 0) {
        CoreBasicUI::DebugLogTQR(
            QStringLiteral("Lumetra: restored a display mode that was applied for the running application only."));
        return true;
      }
    } else {
      transaction->Cancel();
    }
  }
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to restore a display mode, error ") + QString::number(error));
  return false;
}

void PendingModeRevert::RevertAll() {
  if (mEntries.isEmpty()) return;
  QList<Entry> kept;
  for (const Entry& entry : std::as_const(mEntries)) {
    bool settled = false;
    try {
      settled = Revert(entry);
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to restore a display mode: ") +
                               FailureMessage(e));
    }
    if (!settled) kept.append(entry);
  }
  mEntries = kept;
  try {
    Save();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to save the pending display modes: ") +
                             FailureMessage(e));
  }
}

void PendingModeRevert::Replay() {
  const QList<Entry> loaded = Load();
  for (const Entry& entry : loaded)
    if (IndexOf(entry.display) < 0) mEntries.append(entry);
  RevertAll();
}

QList<PendingModeRevert::Entry> PendingModeRevert::Load() {
  const QString path = RecordPath();
  if (path.isEmpty() || !QFile::exists(path)) return {};
  QFile file(path);
  QJsonParseError error{};
  QJsonDocument document;
  if (file.open(QIODevice::ReadOnly)) document = QJsonDocument::fromJson(file.readAll(), &error);
  QList<Entry> entries;
  const QJsonArray array = document.object().value(QStringLiteral("displays")).toArray();
  for (const QJsonValue& value : array) {
    const QJsonObject object = value.toObject();
    const QString display = object.value(QStringLiteral("display")).toString();
    const QJsonObject mode = object.value(QStringLiteral("mode")).toObject();
    if (!display.isEmpty() && !mode.isEmpty()) entries.append({display, mode});
  }
  if (!file.isOpen() || error.error != QJsonParseError::NoError || !document.isObject()) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: ignored an unreadable pending display-mode record: ") + path);
    // Unreadable now is unreadable next time too.
    QFile::remove(path);
  }
  return entries;
}

void PendingModeRevert::Save() {
  const QString path = RecordPath();
  if (path.isEmpty()) return;
  if (mEntries.isEmpty()) {
    if (QFile::exists(path) && !QFile::remove(path))
      throw IOException(QStringLiteral("cannot remove ") + path);
    return;
  }
  if (!QDir().mkpath(mFolder)) throw IOException(QStringLiteral("cannot create the folder ") + mFolder);
  QJsonArray array;
  for (const Entry& entry : std::as_const(mEntries))
    array.append(QJsonObject{{QStringLiteral("display"), entry.display}, {QStringLiteral("mode"), entry.mode}});
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw IOException(QStringLiteral("cannot write ") + path + ": " + file.errorString());
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QJsonDocument(QJsonObject{{QStringLiteral("displays"), array}}).toJson());
  if (!file.commit()) throw IOException(QStringLiteral("cannot write ") + path + ": " + file.errorString());
}
