#include "services/BugReporter.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

#include "BuildInfo.h"
#include "base/DebugLog.h"
#include "base/NumericText.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ResetRegistry.h"
#include "io/FolderItemExtension.h"
#include "platform/OwnFiles.h"
#include "platform/crashreports/FatalSignals.h"
#include "platform/crashreports/PrivateFolder.h"
#include "services/bugreport/ccBugReporter.h"
#include "services/wndBugReporterInteractive.h"

namespace BugReporter {
namespace {

constexpr qint64 kMarkerLimit = 1024;
constexpr qsizetype kReserveBytes = 1048576;
constexpr qsizetype kContextLimit = 8192;
constexpr qsizetype kMessageLimit = 32768;
constexpr qsizetype kFrameLimit = 8192;
constexpr qsizetype kExtraLimit = 131072;
constexpr qsizetype kStackBudgetBytes = 524288;

// Also as bytes, for a forced end that may not allocate.
constexpr char kMarkerNameBytes[] = "RunningSession.txt";
const QString kMarkerName = QString::fromLatin1(kMarkerNameBytes);
// The marker's third line after a forced end; the start time is its second.
constexpr char kForcedEndLine[] = "\nForcedEnd";

// Released first by the crash handler, so that it has memory to work with.
std::unique_ptr<QByteArray> xBugReporterBuffer;
bool mInitialized = false;
FolderItem mCrashFolder;
// The crash folder held open: every owned file is reached through it.
std::unique_ptr<PrivateFolder> mFolder;
FolderItem mSessionMarker;
FolderItem mRuntimeCrashFile;
QString mEmergencyCrashText;
QString mCurrentSessionID;
double mPreviousSessionTime = 0;
bool mPreviousDirty = false;
bool mPreviousHandled = false;
// The crash folder's descriptor for a forced end, which may come from any
// thread; -1 while there is no session.
std::atomic<int> gForcedEndFolder{-1};

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsCrashFileName(QStringView name) {
  const QLatin1String prefix("RuntimeCrash_"), extension(".txt");
  return name.startsWith(prefix) && name.endsWith(extension) &&
         IsSessionIdentifier(
             name.sliced(prefix.size(), name.size() - prefix.size() - extension.size()).toString());
}

QString RuntimeCrashName(const QString& identifier) {
  return QStringLiteral("RuntimeCrash_") + identifier + QStringLiteral(".txt");
}

// The first n characters (code points, so a pair is never split).
QString LeftCharacters(const QString& text, qsizetype n) {
  qsizetype units = 0;
  for (qsizetype characters = 0; units < text.size() && characters < n; ++characters)
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
  return text.left(units);
}

// Crash capture never shows a message; turning itself off is worth one line
// in the debug log.
void CaptureOff(const QString& why) {
  CoreBasicUI::DebugLogTQR(QStringLiteral("Crash capture is off: ") + why);
}

// A folder to keep the crash files in: made owner-only when missing; false
// (and said why) when it is a link or no folder.
bool UsableFolder(const FolderItem& item, const QString& what) {
  if (item.IsAlias()) {
    CaptureOff(what + QStringLiteral(" is a link."));
    return false;
  }
  if (!item.Exists()) OwnFiles::MakePrivateFolder(item.NativePath());
  if (!item.Exists()) {
    CaptureOff(what + QStringLiteral(" could not be made."));
    return false;
  }
  if (!item.IsFolder()) {
    CaptureOff(what + QStringLiteral(" is not a folder."));
    return false;
  }
  return true;
}

// "Crash Reports" in the support folder, made owner-only when missing; none
// when it cannot be made or opened as this user's own folder.
void FindCrashFolder() {
  const FolderItem support = FolderItemExtension::GetLocalSupportFileTQR(true, true, QStringList());
  if (support.IsNone()) return CaptureOff(QStringLiteral("there is no support folder."));
  if (!UsableFolder(support, QStringLiteral("the support folder"))) return;
  const FolderItem folder = support.Child(QStringLiteral("Crash Reports"));
  const QString name = QStringLiteral("the \"Crash Reports\" folder");
  if (!UsableFolder(folder, name)) return;
  mFolder = PrivateFolder::Open(folder.NativePath());
  if (mFolder) {
    mCrashFolder = folder;
    return;
  }
  struct stat st {};
  const bool foreign = ::lstat(QFile::encodeName(folder.NativePath()).constData(), &st) == 0 &&
                       st.st_uid != ::geteuid();
  CaptureOff(name + (foreign ? QStringLiteral(" belongs to another user.")
                             : QStringLiteral(" could not be opened.")));
}

// False when the marker's place holds a link or anything but a file: runs
// could not be told apart, so crash capture stays off.
bool ReadPreviousSession() {
  const PrivateFolder::Entry marker = mFolder->Stat(kMarkerName);
  if (marker.exists && !marker.isRegular) {
    CaptureOff(
        QStringLiteral("the session marker \"") + kMarkerName +
        (marker.isLink ? QStringLiteral("\" is a link.") : QStringLiteral("\" is no file.")));
    return false;
  }
  if (!marker.exists) return true;
  mPreviousDirty = true;
  const QString text = ReadOwnedText(mSessionMarker, kMarkerLimit);
  const QString identifier = text.section(QLatin1Char('\n'), 0, 0).trimmed();
  if (!IsSessionIdentifier(identifier)) return true;
  mPreviousSessionTime = NumericText::LeadingNumber(text.section(QLatin1Char('\n'), 1, 1));
  const PrivateFolder::Entry crash = mFolder->Stat(RuntimeCrashName(identifier));
  mPreviousHandled = crash.exists && !crash.isFolder && !crash.isLink && crash.size > 0;
  // Ended because its quit did not finish in time: no crash, unless it also
  // left a report.
  if (!mPreviousHandled &&
      text.section(QLatin1Char('\n'), 2, 2).trimmed() == QLatin1String(kForcedEndLine).sliced(1)) {
    mPreviousDirty = false;
    CoreBasicUI::DebugLogTQR(QStringLiteral(
        "The previous run was ended because its quit did not finish in time; it did not crash."));
  }
  return true;
}

// A run ended by SIGKILL leaves the crash file it opened ahead, empty. Only
// our own empty files of that name go; a link is never followed nor removed.
void RemoveUnusedCrashFiles() {
  for (const QString& entryName : mFolder->Names()) {
    if (!IsCrashFileName(entryName)) continue;
    const PrivateFolder::Entry entry = mFolder->Stat(entryName);
    if (entry.isRegular && !entry.isLink && entry.ownedByUser && entry.size == 0)
      mFolder->Remove(entryName);
  }
}

void StartSession() {
  const QString identifier = GlobalMethods::GenerateUUID().remove(QLatin1Char('-')).toLower();
  if (!IsSessionIdentifier(identifier)) return;
  mCurrentSessionID = identifier;
  mRuntimeCrashFile = mCrashFolder.Child(RuntimeCrashName(identifier));
  const QDateTime started = Scheduler::CurrentClock().CurrentDateTime();
  mEmergencyCrashText =
      QStringLiteral(
          "Tesmer handled crash\nApplication: Lumetra 6\nVersion: %1\nSession: %2\n"
          "Session started: %3\n")
          .arg(QString::fromLatin1(BuildInfo::kVersion), identifier,
               started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  mInitialized = true;
  WriteOwnedText(mSessionMarker, identifier + QLatin1Char('\n') +
                                     QString::number(started.toMSecsSinceEpoch() / 1000.0, 'f', 6));
  // The crash file is opened now: a fatal signal may find no memory, no file
  // descriptor and no way to make one.
  const int fd = mFolder->OpenForWriting(mRuntimeCrashFile.Name());
  gForcedEndFolder = mFolder->Descriptor();
  FatalSignals::Install(
      fd, (mEmergencyCrashText + QStringLiteral("\nContext: FatalSignal\n")).toUtf8());
}

}  // namespace

void Initialize() {
  if (mInitialized) return;
  xBugReporterBuffer = std::make_unique<QByteArray>(kReserveBytes, Qt::Uninitialized);
  try {
    FindCrashFolder();
    if (mCrashFolder.IsNone()) return;
    mSessionMarker = mCrashFolder.Child(kMarkerName);
    if (!ReadPreviousSession()) return;
    RemoveUnusedCrashFiles();
    StartSession();
  } catch (...) {
    // Crash capture stays as far as it got; the program goes on.
  }
}

bool IsSessionIdentifier(const QString& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](QChar c) {
           return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
         });
}

