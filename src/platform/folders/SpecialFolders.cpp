/*
 * Works out the program's folders by asking Qt afresh on each call, and holds the installed
 * backend that specialFolders() hands out.
 */
#include "platform/folders/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "BuildInfo.h"
#include "platform/ServiceSlot.h"

QString LinuxSpecialFolders::ApplicationData() const {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString LinuxSpecialFolders::Temporary() const { return QDir::tempPath(); }

QString LinuxSpecialFolders::Resources() const {
  // cleanPath folds the ".." in the text alone, without looking at the disk: an executable in
  // /usr/bin gives /usr/share/ plus the bundle identifier, whether or not that folder exists.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                         QString::fromLatin1(BuildInfo::kBundleIdentifier));
}

QString LinuxSpecialFolders::BesideExecutable() const {
  return QCoreApplication::applicationDirPath();
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<SpecialFolders, SimulatedSpecialFolders>(); }
}  // namespace

SpecialFolders& specialFolders() { return *Current(); }
void SetSpecialFolders(std::unique_ptr<SpecialFolders> folders) { Current() = std::move(folders); }
}  // namespace Platform
