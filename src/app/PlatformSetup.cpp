#include "app/PlatformSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>

#include "BuildInfo.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "foundation/GlobalMethods.h"
#include "foundation/HeapTrim.h"
#include "io/FolderItemExtension.h"
#include "platform/DisplayConnectionLoss.h"
#include "platform/OwnFiles.h"
#include "platform/PlatformServices.h"
#include "platform/ProgramModule.h"
#include "platform/display/ModeRevertWatcher.h"
#include "platform/display/PendingModeRevert.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/folders/SpecialFolders.h"
#include "platform/network/ConnectionService.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

namespace PlatformSetup {

namespace {
const QString kSimulatedOption = QStringLiteral("--simulated-platform");

// The program's folders for a run without a usable home folder.
std::unique_ptr<QTemporaryDir> gScratch;

class DataOutsideTheHome : public LinuxSpecialFolders {
 public:
  explicit DataOutsideTheHome(QString data) : mData(std::move(data)) {}
  QString ApplicationData() const override { return mData; }

 private:
  QString mData;
};

// Without a usable home folder the start-up ends with its message, but before
// that its first steps make the program's folders: made inside a missing
// home they would create it. Folders that do not exist yet go to a private
// temporary folder instead, removed when the run ends.
void KeepOutOfAnUnusableHome() {
  const QString home = Platform::systemInfo().HomeFolder();
  if (!home.isEmpty() && QFileInfo(home).isDir()) return;
  gScratch = std::make_unique<QTemporaryDir>();
  if (!gScratch->isValid()) return;
  if (!QFileInfo(XdgFolders::ConfigHome()).isDir())
    XdgFolders::SetConfigHome(gScratch->filePath(QStringLiteral("config")));
  if (!QFileInfo(Platform::specialFolders().ApplicationData()).isDir())
    Platform::SetSpecialFolders(
        std::make_unique<DataOutsideTheHome>(gScratch->filePath(QStringLiteral("data"))));
}

QString MachineFailure(const QString& path, const QString& what) {
  return QStringLiteral("Simulated platform ") + path + QStringLiteral(": ") + what;
}

// The real system, but with the startup disk the machine describes.
class DescribedBootVolume : public LinuxSystemInfo {
 public:
  DescribedBootVolume(QString name, qint64 freeBytes)
      : mName(std::move(name)), mFreeBytes(freeBytes) {}
  VolumeInfo BootVolume() const override {
    VolumeInfo volume = LinuxSystemInfo::BootVolume();
    volume.name = mName;
    volume.freeBytes = mFreeBytes;
    return volume;
  }

 private:
  QString mName;
  qint64 mFreeBytes;
};

std::unique_ptr<SystemInfo> SimulatedSystem(const QJsonObject& machine, const QString& path) {
  const QJsonValue volume = machine.value(QStringLiteral("bootVolume"));
  if (volume.isUndefined()) return std::make_unique<LinuxSystemInfo>();
  const QJsonObject object = volume.toObject();
  const QJsonValue name = object.value(QStringLiteral("name"));
  const QJsonValue free = object.value(QStringLiteral("freeBytes"));
  if (!volume.isObject() || !name.isString() || !free.isDouble())
    throw InvalidArgumentException(QStringLiteral("Simulated platform ") + path +
                                   QStringLiteral(": bootVolume needs a text \"name\" and a number "
                                                  "\"freeBytes\""));
  return std::make_unique<DescribedBootVolume>(name.toString(),
                                               static_cast<qint64>(free.toDouble()));
}

// Writes of the preferences wait on the program's scheduler, so that a burst
// of changes is written once.
const char kPreferencesWrite = 0;

// Temporary files older than this belong to no write still running; where
// a write's file can be held, what no write holds is removed at any age.
constexpr qint64 kStaleAfterSecs = 3600;

QDateTime StaleBefore() {
  return Scheduler::CurrentClock().CurrentDateTime().addSecs(-kStaleAfterSecs);
}

// The machine's displays, as a display fixture: everything but the startup
// disk.
void InstallDisplays(const LaunchOptions& options, QJsonObject machine) {
  if (options.simulatedPlatformFile.isEmpty()) {
    Platform::SetDisplayServices(CreateDisplayServices());
    ModeRevertWatcher::WatchOver(Platform::displayServices());
  } else {
    machine.remove(QStringLiteral("bootVolume"));
    Platform::SetDisplayServices(
        SimulatedDisplayServices::FromFixture(machine, options.simulatedPlatformFile));
  }
  // Modes an earlier run applied for itself only go back before the first
  // display list is read.
  const FolderItem support = FolderItemExtension::GetLocalSupportFileTQR(true, true, QStringList());
  if (!support.IsNone() && OwnFiles::MakePrivateFolder(support.NativePath()) == 0) {
    const auto record = [](QStringView name) {
      return name == QLatin1String(PendingModeRevert::kRecordFileName);
    };
    OwnFiles::RemoveUnheld(support.NativePath(), OwnFiles::TemporaryNamesFor(record),
                           StaleBefore());
    Platform::displayServices().SetPendingRevertFolder(support.NativePath());
  }
  Platform::displayServices().ReplayPendingRevert();
}

}  // namespace

QStringList RemoveLeftOvers(FilePreferences& preferences, const QDateTime& before) {
  // "TQRTemp-", twenty lower-case letters or digits, then an extension or
  // nothing.
  const auto temporary = [](QStringView name) {
    const QLatin1String prefix("TQRTemp-");
    constexpr qsizetype kRandom = 20;
    const qsizetype end = prefix.size() + kRandom;
    if (name.size() < end || !name.startsWith(prefix)) return false;
    const QStringView random = name.sliced(prefix.size(), kRandom);
    return std::all_of(
               random.begin(), random.end(),
               [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }) &&
           (name.size() == end || name[end] == u'.');
  };
  QStringList removed =
      preferences.RemoveLeftOverTemporaryFiles(before) +
      OwnFiles::RemoveStaleFiles(Platform::specialFolders().Temporary(), temporary, before);
  for (const QString& folder : ProgramModule::CopyFolders()())
    removed += OwnFiles::RemoveUnheld(folder, &ProgramModule::IsCopyFolderName, before);
  return removed;
}

void DeferPreferenceWrites(FilePreferences& preferences) {
  preferences.DeferWrites([](qint64 ms, std::function<void()> write) {
    Scheduler::CallLater(ms, {&kPreferencesWrite, "WritePreferences"}, std::move(write));
  });
}

QJsonObject ReadMachine(const QString& path) {
  QFile file(path);
  // Refused before opening: a pipe or a device could block or never end.
  const QFileInfo info(path);
  if (info.exists() && !info.isFile())
    throw InvalidArgumentException(MachineFailure(path, QStringLiteral("not a regular file")));
  const QString tooLarge = QStringLiteral("larger than %1 MB").arg(kLargestMachineFile >> 20);
  if (info.size() > kLargestMachineFile)
    throw InvalidArgumentException(MachineFailure(path, tooLarge));
  if (!file.open(QIODevice::ReadOnly))
    throw InvalidArgumentException(
        MachineFailure(path, QStringLiteral("cannot be read: ") + file.errorString()));
  // It may have changed since it was looked at.
  const QByteArray bytes = OwnFiles::ReadAtMost(file, kLargestMachineFile);
  if (bytes.size() > kLargestMachineFile)
    throw InvalidArgumentException(MachineFailure(path, tooLarge));
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (!document.isObject())
    throw InvalidArgumentException(
        MachineFailure(path, QStringLiteral("not a JSON object: ") + error.errorString()));
  return document.object();
}

LaunchOptions ParseArguments(const QStringList& arguments) {
  LaunchOptions options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != kSimulatedOption) continue;
    if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
      throw InvalidArgumentException(kSimulatedOption + QStringLiteral(" needs a file."));
    options.simulatedPlatformFile = arguments[++i];
  }
  return options;
}

