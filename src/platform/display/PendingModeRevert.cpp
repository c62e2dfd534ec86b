/*
 * Keeps a list of displays changed for the running application only, each with the mode it had
 * before, and mirrors it in a JSON record and in a watcher process reached over a socket.
 * BeforeCompletion adds entries; AfterCompletion and RevertEntries take settled ones out. Each of
 * them saves the record first and tells the watcher second, so that the disk copy does not depend
 * on the watcher. Word comes back through ReadWatcher, which drops what the watcher has already
 * reverted. Displays are matched by stable identity, and the list holds one entry per identity.
 */
#include "platform/display/PendingModeRevert.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopedValueRollback>
#include <QSet>
#include <QSocketNotifier>
#include <cerrno>
#include <cmath>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "platform/OwnFiles.h"
#include "platform/display/ModeRevertWatcher.h"

namespace {
// The largest difference at which two refresh rates count as the same: 59.940 and 59.9405 match,
// 59.94 and 60 do not.
constexpr double kRateTolerance = 0.001;
// Counted from the last new change or new deadline, both of which set the count back to zero.
constexpr int kMostWatcherRestarts = 3;
}  // namespace

PendingModeRevert::PendingModeRevert(DisplayServices& services) : mServices(services) {}

// The socket closes without a stand-down line, so a watcher that still holds entries takes this
// for the program's end.
PendingModeRevert::~PendingModeRevert() { CloseWatcher(); }

// Returns to the state without a watcher and may be called when there is none. It leaves mEntries
// and mDeadline alone, so that a replacement can be told the same things.
void PendingModeRevert::CloseWatcher() {
  // Qt's dispatch still holds a notifier whose signal runs.
  if (mHearingWatcher && mWatcherNotifier) {
    // Deletion waits for the event loop, but the descriptor is closed below; a notifier left
    // enabled until then would watch a number that may already belong to something else.
    mWatcherNotifier->setEnabled(false);
    mWatcherNotifier.release()->deleteLater();
  }
  // The notifier goes before the descriptor it watches is closed. After the release above this
  // does nothing.
  mWatcherNotifier.reset();
  if (mWatcher >= 0) ::close(mWatcher);
  mWatcher = -1;
  mToldWatcher.clear();
  mFromWatcher.clear();
}

QString PendingModeRevert::RecordPath() const {
  // Load and Save take an empty path to mean that no record is kept; the entries then live in
  // memory and with the watcher.
  if (mFolder.isEmpty()) return {};
  return QDir(mFolder).filePath(QString::fromLatin1(kRecordFileName));
}

// A mode that cannot tell its encoding is described with an empty one. FindMode describes its
// candidates the same way, so such a mode still matches itself.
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

// Sizes, rate and encoding must agree; the ID merely chooses among equals. With two equal modes of
// IDs 70 and 75, a description with ID 75 gives the second, and one with ID 90 gives the first.
DisplayModeRef PendingModeRevert::FindMode(const QList<DisplayModeRef>& modes,
                                           const QJsonObject& description) {
  DisplayModeRef first;
  for (const DisplayModeRef& mode : modes) {
    if (!mode) continue;
    try {
      const QJsonObject candidate = DescribeMode(*mode);
      bool same = true;
      // A key missing from a damaged description reads as 0, so it matches no mode with a real
      // size.
      for (const char* key : {"width", "height", "pixelWidth", "pixelHeight"})
        same = same && candidate[QLatin1String(key)].toInteger() ==
                           description[QLatin1String(key)].toInteger();
      same = same &&
             std::fabs(candidate[QStringLiteral("refreshRate")].toDouble() -
                       description[QStringLiteral("refreshRate")].toDouble()) <= kRateTolerance;
      same = same && candidate[QStringLiteral("encoding")].toString() ==
                         description[QStringLiteral("encoding")].toString();
      if (!same) continue;
      // Mode IDs may be renumbered between runs; they only break ties.
      if (candidate[QStringLiteral("modeID")].toInteger() ==
          description[QStringLiteral("modeID")].toInteger())
        return mode;
      if (!first) first = mode;
    } catch (const std::exception&) {
      // An unreadable mode is not the one we look for.
    }
  }
  return first;
}

