#include "platform/bundle/ApplicationBundle.h"

#include <QCoreApplication>

#include "BuildInfo.h"
#include "platform/ServiceSlot.h"

QString LinuxApplicationBundle::ExecutablePath() const {
  // Qt reads /proc/self/exe: the path the process was started from, even
  // when the file has since been removed or replaced.
  return QCoreApplication::applicationFilePath();
}

QDateTime LinuxApplicationBundle::BuildDate() const {
  return ApplicationBundleText::ParseBuildDate(QString::fromLatin1(BuildInfo::kBuildDate));
}

namespace ApplicationBundleText {
QDateTime ParseBuildDate(const QString& stamp) { return QDateTime::fromString(stamp, Qt::ISODate); }
}  // namespace ApplicationBundleText

namespace Platform {
ApplicationBundle& applicationBundle() {
  return *ServiceSlot<ApplicationBundle, SimulatedApplicationBundle>();
}
void SetApplicationBundle(std::unique_ptr<ApplicationBundle> bundle) {
  ServiceSlot<ApplicationBundle, SimulatedApplicationBundle>() = std::move(bundle);
}
}  // namespace Platform
