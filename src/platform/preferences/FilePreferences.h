#pragma once
// Preference domains as XML property-list files in one folder: "<domain>.plist"
// for an application, ".GlobalPreferences.plist" for the global domain.
//
// A domain is read when first used and held in memory. Synchronize merges it
// with the file as it is now and, when this process changed anything, replaces
// the file atomically (a private temporary file in the same folder, then a
// rename). A file that cannot be read as a dictionary is never written over:
// it is renamed aside ("<file>.unreadable-<time>") with one debug-log line and
// the domain starts empty, and so is a file above kLargestFile. Files are
// written durably (flushed, then the folder flushed); once DeferWrites is set,
// SynchronizeSoon writes once per burst of changes instead of at every call.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

#include "platform/preferences/Preferences.h"

class FilePreferences : public PreferencesService {
 public:
  explicit FilePreferences(QString folder);

  // Larger files are unreadable: no real domain comes near it.
  static constexpr qint64 kLargestFile = 16 * 1024 * 1024;
  // How long SynchronizeSoon lets changes gather before it writes.
  static constexpr qint64 kWriteDelayMs = 500;
  // Runs fn after ms milliseconds on the main thread.
  using CallLater = std::function<void(qint64 ms, std::function<void()> fn)>;
  // Makes SynchronizeSoon write later through callLater; without it, it
  // writes at once like Synchronize.
  void DeferWrites(CallLater callLater) { mCallLater = std::move(callLater); }
  // Removes what a write interrupted by the end of its process left in the
  // folder: its temporary files that no write holds (OwnFiles::RemoveUnheld;
  // on a file system without locks, those last changed before `before`).
  // Their names.
  QStringList RemoveLeftOverTemporaryFiles(const QDateTime& before);

  // $XDG_CONFIG_HOME/preferences: the folder of the real user's domains.
  static QString UserFolder();

  QString Folder() const { return mFolder; }
  // The file of a domain. Raises InvalidArgumentException for a name that is
  // empty, starts with ".", or holds "/" or NUL.
  QString FilePath(const QString& domain) const;

  PlistRef CopyValue(const QString& key, const QString& domain) override;
  void SetValue(const QString& key, const PlistRef& value, const QString& domain) override;
  void SetMultiple(const PlistRef& keysToSet, const QStringList& keysToRemove,
                   const QString& domain) override;
  bool Synchronize(const QString& domain, User user, Host host) override;
  bool SynchronizeSoon(const QString& domain, User user, Host host) override;
  bool Flush() override;
  // The domains with a file in the folder, by name.
  QStringList ApplicationList() override;

 private:
  // Identifies one version of a file, so an unchanged file is not read again.
  struct FileStamp {
    bool exists = false;
    qint64 inode = 0, size = 0, mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  struct Domain {
    QString path;
    PlistRef values;      // what this process sees: the file plus its changes
    QStringList changed;  // keys changed since the last synchronise, in order
    QSet<QString> changedSet;
    FileStamp stamp;            // the file version that values was built on
    bool unreadable = false;    // an unreadable file that could not be moved aside
    bool writePending = false;  // SynchronizeSoon left the changes for a later write
    bool writeFailed = false;   // the last write failed; the changes wait
  };

  Domain& Open(const QString& domain);
  // Takes in what another process wrote since the file was last read.
  void TakeInStored(Domain& d);
  // Writes the domain's changes, if any.
  bool WriteChanges(Domain& d);
  void Store(Domain& d, const QString& key, const PlistRef& value);
  // Reads the file as it is now: its dictionary, an empty one when there is no
  // file, or null when it stays unreadable. Moves an unparsable file aside and
  // records the version read in d.stamp.
  PlistRef ReadFile(Domain& d);
  void MoveAside(Domain& d, const QString& reason);
  bool WriteFile(Domain& d);
  static FileStamp StampOf(const QString& path);

  QString mFolder;
  QHash<QString, Domain> mDomains;  // by file path
  CallLater mCallLater;
  bool mWriteScheduled = false;
  // A write scheduled by a store that is gone by then does nothing.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// The test bed: a private folder of its own, and a switch that makes every
// synchronise fail without touching the files.
class SimulatedPreferences : public FilePreferences {
 public:
  SimulatedPreferences();
  void SetSynchronizeFails(bool fails) { mSynchronizeFails = fails; }
  bool Synchronize(const QString& domain, User user, Host host) override;

 private:
  SimulatedPreferences(std::unique_ptr<QTemporaryDir> dir);
  std::unique_ptr<QTemporaryDir> mDir;
  bool mSynchronizeFails = false;
};