QJsonObject PendingModeRevert::ToObject(const QList<Entry>& entries) {
  QJsonArray array;
  for (const Entry& entry : entries)
    array.append(QJsonObject{{QStringLiteral("display"), entry.display},
                             {QStringLiteral("mode"), entry.mode}});
  return QJsonObject{{QStringLiteral("displays"), array}};
}

// The first entry of a display wins: A, B, A gives A, B and clears exact. The flag is cleared but
// not set here, so the caller has to start it as true.
QList<PendingModeRevert::Entry> PendingModeRevert::FromObject(const QJsonObject& object,
                                                              bool* exact) {
  QList<Entry> entries;
  QSet<QString> seen;
  const QJsonArray array = object.value(QStringLiteral("displays")).toArray();
  for (const QJsonValue& value : array) {
    const QJsonObject item = value.toObject();
    const QString display = item.value(QStringLiteral("display")).toString();
    const QJsonObject mode = item.value(QStringLiteral("mode")).toObject();
    // A value of the wrong JSON type converts to an empty string or object, so this test catches
    // it as well.
    if (display.isEmpty() || mode.isEmpty() || seen.contains(display)) {
      if (exact) *exact = false;
      continue;
    }
    seen.insert(display);
    entries.append({display, mode});
  }
  return entries;
}

qsizetype PendingModeRevert::IndexOf(const QString& display) const {
  for (qsizetype i = 0; i < mEntries.size(); ++i)
    if (mEntries[i].display == display) return i;
  return -1;
}

// An exception from here means the change has no record. A watcher that fails to start is merely
// logged, because the record still covers the change.
void PendingModeRevert::BeforeCompletion(const QList<DisplayID>& displays, int option) {
  if (option != DisplayTransaction::kForAppOnly || displays.isEmpty()) return;
  // Put back if anything below throws, so that no entry stays behind for a change that was not
  // recorded.
  const QList<Entry> before = mEntries;
  try {
    for (DisplayID display : displays) {
      const QString identity = mServices.StableIdentity(display);
      // Marked even when an entry exists already: one left by an earlier run is handed to the
      // watcher once this run changes the same display.
      mChangedThisRun.insert(identity);
      // The watcher's earlier revert concerned an older change; RevertedByWatcher must answer for
      // the new one.
      mRevertedByWatcher.remove(identity);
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
  // Held before the change reaches the display, until the program's end
  // while its confirmation has not yet started counting.
  mDeadline.reset();
  mWatcherRestarts = 0;
  TellWatcher(true);
}

void PendingModeRevert::AfterCompletion(const QList<DisplayID>& displays, int option,
                                        bool succeeded) {
  if (option != DisplayTransaction::kPermanently || !succeeded || mEntries.isEmpty()) return;
  bool changed = false;
  for (DisplayID display : displays) {
    // Caught per display, so that one whose identity cannot be read does not keep the others from
    // being settled.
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
  // The permanent change has already been made, so a failed save is logged and the watcher is
  // still told.
  try {
    Save();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to save the pending display modes: ") +
                             FailureMessage(e));
  }
  TellWatcher(false);
}

// When the list of displays cannot be read the result is empty, and RevertEntries then treats its
// entries as not connected and keeps them. Of two displays with one identity the first is taken.
QHash<QString, DisplayID> PendingModeRevert::OnlineDisplaysByIdentity() {
  QHash<QString, DisplayID> displays;
  const std::optional<QList<DisplayID>> online = mServices.OnlineDisplays();
  if (!online) return displays;
  for (DisplayID display : *online) {
    try {
      if (!mServices.Flag(display, DisplayFlag::Online)) continue;
      const QString identity = mServices.StableIdentity(display);
      if (!displays.contains(identity)) displays.insert(identity, display);
    } catch (const std::exception&) {
      // A display that cannot be read is not one we look for.
    }
  }
  return displays;
}

// False keeps the entry for another try. The steps run on a transaction whose LastError is read
// after each one, and the first error ends the attempt. Exceptions pass to RevertEntries, which
// also keeps the entry.
bool PendingModeRevert::Revert(const Entry& entry, std::optional<DisplayID> display) {
  if (!display) return false;
  const DisplayModeRef current = mServices.CurrentMode(*display);
  // A one-element list puts the current mode through FindMode's own comparison, so a renumbered
  // mode ID does not cause a needless mode change.
  if (current && FindMode({current}, entry.mode)) return true;
  const std::optional<QList<DisplayModeRef>> modes = mServices.AllModes(*display, DictionaryRef());
  const DisplayModeRef mode = modes ? FindMode(*modes, entry.mode) : DisplayModeRef();
  if (!mode) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: the display mode to restore is no longer offered."));
    // Counted as settled; false would leave the entry in the record to be tried again at each
    // start.
    return true;
  }
  std::unique_ptr<DisplayTransaction> transaction = mServices.CreateTransaction();
  qint64 error = transaction->LastError();
  if (error == 0) {
    transaction->Configure(*display, mode);
    error = transaction->LastError();
    if (error == 0) {
      // BeforeCompletion ignores this option, so a revert does not record itself as a new change
      // to undo.
      transaction->Complete(DisplayTransaction::kPermanently);
      error = transaction->LastError();
      if (error == 0) {
        CoreBasicUI::DebugLogTQR(QStringLiteral(
            "Lumetra: restored a display mode that was applied for the running application only."));
        return true;
      }
    } else {
      transaction->Cancel();
    }
  }
  CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to restore a display mode, error ") +
                           QString::number(error));
  return false;
}