QStringList QtArguments(const QStringList& arguments) {
  if (arguments.contains(QStringLiteral("-platform"))) return arguments;
  QStringList withPlatform = arguments;
  withPlatform.insert(qMin<qsizetype>(1, withPlatform.size()), QStringLiteral("-platform"));
  withPlatform.insert(qMin<qsizetype>(2, withPlatform.size()), QStringLiteral("xcb;offscreen"));
  return withPlatform;
}

QString DisplayFailure(const QStringList& arguments, const QString& platformName,
                       const QString& display) {
  if (arguments.contains(QStringLiteral("-platform")) ||
      platformName != QStringLiteral("offscreen"))
    return {};
  const QString product = QString::fromLatin1(BuildInfo::kProductName);
  if (display.trimmed().isEmpty())
    return product + QStringLiteral(
                         " cannot reach an X display: the DISPLAY variable is not set. Start it "
                         "from an X11 desktop session (on Wayland, one with XWayland).");
  return product + QStringLiteral(" cannot reach the X display \"") + display +
         QStringLiteral(
             "\". Start it from the desktop session that display belongs to, or set "
             "DISPLAY to a display that is running.");
}

void InstallPlatform(const LaunchOptions& options) {
  QJsonObject machine;
  if (!options.simulatedPlatformFile.isEmpty())
    machine = ReadMachine(options.simulatedPlatformFile);
  // The display goes away at the end of many sessions: the program did not
  // crash, and the next launch must not say it did.
  Platform::EndProcessWhenTheDisplayIsLost([] {
    Platform::preferences().Flush();
    GlobalMethods::quitHooks().markCleanShutdown();
  });
  for (const Platform::ServiceEntry& entry : Platform::Services()) {
    switch (entry.service) {
      case Platform::Service::SystemInfo:
        if (options.simulatedPlatformFile.isEmpty())
          entry.installReal();
        else
          Platform::SetSystemInfo(SimulatedSystem(machine, options.simulatedPlatformFile));
        break;
      case Platform::Service::SpecialFolders:
        entry.installReal();
        KeepOutOfAnUnusableHome();
        break;
      case Platform::Service::Preferences: {
        auto preferences = std::make_unique<FilePreferences>(FilePreferences::UserFolder());
        DeferPreferenceWrites(*preferences);
        // Only the copy that holds the guard gets here, before it writes.
        RemoveLeftOvers(*preferences, StaleBefore());
        Platform::SetPreferences(std::move(preferences));
        break;
      }
      case Platform::Service::DisplayServices:
        InstallDisplays(options, machine);
        break;
      default:
        entry.installReal();
        break;
    }
  }
  // What a finished check freed goes back to the system with the network.
  if (auto* connections = dynamic_cast<QtConnectionService*>(&Platform::connectionService()))
    connections->SetReleasedHandler(&HeapTrim::RequestSoon);
}

void ReleasePlatform() {
  // Changes still waiting for their write are the last of this run.
  Platform::preferences().Flush();
  XdgFolders::ResetRoots();
  gScratch.reset();
  Platform::ReleaseQtBackedServices();
}

}  // namespace PlatformSetup
