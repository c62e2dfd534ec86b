/*
 * Keeps preference domains in memory and merges them with property-list files that other processes
 * may also write. The setters and CopyValue go through Open, which reads a domain's file at first
 * use, and Store notes each changed key beside its value. A synchronise has a fixed order:
 * TakeInStored compares file stamps and puts the noted changes on top of a newer file, then
 * WriteChanges replaces the file and forgets them. SynchronizeSoon can leave that last step to one
 * timer shared by the domains, which ends in Flush.
 */
#include "platform/preferences/FilePreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "platform/OwnFiles.h"
#include "platform/preferences/PlistXml.h"
#include "platform/systemlog/SystemLog.h"
#include "platform/xdg/XdgFolders.h"

bool PreferencesService::IsGlobalDomain(const QString& domain) {
  return TextEquals(domain, GlobalDomain());
}

namespace Platform {
namespace {
// Built at the first call, so static initialisers elsewhere can reach it whatever their order.
std::unique_ptr<PreferencesService>& Current() {
  static std::unique_ptr<PreferencesService> service;
  return service;
}
}  // namespace

PreferencesService& preferences() {
  // Made on first use: the simulated folder is only created when needed.
  if (!Current()) Current() = std::make_unique<SimulatedPreferences>();
  return *Current();
}
// The former service is destroyed here, so a reference got earlier from preferences() must not be
// used again. After a null service the next preferences() call makes a simulated one.
void SetPreferences(std::unique_ptr<PreferencesService> service) { Current() = std::move(service); }
}  // namespace Platform

namespace {
using OwnFiles::SystemError;

// Null passes: to the setters it means that the key is to be removed.
void RequirePropertyList(const PlistRef& value) {
  if (value && !value->IsPropertyList())
    throw InvalidArgumentException("A preference cannot hold a value of type " +
                                   value->TypeDescription());
}
}  // namespace

FilePreferences::FilePreferences(QString folder) : mFolder(std::move(folder)) {}

QString FilePreferences::UserFolder() {
  return XdgFolders::ConfigHome() + QStringLiteral("/preferences");
}

QStringList FilePreferences::ApplicationList() {
  QStringList domains;
  // Hidden files (the global domain, temporary files) are not listed.
  const QStringList files = QDir(mFolder).entryList(QDir::Files, QDir::Name);
  const QLatin1String extension(".plist");
  for (const QString& file : files)
    if (file.size() > extension.size() && file.endsWith(extension, Qt::CaseInsensitive))
      domains << file.chopped(extension.size());
  return domains;
}

QString FilePreferences::FilePath(const QString& domain) const {
  // Tested first, because this file's leading dot is what the check below refuses to other
  // domains; no ordinary name can therefore reach the global file.
  if (IsGlobalDomain(domain)) return mFolder + QStringLiteral("/.GlobalPreferences.plist");
  if (domain.isEmpty() || domain.startsWith(QLatin1Char('.')) ||
      domain.contains(QLatin1Char('/')) || domain.contains(QChar(0)))
    throw InvalidArgumentException("Not a usable preferences domain: " + domain);
  return mFolder + QLatin1Char('/') + domain + QStringLiteral(".plist");
}