void PendingModeRevert::RevertAll() { RevertEntries(false); }

// The caller passes true when the list already differs from the record, which forces a save even
// if no entry gets settled. With A, B and C held and B unplugged, A and C are reverted and the
// record is rewritten with B alone.
void PendingModeRevert::RevertEntries(bool changed) {
  if (mEntries.isEmpty() && !changed) return;
  const QHash<QString, DisplayID> online = OnlineDisplaysByIdentity();
  QList<Entry> kept;
  for (const Entry& entry : std::as_const(mEntries)) {
    bool settled = false;
    try {
      const auto display = online.constFind(entry.display);
      settled = Revert(
          entry, display == online.cend() ? std::nullopt : std::optional<DisplayID>(*display));
    } catch (const std::exception& e) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to restore a display mode: ") +
                               FailureMessage(e));
    }
    if (!settled) kept.append(entry);
  }
  // The kept entries are a subset in the same order, so comparing sizes is enough.
  changed = changed || kept.size() != mEntries.size();
  mEntries = kept;
  if (!changed) return;
  try {
    Save();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: unable to save the pending display modes: ") +
                             FailureMessage(e));
  }
  TellWatcher(false);
}

// Entries replayed from an earlier run stay out until this run changes their display. Since the
// list is derived anew from mEntries each time, settled entries drop out by themselves.
QList<PendingModeRevert::Entry> PendingModeRevert::HeldByWatcher() const {
  QList<Entry> held;
  for (const Entry& entry : std::as_const(mEntries))
    if (mChangedThisRun.contains(entry.display)) held.append(entry);
  return held;
}

void PendingModeRevert::SetDeadline(qint64 deadline) {
  mDeadline = deadline;
  mWatcherRestarts = 0;
  TellWatcher(false);
}

// The answer may lie unread in the socket until the event loop runs, so it is fetched before the
// set is asked.
bool PendingModeRevert::RevertedByWatcher(const QString& display) {
  ReadWatcher();
  return mRevertedByWatcher.contains(display);
}

