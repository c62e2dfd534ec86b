// Lumetra: a tray utility for display modes.
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BuildInfo.h"
#include "app/App.h"
#include "app/CoreFileTypes.h"
#include "app/InheritedSignals.h"
#include "app/LumetraApplication.h"
#include "app/PlatformSetup.h"
#include "app/Startup.h"
#include "app/StartupHooks.h"
#include "app/TerminationSignals.h"
#include "foundation/ServiceUrl.h"
#include "platform/display/ModeRevertWatcher.h"
#include "platform/instance/InstanceGuard.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "services/BugReporter.h"
#include "ui/windows/MsgBoxTQR.h"

int main(int argc, char** argv) {
  // The watcher of a mode change is no copy of the program: none of the
  // program's start-up runs in it.
  if (argc > 1 && std::strcmp(argv[1], ModeRevertWatcher::kArgument) == 0)
    return ModeRevertWatcher::Main(argc, argv);
  // Before Qt makes its first thread: what the launcher left of the signals
  // would hold for every thread after it.
  InheritedSignals::Reset();
  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  std::vector<QByteArray> storage;
  for (const QString& argument : PlatformSetup::QtArguments(given))
    storage.push_back(argument.toLocal8Bit());
  std::vector<char*> qtArgv;
  for (QByteArray& argument : storage) qtArgv.push_back(argument.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(storage.size());

  // The build's service address (empty: none); CMakeLists.txt validates it.
  ServiceUrl::SetBase(QStringLiteral(LUMETRA_SERVICE_URL));
  LumetraApplication application(qtArgc, qtArgv.data());
  // Without an X server Qt falls back to no display at all: say so rather
  // than that no tray was found, before anything is read or written.
  const QString noDisplay = PlatformSetup::DisplayFailure(given, QGuiApplication::platformName(),
                                                          qEnvironmentVariable("DISPLAY"));
  if (!noDisplay.isEmpty()) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(noDisplay));
    return 1;
  }
  // One copy per user and display. A later start hands over to the running
  // copy before anything reads or writes the user's files: no session
  // marker, no preferences, no pending display changes.
  Platform::SetInstanceGuard(
      LinuxInstanceGuard::ForApplication(QString::fromLatin1(BuildInfo::kBundleIdentifier)));
  if (!Startup::SingleInstanceRegisterMutex())
    return Startup::HandOverToRunningCopy(QApplication::arguments().mid(1));
  CoreFileTypes::Initialize();
  Startup::InstallHooks();
  try {
    PlatformSetup::InstallPlatform(PlatformSetup::ParseArguments(QApplication::arguments()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Lumetra: %s\n", e.what());
    return 2;
  }

  // Every message the platform's box would show goes to the program's own.
  Platform::SetOwnMessageBox([](const QString& text) {
    CoreBasicUI::ShowMsgBoxWindow(text, false, true, false, nullptr);
  });

  int result = 0;
  {
    App app;
    // The end of the session and Ctrl+C quit through the orderly path; one
    // that does not end in time is ended, and the next start knows it did
    // not crash.
    TerminationSignals quitSignals([&app](int) { app.RequestQuit(); }, nullptr,
                                   TerminationSignals::kGrace, &BugReporter::MarkForcedEnd);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&app] { app.Terminate(); });
    QTimer::singleShot(0, &application, [&app] { app.Opening(); });
    result = QApplication::exec();
  }
  Startup::ReleaseTimers();
  PlatformSetup::ReleasePlatform();
  return result;
}
