#include "services/BugReporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "foundation/DebugLog.h"
#include "foundation/GlobalMethods.h"
#include "foundation/ResetRegistry.h"
#include "foundation/RuntimeException.h"
#include "foundation/Scheduler.h"
#include "io/FolderItemExtension.h"
#include "platform/OwnFiles.h"
#include "services/wndBugReporterInteractive.h"

namespace BugReporter {
namespace {
bool mInitialized = false;
bool mCrashHandled = false;
bool mPreviousSessionDirty = false;
QString mSessionID;
FolderItem mCrashFolder;

FolderItem Marker() { return mCrashFolder.Child(QStringLiteral("RunningSession.txt")); }

QString FirstLine(const FolderItem& file) {
  QFile in(file.NativePath());
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(in.readLine(1024)).trimmed();
}

// The crash folder inside the support folder, both made when missing; none
// when they cannot be made or something else has their name.
FolderItem CrashFolder() {
  const FolderItem support = FolderItemExtension::GetLocalSupportFileTQR(true, true, QStringList());
  if (support.IsNone()) return {};
  // Crash reports tell what the user did: owner-only, like the preferences.
  OwnFiles::MakePrivateFolder(support.Child(QStringLiteral("Crash Reports")).NativePath());
  const FolderItem folder =
      FolderItemExtension::GetSubFolderItemTQR(true, support, QStringLiteral("Crash Reports"),
                                               QStringLiteral("RunningSession.txt"))
          .Parent();
  return folder.IsFolder() && !folder.IsAlias() ? folder : FolderItem();
}

QString Describe(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const RuntimeException& e) {
    return e.ClassName() + QStringLiteral(": ") + e.Message() +
           QStringLiteral(" (error number %1)").arg(e.ErrorNumber());
  } catch (const std::exception& e) {
    return QStringLiteral("std::exception: ") + QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown failure");
}
}  // namespace

void Initialize() {
  mCrashFolder = CrashFolder();
  if (mCrashFolder.IsNone()) return;
  const FolderItem marker = Marker();
  mPreviousSessionDirty = marker.Exists() && marker.IsFile();
  mSessionID = GlobalMethods::GenerateUUID().remove(QLatin1Char('-')).toLower();
  mInitialized = true;
  const double started = Scheduler::CurrentClock().CurrentDateTime().toMSecsSinceEpoch() / 1000.0;
  const QString text = mSessionID + QLatin1Char('\n') + QString::number(started, 'f', 6);
  if (const int error = OwnFiles::ReplaceFile(marker.NativePath(), text.toUtf8(), 0600))
    CoreBasicUI::DebugLogTQR("Lumetra: the running-session marker could not be written: " +
                             OwnFiles::SystemError(error));
}

void HandleCrash(const QString& context, const std::exception_ptr& error, const FolderItem&,
                 const QString& extra) {
  if (mCrashHandled) std::_Exit(1);
  mCrashHandled = true;
  const QString text = QStringLiteral("Session: ") + mSessionID + QStringLiteral("\nContext: ") +
                       context + QStringLiteral("\n") + Describe(error) +
                       (extra.isEmpty() ? QString() : QStringLiteral("\n") + extra) +
                       QStringLiteral("\n");
  std::fputs(text.toLocal8Bit().constData(), stderr);
  if (mInitialized) {
    const QByteArray path = QFile::encodeName(
        mCrashFolder.Child(QStringLiteral("RuntimeCrash_") + mSessionID + QStringLiteral(".txt"))
            .NativePath());
    // A new file only, owner-only, never through a link.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const QByteArray bytes = text.toUtf8();
      [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), bytes.size());
      ::close(fd);
    }
  }
  std::_Exit(1);
}

void CrashLogCheck() {}

QString PendingCrashText() { return {}; }

bool HasUnreportedDirtyShutdown() { return mPreviousSessionDirty; }

void MarkCleanShutdown() {
  if (!mInitialized || mCrashHandled) return;
  const FolderItem marker = Marker();
  if (marker.IsFile() && FirstLine(marker) == mSessionID) QFile::remove(marker.NativePath());
}

void ShowInteractiveBugReporter() {
  auto* form = new wndBugReporterInteractive();
  form->Show(QString(), false);
}

void ResetState() {
  mInitialized = mCrashHandled = mPreviousSessionDirty = false;
  mSessionID.clear();
  mCrashFolder = FolderItem();
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("BugReporter", &ResetState);
}  // namespace
}  // namespace BugReporter