// Drains the socket without blocking. Part of an answer is kept for the next call: "reve" now and
// "rted" with its newline later make one answer.
bool PendingModeRevert::ReadWatcher() {
  if (mWatcher < 0) return false;
  // Nine bytes, without the terminating zero that sizeof counts.
  constexpr qsizetype kAnswer = sizeof ModeRevertWatcher::kReverted - 1;
  char buffer[64];
  bool ended = false;
  for (;;) {
    const ssize_t got = ::recv(mWatcher, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && errno == EINTR) continue;
    // Nothing more now, or the watcher's end.
    if (got <= 0) {
      ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    // It writes nothing else; more is not its answer.
    if (mFromWatcher.size() < kAnswer) mFromWatcher.append(buffer, got);
  }
  // Looked at before the end of the socket counts: a watcher that answers and then ends can show
  // both in one call, and that is a revert, not a loss.
  if (!mFromWatcher.startsWith(ModeRevertWatcher::kReverted)) return ended;
  CoreBasicUI::DebugLogTQR(
      QStringLiteral("Lumetra: the display-mode watcher restored the previous mode at the end of "
                     "the confirmation."));
  const QList<Entry> held = HeldByWatcher();
  CloseWatcher();
  mDeadline.reset();
  // The watcher settled the record: what it left there is still pending.
  const Loaded record = Load();
  // Without the record there is no telling which displays went back, so the entries stay and none
  // is reported as reverted.
  if (record.unopenable) return false;
  QSet<QString> pending;
  for (const Entry& entry : record.entries) pending.insert(entry.display);
  // If A and B were held and the record still lists B, A counts as reverted and leaves the list
  // while B stays pending. The held entries come from mEntries, so IndexOf finds each of them.
  for (const Entry& entry : held) {
    if (pending.contains(entry.display)) continue;
    mRevertedByWatcher.insert(entry.display);
    mEntries.removeAt(IndexOf(entry.display));
  }
  return false;
}

void PendingModeRevert::WatcherReadable() {
  if (!ReadWatcher() || mWatcher < 0) return;
  CloseWatcher();
  if (HeldByWatcher().isEmpty()) return;
  // The first three losses each start a new watcher; the fourth stops here until a new change or
  // deadline resets the count.
  if (mWatcherRestarts >= kMostWatcherRestarts) {
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "Lumetra: the display-mode watcher keeps ending; the record keeps the modes to restore."));
    return;
  }
  ++mWatcherRestarts;
  CoreBasicUI::DebugLogTQR(
      QStringLiteral("Lumetra: the display-mode watcher ended; starting a new one."));
  TellWatcher(true);
}

// Brings the watcher in line with mEntries: starts one if allowed and needed, sends the line when
// it differs from the last one sent, and lets the watcher go when nothing is held. Failures are
// logged, not raised.
void PendingModeRevert::TellWatcher(bool mayStart) {
  if (!mLaunchWatcher) return;
  // An answer already waiting settles entries and clears the deadline, so it has to be read before
  // the message is built.
  ReadWatcher();
  const QList<Entry> held = HeldByWatcher();
  const QByteArray message =
      ModeRevertWatcher::Message(held, held.isEmpty() ? std::nullopt : mDeadline);
  // A watcher found gone is replaced once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (mWatcher < 0) {
      if (!mayStart || held.isEmpty()) return;
      mWatcher = mLaunchWatcher(mFolder);
      if (mWatcher < 0) {
        CoreBasicUI::DebugLogTQR(
            QStringLiteral("Lumetra: unable to start the display-mode watcher: ") +
            OwnFiles::SystemError(errno));
        return;
      }
      mToldWatcher.clear();
      mFromWatcher.clear();
      // Its end is heard at once, not at the next change.
      if (QCoreApplication::instance()) {
        mWatcherNotifier = std::make_unique<QSocketNotifier>(mWatcher, QSocketNotifier::Read);
        QObject::connect(mWatcherNotifier.get(), &QSocketNotifier::activated, [this] {
          // Tells CloseWatcher that the notifier is in the middle of its own signal and must not
          // be deleted on the spot.
          const QScopedValueRollback hearing(mHearingWatcher, true);
          WatcherReadable();
        });
      }
    }
    if (message == mToldWatcher) return;
    if (const int error = ModeRevertWatcher::Send(mWatcher, message)) {
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: lost the display-mode watcher: ") +
                               OwnFiles::SystemError(error));
      CloseWatcher();
      continue;
    }
    mToldWatcher = message;
    // Told to stand down: it ends, and so does its socket.
    if (held.isEmpty()) {
      // The stand-down line was sent before the socket closes, so the watcher does not mistake the
      // close for the program's end with modes held.
      CloseWatcher();
      mDeadline.reset();
    }
    return;
  }
}