bool IsOwnedFile(const FolderItem& item) {
  try {
    if (item.IsNone() || mCrashFolder.IsNone() || item.IsAlias()) return false;
    const FolderItem parent = item.Parent();
    return !parent.IsNone() && parent.NativePath() == mCrashFolder.NativePath();
  } catch (...) {
    return false;
  }
}

QString ReadOwnedText(const FolderItem& item, qint64 limit) {
  if (!mFolder || limit <= 0 || !IsOwnedFile(item)) return {};
  const std::optional<QByteArray> bytes = mFolder->Read(item.Name(), limit);
  return bytes ? QString::fromUtf8(*bytes) : QString();
}

bool WriteOwnedText(const FolderItem& item, const QString& text) {
  if (!mFolder || !IsOwnedFile(item)) return false;
  const PrivateFolder::Entry entry = mFolder->Stat(item.Name());
  if (entry.isFolder || entry.isLink) return false;
  return mFolder->Write(item.Name(), text.toUtf8());
}

void MarkCleanShutdown() {
  if (!mInitialized || AppCrashed() || mSessionMarker.IsNone()) return;
  try {
    const QString first =
        ReadOwnedText(mSessionMarker, kMarkerLimit).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first == mCurrentSessionID) mFolder->Remove(kMarkerName);
    // The crash file opened ahead is not needed once the run is over; one
    // that holds a report stays.
    const PrivateFolder::Entry crash = mFolder->Stat(mRuntimeCrashFile.Name());
    if (crash.isRegular && crash.size == 0) mFolder->Remove(mRuntimeCrashFile.Name());
  } catch (...) {
  }
}

