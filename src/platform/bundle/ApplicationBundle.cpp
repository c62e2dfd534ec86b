#include "platform/bundle/ApplicationBundle.h"

#include <QCoreApplication>

#include "BuildInfo.h"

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
namespace {
std::unique_ptr<ApplicationBundle>& Current() {
  static std::unique_ptr<ApplicationBundle> bundle = std::make_unique<SimulatedApplicationBundle>();
  return bundle;
}
}  // namespace

ApplicationBundle& applicationBundle() { return *Current(); }
void SetApplicationBundle(std::unique_ptr<ApplicationBundle> bundle) {
  Current() = std::move(bundle);
}
}  // namespace Platform