// Entries already in the list win and keep their places. Merging A at 720p and B into a list with
// A at 1080p leaves A at 1080p and adds B.
void PendingModeRevert::Merge(const QList<Entry>& entries) {
  QSet<QString> known;
  for (const Entry& entry : std::as_const(mEntries)) known.insert(entry.display);
  for (const Entry& entry : entries)
    if (!known.contains(entry.display)) {
      known.insert(entry.display);
      mEntries.append(entry);
    }
}

void PendingModeRevert::Replay() {
  const Loaded loaded = Load();
  mRecordUnopenable = loaded.unopenable;
  Merge(loaded.entries);
  // A record that lists A twice loads as one A with exact cleared, and is rewritten even if A is
  // not connected.
  RevertEntries(!loaded.exact || mEntries != loaded.entries);
}

// An absent record gives no entries, one that cannot be opened is flagged and left alone, and one
// that opens but is damaged as a whole is removed. Damaged single entries are skipped and show in
// exact.
PendingModeRevert::Loaded PendingModeRevert::Load() {
  Loaded result;
  const QString path = RecordPath();
  if (path.isEmpty()) return result;
  // Non-blocking, so that a pipe in the record's place cannot stall the start.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return result;
    // Out of reach only (another user's file, no descriptor left, a failing
    // disk): it is still the one note of the modes to revert.
    result.unopenable = true;
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: could not open the pending display-mode record ") + path +
        QStringLiteral(": ") + OwnFiles::SystemError(errno) +
        QStringLiteral("; it is left in place"));
    return result;
  }
  QFile file;
  // From here on the file object owns the descriptor and closes it on return.
  file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  struct stat st;
  // Asked of the open descriptor rather than the path, so the answer is about the very file that
  // is read.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const QByteArray bytes = regular ? OwnFiles::ReadAtMost(file, kLargestRecord) : QByteArray();
  QJsonParseError error{};
  QJsonDocument document;
  if (regular && bytes.size() <= kLargestRecord) document = QJsonDocument::fromJson(bytes, &error);
  result.entries = FromObject(document.object(), &result.exact);
  if (!regular || bytes.size() > kLargestRecord || error.error != QJsonParseError::NoError ||
      !document.isObject()) {
    CoreBasicUI::DebugLogTQR(
        QStringLiteral("Lumetra: ignored an unreadable pending display-mode record: ") + path);
    // Unreadable now is unreadable next time too. unlink removes a link, not
    // what it points to.
    ::unlink(QFile::encodeName(path).constData());
  }
  return result;
}

// Writes the whole list and raises IOException on failure. It may also change mEntries, when a
// record that could not be opened earlier turns out to be readable now.
void PendingModeRevert::Save() {
  const QString path = RecordPath();
  if (path.isEmpty()) return;
  if (mRecordUnopenable) {
    // Replacing it would lose what it holds: only once it can be read.
    const Loaded again = Load();
    if (again.unopenable)
      throw IOException(QStringLiteral("the record ") + path +
                        QStringLiteral(" could not be opened and is not replaced"));
    mRecordUnopenable = false;
    // The record's modes are older than this run's: they are the ones to go
    // back to.
    const QList<Entry> mine = mEntries;
    // The record's list goes first because Merge keeps what is already there: for a display in
    // both, the record's mode stays.
    mEntries = again.entries;
    Merge(mine);
  }
  // No entries means no file, so a record that is already absent counts as success.
  if (mEntries.isEmpty()) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
      throw IOException(QStringLiteral("cannot remove ") + path + QStringLiteral(": ") +
                        OwnFiles::SystemError(errno));
    return;
  }
  if (const int error = OwnFiles::MakePrivateFolder(mFolder))
    throw IOException(QStringLiteral("cannot create the folder ") + mFolder + QStringLiteral(": ") +
                      OwnFiles::SystemError(error));
  const QByteArray bytes = QJsonDocument(ToObject(mEntries)).toJson();
  // Replaces a link at the record's name rather than the file it points to.
  if (const int error = OwnFiles::ReplaceFile(path, bytes, 0600))
    throw IOException(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                      OwnFiles::SystemError(error));
}