void MarkForcedEnd() {
  const int folder = gForcedEndFolder.load();
  if (folder < 0 || AppCrashed()) return;
  // Never made anew: a marker a clean quit removed stays removed.
  const int fd = ::openat(folder, kMarkerNameBytes,
                          O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // In the page cache once written: the next start reads it even when
    // the flush never comes back.
    PrivateFiles::WriteAll(fd, kForcedEndLine, sizeof kForcedEndLine - 1);
    PrivateFiles::Sync(fd);
  }
  ::close(fd);
}

FolderItem CrashFolder() { return mCrashFolder; }
QString CurrentSessionID() { return mCurrentSessionID; }
bool PreviousDirty() { return mPreviousDirty; }
bool PreviousHandled() { return mPreviousHandled; }
double PreviousSessionTime() { return mPreviousSessionTime; }
bool AppCrashed() { return FatalSignals::CrashEntered(); }

// ---- Crash file

QString GetObjectClassNameMBS(const std::exception_ptr& error) {
  if (!error) throw NilObjectException(QStringLiteral("No exception object."));
  try {
    std::rethrow_exception(error);
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) throw NilObjectException(QStringLiteral("The exception has no type."));
    int status = 0;
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    return name;
  }
}

QString GetExceptionName(const std::exception_ptr& error) { return GetObjectClassNameMBS(error); }

