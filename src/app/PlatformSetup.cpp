#include "app/PlatformSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "foundation/GlobalMethods.h"
#include "foundation/RuntimeException.h"
#include "io/FolderItemExtension.h"
#include "platform/DisplayConnectionLoss.h"
#include "platform/PlatformServices.h"
#include "platform/display/RandRDisplayServices.h"
#include "platform/display/SimulatedDisplayServices.h"
#include "platform/folders/SpecialFolders.h"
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

QJsonObject ReadMachine(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw InvalidArgumentException(QStringLiteral("Simulated platform ") + path +
                                   QStringLiteral(": cannot be read: ") + file.errorString());
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (!document.isObject())
    throw InvalidArgumentException(QStringLiteral("Simulated platform ") + path +
                                   QStringLiteral(": not a JSON object: ") + error.errorString());
  return document.object();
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

// The machine's displays, as a display fixture: everything but the startup
// disk.
void InstallDisplays(const LaunchOptions& options, QJsonObject machine) {
  if (options.simulatedPlatformFile.isEmpty()) {
    Platform::SetDisplayServices(CreateDisplayServices());
  } else {
    machine.remove(QStringLiteral("bootVolume"));
    Platform::SetDisplayServices(
        SimulatedDisplayServices::FromFixture(machine, options.simulatedPlatformFile));
  }
  // Modes an earlier run applied for itself only go back before the first
  // display list is read.
  const FolderItem support = FolderItemExtension::GetLocalSupportFileTQR(true, true, QStringList());
  if (!support.IsNone() && QDir().mkpath(support.NativePath()))
    Platform::displayServices().SetPendingRevertFolder(support.NativePath());
  Platform::displayServices().ReplayPendingRevert();
}

}  // namespace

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

void InstallPlatform(const LaunchOptions& options) {
  QJsonObject machine;
  if (!options.simulatedPlatformFile.isEmpty())
    machine = ReadMachine(options.simulatedPlatformFile);
  // The display goes away at the end of many sessions: the program did not
  // crash, and the next launch must not say it did.
  Platform::EndProcessWhenTheDisplayIsLost([] { GlobalMethods::quitHooks().markCleanShutdown(); });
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
      case Platform::Service::DisplayServices:
        InstallDisplays(options, machine);
        break;
      default:
        entry.installReal();
        break;
    }
  }
}

void ReleasePlatform() {
  XdgFolders::ResetRoots();
  gScratch.reset();
  Platform::ReleaseQtBackedServices();
}

}  // namespace PlatformSetup
