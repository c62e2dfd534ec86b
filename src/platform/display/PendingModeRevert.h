#pragma once
// Modes applied "for the running application only" must not outlive the
// process, and X11 does not undo them itself. Each such change is written down
// (the display's stable identity and the mode it had before) in a record in
// the support folder before it reaches the display; the record is emptied when
// a permanent change on that display ends it or when the mode is reverted at
// quit, and a record left by a killed or crashed run is replayed at the next
// start. A watcher process (ModeRevertWatcher) holds this run's changes too, so
// that they go back as soon as the program ends, however it ends; one that
// ends while it holds them is replaced at once, with the same deadline. The
// record is the fallback for when the watcher is gone as well.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/display/DisplayServices.h"

class QSocketNotifier;

class PendingModeRevert {
 public:
  static constexpr const char* kRecordFileName = "PendingModeRevert.json";

  struct Entry {
    QString display;   // DisplayServices::StableIdentity
    QJsonObject mode;  // DescribeMode of the mode to go back to
    bool operator==(const Entry&) const = default;
  };
  // A record larger than this is damaged: a real one holds a few hundred
  // bytes per display.
  static constexpr qint64 kLargestRecord = 1 << 20;

  explicit PendingModeRevert(DisplayServices& services);
  // A watcher still holding changes sets them back now.
  ~PendingModeRevert();
  PendingModeRevert(const PendingModeRevert&) = delete;
  PendingModeRevert& operator=(const PendingModeRevert&) = delete;

  void SetFolder(const QString& folder) { mFolder = folder; }
  const QString& Folder() const { return mFolder; }
  // Empty without a folder.
  QString RecordPath() const;
  const QList<Entry>& Entries() const { return mEntries; }

  // Starts a watcher for the record in the folder given and returns the
  // program's end of its socket, or -1 with errno set. None (the default)
  // starts no watcher.
  using WatcherLauncher = std::function<int(const QString& folder)>;
  void SetWatcherLauncher(WatcherLauncher launcher) { mLaunchWatcher = std::move(launcher); }
  bool WatcherRunning() const { return mWatcher >= 0; }
  // The confirmation's deadline (CLOCK_MONOTONIC milliseconds) for this run's
  // unsettled changes: the watcher sets them back at it unless the program
  // has settled them. A new change has none until its confirmation tells it.
  void SetDeadline(qint64 deadline);
  // True once the watcher has set the display's mode back itself at the
  // deadline (the program did not answer in time); that change is settled
  // then, and the watcher gone.
  bool RevertedByWatcher(const QString& display);

  // Takes entries to revert besides the record's, as the watcher does with
  // those it holds; the record's own still come first.
  void Adopt(const QList<Entry>& entries) { Merge(entries); }

  // Before a completion for the running application only: remembers the
  // current mode of each display not yet remembered and saves the record.
  // Raises PlatformException when the record cannot be saved, so that the
  // change is not made without it.
  void BeforeCompletion(const QList<DisplayID>& displays, int option);
  // After a permanent completion without error: those displays are settled.
  void AfterCompletion(const QList<DisplayID>& displays, int option, bool succeeded);

  // Reads the record an earlier run left, then reverts; the record is
  // rewritten only when that changes it. A record that cannot be opened is
  // left in place (and never replaced) until a later read succeeds. Never
  // raises.
  void Replay();
  // Sets every remembered display back to its earlier mode, permanently.
  // Entries whose display is not connected, or whose revert failed, stay in
  // the record for the next start. Never raises.
  void RevertAll();

  // What identifies a mode across runs: its sizes, rate, ID and encoding.
  static QJsonObject DescribeMode(const DisplayModeHandle& mode);
  // The mode of the list that the description names (an equal mode ID
  // preferred), or null.
  static DisplayModeRef FindMode(const QList<DisplayModeRef>& modes,
                                 const QJsonObject& description);

  // The record's form of entries, as stored and as the watcher is told.
  static QJsonObject ToObject(const QList<Entry>& entries);
  // Its entries; exact is cleared when some were damaged or repeated.
  static QList<Entry> FromObject(const QJsonObject& object, bool* exact = nullptr);

 private:
  struct Loaded {
    QList<Entry> entries;
    bool exact = true;        // the file holds exactly these entries (or is absent)
    bool unopenable = false;  // there is a record, but it could not be opened
  };

  qsizetype IndexOf(const QString& display) const;
  // Appends the entries of displays not remembered yet.
  void Merge(const QList<Entry>& entries);
  // The connected displays by stable identity, read once for a whole record.
  QHash<QString, DisplayID> OnlineDisplaysByIdentity();
  // True when the entry is settled (reverted, or nothing left to revert).
  bool Revert(const Entry& entry, std::optional<DisplayID> display);
  // Reverts every entry; saves when that or the caller changed the record.
  void RevertEntries(bool changed);
  void Save();
  Loaded Load();
  // Tells the watcher the entries of displays this run changed; with
  // mayStart, one is started when none runs.
  void TellWatcher(bool mayStart);
  // The entries the watcher is told to hold.
  QList<Entry> HeldByWatcher() const;
  // Takes what the watcher wrote back; once it reverted, settles with the
  // record it left. True when the watcher is found ended without that.
  bool ReadWatcher();
  // Heard from the event loop: a watcher that ended unasked is replaced.
  void WatcherReadable();
  void CloseWatcher();

  DisplayServices& mServices;
  QString mFolder;
  QList<Entry> mEntries;
  bool mRecordUnopenable = false;
  WatcherLauncher mLaunchWatcher;
  QSet<QString> mChangedThisRun;
  int mWatcher = -1;
  std::unique_ptr<QSocketNotifier> mWatcherNotifier;
  // While the notifier's activated signal runs: closing the watcher then
  // leaves the notifier to the event loop.
  bool mHearingWatcher = false;
  // Watchers replaced since the program last told one something new: one
  // that keeps ending at once is not started over and over.
  int mWatcherRestarts = 0;
  QByteArray mToldWatcher;
  QByteArray mFromWatcher;
  std::optional<qint64> mDeadline;
  QSet<QString> mRevertedByWatcher;
};