std::optional<ExceptionFacts> FactsOf(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  ExceptionFacts facts;
  facts.className = GetExceptionName(error);
  try {
    std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    facts.message = e.Message();
    facts.errorNumber = e.ErrorNumber();
  } catch (const std::system_error& e) {
    facts.message = QString::fromUtf8(e.what());
    facts.errorNumber = e.code().value();
  } catch (const std::exception& e) {
    facts.message = QString::fromUtf8(e.what());
  } catch (...) {
  }
  return facts;
}

QString CrashText(const QString& emergencyText, const QString& context,
                  const std::optional<ExceptionFacts>& error, const QString& extra) {
  QStringList lines{emergencyText,
                    QStringLiteral("Context: ") + LeftCharacters(context, kContextLimit)};
  if (error) {
    lines << QStringLiteral("Exception: ") + error->className
          << QStringLiteral("Message: ") + LeftCharacters(error->message, kMessageLimit)
          << QStringLiteral("Error number: ") + QString::number(error->errorNumber)
          << QStringLiteral("------> Ombra Stack <------");
    if (error->stack) {
      qsizetype total = 0;
      for (const QString& frame : *error->stack) {
        if (total >= kStackBudgetBytes) break;
        const QString cut = LeftCharacters(frame, kFrameLimit);
        lines << cut;
        total += cut.toUtf8().size();
      }
    }
  }
  if (!extra.isEmpty())
    lines << QStringLiteral("Extra details: ") + LeftCharacters(extra, kExtraLimit);
  return lines.join(QLatin1Char('\n'));
}

void HandleCrash(const QString& context, const std::exception_ptr& error, const FolderItem&,
                 const QString& extra) {
  xBugReporterBuffer.reset();
  if (!FatalSignals::EnterCrash()) std::_Exit(1);
  QString text = mEmergencyCrashText;
  try {
    text = CrashText(mEmergencyCrashText, context, FactsOf(error), extra);
  } catch (...) {
    // The session's header alone still tells that and when it crashed.
  }
  // Whoever started the program from a terminal sees why it ended.
  const QByteArray echo = (text + QLatin1Char('\n')).toUtf8();
  PrivateFiles::WriteAll(STDERR_FILENO, echo.constData(), static_cast<size_t>(echo.size()));
  if (!mRuntimeCrashFile.IsNone() && mFolder) {
    try {
      int fd = FatalSignals::CrashFile();
      // The file opened ahead is gone once a clean quit removed it unused.
      struct stat st {};
      if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_nlink == 0)) fd = -1;
      if (fd < 0) fd = mFolder->OpenForWriting(mRuntimeCrashFile.Name());
      if (fd >= 0 && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
        const QByteArray bytes = text.toUtf8();
        PrivateFiles::WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        ::fsync(fd);
      }
    } catch (...) {
    }
  }
  std::_Exit(1);
}

void ShowInteractiveBugReporter() {
  auto* window = new wndBugReporterInteractive();
  ccBugReporter* form = window->myBugReporter();
  form->TheCrashLog.clear();
  form->ReporterStyle = 0;
  form->ConfigureControls();
  window->Show(QString(), false);
}

bool FormsMayQuit() {
  QList<QPointer<wndBugReporterInteractive>> forms;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<wndBugReporterInteractive*>(widget); form && form->isVisible())
      forms << form;
  for (const QPointer<wndBugReporterInteractive>& form : forms)
    if (form && !form->MayQuit()) return false;
  return true;
}

void ResetState() {
  gForcedEndFolder = -1;
  FatalSignals::Uninstall();
  xBugReporterBuffer.reset();
  mInitialized = false;
  mCrashFolder = FolderItem();
  mFolder.reset();
  mSessionMarker = FolderItem();
  mRuntimeCrashFile = FolderItem();
  mEmergencyCrashText.clear();
  mCurrentSessionID.clear();
  mPreviousSessionTime = 0;
  mPreviousDirty = false;
  mPreviousHandled = false;
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("BugReporter", &ResetState);
}  // namespace
}  // namespace BugReporter