// A failed stat gives the default stamp, so a missing file compares equal to one that was missing
// before. The time is in nanoseconds: 2 s and 5 ns become 2000000005.
FilePreferences::FileStamp FilePreferences::StampOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {true, static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Names are checked by FilePath before an entry is made. Use the returned reference only until
// another domain is opened, since inserting into a QHash may move its entries.
FilePreferences::Domain& FilePreferences::Open(const QString& domain) {
  const QString path = FilePath(domain);
  auto it = mDomains.find(path);
  if (it != mDomains.end()) return *it;
  Domain& d = mDomains[path];
  d.path = path;
  d.values = ReadFile(d);
  // An unreadable file gives null; with an empty dictionary instead, the other methods can use
  // values without a check.
  if (!d.values) d.values = PlistValue::NewDictionary();
  return d;
}

PlistRef FilePreferences::ReadFile(Domain& d) {
  // Taken before the bytes are read: if the file is replaced in between, the stamp is the older
  // one and the next synchronise reads again. Taken afterwards, it would hide that change.
  d.stamp = StampOf(d.path);
  d.unreadable = false;
  if (!d.stamp.exists) return PlistValue::NewDictionary();

  QFile file(d.path);
  // Checked before opening, because opening a named pipe could block.
  if (!QFileInfo(file).isFile()) {
    MoveAside(d, QStringLiteral("not a regular file"));
    return d.unreadable ? PlistRef() : PlistValue::NewDictionary();
  }
  const QString tooLarge = QStringLiteral("it is larger than %1 MB").arg(kLargestFile >> 20);
  if (d.stamp.size > kLargestFile) {
    MoveAside(d, tooLarge);
    return d.unreadable ? PlistRef() : PlistValue::NewDictionary();
  }
  if (!file.open(QIODevice::ReadOnly)) {
    // Not damaged, only out of reach: leave it where it is and never write
    // over it.
    d.unreadable = true;
    CoreBasicUI::DebugLogTQR("Preferences file " + d.path + " could not be opened: " +
                             file.errorString() + "; changes to it are not saved");
    return {};
  }
  // It may have grown since it was looked at.
  const QByteArray bytes = OwnFiles::ReadAtMost(file, kLargestFile);
  QString error;
  QStringList leftOut;
  PlistRef root;
  if (bytes.size() > kLargestFile)
    error = tooLarge;
  else
    root = PlistXml::Read(bytes, &error, &leftOut);
  if (root && !root->Is(PlistValue::Kind::Dictionary)) {
    error = "its top level is " + root->TypeDescription() + ", not a dictionary";
  } else if (root) {
    if (!leftOut.isEmpty())
      CoreBasicUI::DebugLogTQR(QStringLiteral("Preferences file %1: left out %2 value(s) no "
                                              "setting can hold (%3)")
                                   .arg(d.path)
                                   .arg(leftOut.size())
                                   .arg(leftOut.first()));
    return root;
  }
  // Reached by a file too large, one that did not parse, and one whose top level is no dictionary.
  // If the rename works, unreadable stays false and the domain starts empty.
  MoveAside(d, error);
  return d.unreadable ? PlistRef() : PlistValue::NewDictionary();
}

void FilePreferences::MoveAside(Domain& d, const QString& reason) {
  const QString base = d.path + QStringLiteral(".unreadable-") +
                       Scheduler::CurrentClock().CurrentDateTime().toString("yyyyMMdd-HHmmss");
  QString aside = base;
  // The names tried are base, base-2, base-3 and so on. exists() follows links and misses a
  // dangling one, which rename would replace; hence the second test.
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = base + QLatin1Char('-') + QString::number(n);
  if (::rename(QFile::encodeName(d.path).constData(), QFile::encodeName(aside).constData()) == 0) {
    // Normally the stamp of a missing file, so the next synchronise does not take our own rename
    // for a change by someone else.
    d.stamp = StampOf(d.path);
    CoreBasicUI::DebugLogTQR("Preferences file " + d.path + " could not be read (" + reason +
                             "); it was moved aside to " + aside + " and the settings start empty");
    return;
  }
  d.unreadable = true;
  CoreBasicUI::DebugLogTQR("Preferences file " + d.path + " could not be read (" + reason +
                           ") nor moved aside: " + SystemError(errno) +
                           "; changes to it are not saved");
}

bool FilePreferences::WriteFile(Domain& d) {
  // The whole dictionary is written, not only the changed keys, so TakeInStored must run first or
  // another process's values would be lost.
  const QByteArray bytes = PlistXml::Write(*d.values);
  if (const int error = OwnFiles::MakePrivateFolder(mFolder)) {
    Platform::systemLog().Write("Preferences: could not create the folder " + mFolder + ": " +
                                SystemError(error));
    return false;
  }
  // Filled in by ReplaceFile. A fresh stat of the path could already see another process's later
  // file and mark it as read.
  struct stat st;
  if (const int error = OwnFiles::ReplaceFile(d.path, bytes, 0600, &st)) {
    Platform::systemLog().Write("Preferences: could not write " + d.path + ": " +
                                SystemError(error));
    return false;
  }
  // The renamed file keeps the temporary file's identity.
  d.stamp = {true, static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
             static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

QStringList FilePreferences::RemoveLeftOverTemporaryFiles(const QDateTime& before) {
  const auto plist = [](QStringView name) {
    const QLatin1String extension(".plist");
    return name.size() > extension.size() && name.endsWith(extension);
  };
  return OwnFiles::RemoveUnheld(mFolder, OwnFiles::TemporaryNamesFor(plist), before);
}

// Keeps a copy, so later changes to the caller's value do not get in. A removal is noted as a
// change too; otherwise the merge would bring the key back from the file.
void FilePreferences::Store(Domain& d, const QString& key, const PlistRef& value) {
  if (value)
    d.values->SetValue(key, value->DeepCopy());
  else
    d.values->Remove(key);
  if (!d.changedSet.contains(key)) {
    d.changedSet.insert(key);
    d.changed.append(key);
  }
}

PlistRef FilePreferences::CopyValue(const QString& key, const QString& domain) {
  PlistRef value = Open(domain).values->Lookup(key);
  // Containers can be changed by whoever holds them, which would alter the domain without a noted
  // key. Other kinds are handed out shared.
  if (value && (value->Is(PlistValue::Kind::Array) || value->Is(PlistValue::Kind::Dictionary)))
    return value->DeepCopy();
  return value;
}

void FilePreferences::SetValue(const QString& key, const PlistRef& value, const QString& domain) {
  RequirePropertyList(value);
  Store(Open(domain), key, value);
}

void FilePreferences::SetMultiple(const PlistRef& keysToSet, const QStringList& keysToRemove,
                                  const QString& domain) {
  // Both checks come before the first Store, so a refused call leaves the domain as it was. A key
  // both set and removed ends up removed.
  if (keysToSet && !keysToSet->Is(PlistValue::Kind::Dictionary))
    throw TypeMismatchException("The values to set must be a dictionary");
  RequirePropertyList(keysToSet);
  Domain& d = Open(domain);
  for (qsizetype i = 0; keysToSet && i < keysToSet->Count(); ++i)
    Store(d, keysToSet->KeyAt(i), keysToSet->ValueAt(i));
  for (const QString& key : keysToRemove) Store(d, key, {});
}

// Say the file held A=1 and B=2 and we set A=5. If another process now stores A=3 and C=4 without
// B, the result is A=5 and C=4: our noted keys win, the rest follows the file.
void FilePreferences::TakeInStored(Domain& d) {
  if (StampOf(d.path) == d.stamp) return;
  // Someone else wrote the file: take theirs, then put our changes on top.
  PlistRef stored = ReadFile(d);
  // Our values and changes stay in memory; ReadFile has set unreadable, which keeps the callers
  // from writing.
  if (!stored) return;
  for (const QString& key : d.changed) {
    PlistRef mine = d.values->Lookup(key);
    if (mine)
      stored->SetValue(key, mine);
    else
      stored->Remove(key);
  }
  d.values = stored;
}

bool FilePreferences::WriteChanges(Domain& d) {
  if (d.changed.isEmpty()) {
    d.writePending = false;
    return true;
  }
  // On failure the noted keys stay and writePending is left as it was, so a later call can try
  // again.
  d.writeFailed = !WriteFile(d);
  if (d.writeFailed) return false;
  d.writePending = false;
  d.changed.clear();
  d.changedSet.clear();
  return true;
}

bool FilePreferences::Synchronize(const QString& domain, User user, Host host) {
  if (user != User::Current || host != Host::Any) return false;
  Domain& d = Open(domain);
  TakeInStored(d);
  if (d.unreadable) return false;
  return WriteChanges(d);
}

// With a timer, true may only mean that the write is planned. Without one the call goes to the
// virtual Synchronize, so an override applies here too.
bool FilePreferences::SynchronizeSoon(const QString& domain, User user, Host host) {
  if (!mCallLater) return Synchronize(domain, user, host);
  if (user != User::Current || host != Host::Any) return false;
  Domain& d = Open(domain);
  TakeInStored(d);
  if (d.unreadable) return false;
  if (d.changed.isEmpty()) return true;
  // After a failed write the answer must say whether writing works now.
  if (d.writeFailed) return WriteChanges(d);
  d.writePending = true;
  // One timer serves the domains together and is not restarted: calls at 0, 100 and 400 ms give
  // one write at about 500 ms.
  if (!mWriteScheduled) {
    mWriteScheduled = true;
    mCallLater(kWriteDelayMs, [this, alive = std::weak_ptr<int>(mAlive)] {
      // Must come before any use of this, which may be destroyed by then.
      if (alive.expired()) return;
      mWriteScheduled = false;
      Flush();
    });
  }
  return true;
}

bool FilePreferences::Flush() {
  bool ok = true;
  for (Domain& d : mDomains) {
    if (!d.writePending) continue;
    TakeInStored(d);
    // ok stands last so that a failure in one domain does not keep the next from being written. An
    // unreadable domain stays pending.
    ok = !d.unreadable && WriteChanges(d) && ok;
  }
  return ok;
}

SimulatedPreferences::SimulatedPreferences()
    : SimulatedPreferences(std::make_unique<QTemporaryDir>()) {}

// The base is built before mDir, so the path is read while dir still owns the folder. The base
// only stores the name, so nothing touches the disk before the check below throws.
SimulatedPreferences::SimulatedPreferences(std::unique_ptr<QTemporaryDir> dir)
    : FilePreferences(dir->isValid() ? dir->path() : QString()), mDir(std::move(dir)) {
  if (!mDir->isValid())
    throw PlatformException("No temporary folder for the simulated preferences: " +
                            mDir->errorString());
}

bool SimulatedPreferences::Synchronize(const QString& domain, User user, Host host) {
  // Returns before the base opens or merges anything, so noted changes wait for a later call.
  if (mSynchronizeFails) return false;
  return FilePreferences::Synchronize(domain, user, host);
}
