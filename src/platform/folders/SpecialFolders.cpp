#include "platform/folders/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "BuildInfo.h"

QString LinuxSpecialFolders::ApplicationData() const {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString LinuxSpecialFolders::Temporary() const { return QDir::tempPath(); }

QString LinuxSpecialFolders::Resources() const {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                         QString::fromLatin1(BuildInfo::kBundleIdentifier));
}

QString LinuxSpecialFolders::BesideExecutable() const {
  return QCoreApplication::applicationDirPath();
}

namespace Platform {
namespace {
std::unique_ptr<SpecialFolders>& Current() {
  static std::unique_ptr<SpecialFolders> folders = std::make_unique<SimulatedSpecialFolders>();
  return folders;
}
}  // namespace

SpecialFolders& specialFolders() { return *Current(); }
void SetSpecialFolders(std::unique_ptr<SpecialFolders> folders) { Current() = std::move(folders); }
}  // namespace Platform
