#include "foundation/GlobalMethods.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include "BuildInfo.h"
#include "app/App.h"
#include "app/Startup.h"
#include "foundation/NumericText.h"
#include "foundation/RuntimeException.h"
#include "foundation/TextCompare.h"
#include "foundation/ThreadTQR.h"
#include "foundation/UniversalExtension.h"
#include "platform/activation/ApplicationActivation.h"
#include "platform/bookmarks/HomeBookmarks.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"
#include "services/BugReporter.h"
#include "ui/windowing/WindowTQR.h"

namespace GlobalMethods {

std::shared_ptr<QRandomGenerator> MasterRandom;
QUrl xHomeURL;
bool xHomeWasAccessed = false;

namespace {
QList<qint64> ThreeParts(const QString& version) {
  QList<qint64> parts = UniversalExtension::SplitIntegerArrayTQR(version, QStringLiteral("."));
  parts.resize(3);
  return parts;
}

bool IsLoginItemOn(int status) {
  return status == LoginItemStatus::kEnabled || status == LoginItemStatus::kRequiresApproval;
}
}  // namespace

int CompareVersions(const QString& a, const QString& b) {
  const QList<qint64> left = ThreeParts(a);
  const QList<qint64> right = ThreeParts(b);
  for (int i = 0; i < 3; ++i) {
    if (right[i] < left[i]) return 1;
    if (left[i] < right[i]) return -1;
  }
  return 0;
}

bool IsAtLeastOSVersion(const QString& version) {
  return CompareVersions(version, GetSystemVersion(true)) != 1;
}

QString GetSystemVersion(bool numericOnly) {
  const SystemInfo& info = Platform::systemInfo();
  const OSVersion v = info.OperatingSystemVersion();
  const QString numbers = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch);
  return numericOnly ? numbers : info.OSName() + QLatin1Char(' ') + numbers;
}

bool CBool(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return false;
  // Lists, dictionaries and other objects have no text form: "any other value".
  if (!value.canConvert<QString>()) return true;
  const QString text = value.metaType().id() == QMetaType::Bool
                           ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                           : value.toString();
  if (text.isEmpty() || TextEquals(text, QStringLiteral("false")) ||
      TextEquals(text, QStringLiteral("no")) || TextEquals(text, QStringLiteral("off")))
    return false;
  const bool isNumber =
      value.metaType().id() != QMetaType::Bool && value.metaType().id() != QMetaType::QString &&
      value.metaType().id() != QMetaType::QByteArray && value.canConvert<double>();
  if (isNumber) return value.toDouble() != 0.0;
  if (NumericText::IsDecimalNumber(text)) return text.toDouble() != 0.0;
  return true;
}

QString GetBundleName() {
  // The product's name is built in, as a bundle's name would be.
  const QString name = QString::fromUtf8(BuildInfo::kProductName);
  return name.isEmpty() ? QString::fromUtf8(BuildInfo::kProductLabel) : name;
}

int GetMenuBarHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) throw NilObjectException(QStringLiteral("There is no screen."));
  return screen->availableGeometry().top() - screen->geometry().top();
}

QString GenerateUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

void RaiseNewException(const QString& message) { throw RuntimeException(message, 13371337); }

void KillExternalTQR(ThreadTQR* thread) {
  if (!thread) throw NilObjectException();
  switch (thread->ThreadState()) {
    case ThreadTQR::ThreadStates::Running:
    case ThreadTQR::ThreadStates::Paused:
    case ThreadTQR::ThreadStates::Sleeping:
      // A stop opens the gate of a paused or sleeping worker itself; resuming
      // it first would let a real thread run on before the stop arrives.
      thread->Stop();
      break;
    case ThreadTQR::ThreadStates::Waiting:
    case ThreadTQR::ThreadStates::NotRunning:
      break;
  }
}

void HideDockIcon() {
  ApplicationActivation& activation = Platform::activation();
  activation.TransformToUIElement();
  activation.SetActivationPolicy(ActivationPolicy::kAccessory);
}

QString LiteralAsStringTQR(const QString& text) { return text; }

int Win32FixFontSize(const QString&, int size) { return size; }

QString GetFixedWidthSystemFont() {
  // The names are gathered once; a new platform backend (in tests) starts over.
  static quint64 cachedGeneration = 0;
  static QSet<QString> installed;
  if (cachedGeneration != Platform::SystemInfoGeneration()) {
    installed.clear();
    for (const QString& name : Platform::systemInfo().InstalledFontNames())
      if (!name.isEmpty()) installed.insert(name.toLower());
    cachedGeneration = Platform::SystemInfoGeneration();
  }
  for (const char* preferred : {"Menlo", "Monaco", "Courier New", "Courier"})
    if (installed.contains(QString::fromLatin1(preferred).toLower()))
      return QString::fromLatin1(preferred);
  for (const QString& name : Platform::systemInfo().InstalledFontNames())
    if (name.toLower().contains(QLatin1String("mono"))) return name;
  return QStringLiteral("System");
}

bool IsSandboxed() {
  try {
    const QVariant value = Platform::sandbox().SandboxEntitlement();
    return value.metaType().id() == QMetaType::Bool && value.toBool();
  } catch (...) {
    return false;
  }
}

bool LoginHelperMainAppEnabledTQR(const QString&) {
  try {
    return IsLoginItemOn(Platform::loginItem().Status());
  } catch (...) {
    return false;
  }
}

bool LoginHelperMainAppEnabledTQR(bool enable, const QString&, const QString&) {
  try {
    LoginItemService& item = Platform::loginItem();
    if (IsLoginItemOn(item.Status()) == enable) return true;
    if (!(enable ? item.Register() : item.Unregister())) return false;
    if (item.Status() == LoginItemStatus::kRequiresApproval) item.OpenSystemSettingsLoginItems();
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
QuitHooks DefaultQuitHooks() {
  QuitHooks hooks;
  hooks.savePreferences = [] {};
  hooks.markCleanShutdown = [] { BugReporter::MarkCleanShutdown(); };
  hooks.closeSingleInstance = [] { Startup::SingleInstanceCloseMutex(); };
  return hooks;
}

void StopHomeFolderAccess() {
  if (!xHomeWasAccessed || xHomeURL.isEmpty()) return;
  Platform::homeBookmarks().StopAccessing(xHomeURL);
  xHomeWasAccessed = false;
}
}  // namespace

QuitHooks& quitHooks() {
  static QuitHooks hooks = DefaultQuitHooks();
  return hooks;
}

void ResetQuitHooks() { quitHooks() = DefaultQuitHooks(); }

void ForceQuit() {
  quitHooks().markCleanShutdown();
  App::Current().Terminate();
}

void PerformAlmostQuit() {
  StopHomeFolderAccess();

  // The windows as they were when the quit began; closing one may close others.
  QList<QPointer<QWidget>> snapshot;
  for (QWidget* window : Windowing::ApplicationWindows()) snapshot << QPointer<QWidget>(window);
  for (const QPointer<QWidget>& window : snapshot) {
    if (!window) continue;
    auto* ours = qobject_cast<WindowTQR*>(window.data());
    window->close();
    if (ours && window && !ours->ClosedForSureTQR) {
      // The close was refused, most likely over unsaved changes: drop them.
      ours->setWindowModified(false);
      ours->close();
    }
  }

  if (!App::Current().QuitWithoutSaving) quitHooks().savePreferences();
  quitHooks().markCleanShutdown();
  quitHooks().closeSingleInstance();
}

}  // namespace GlobalMethods
