#pragma once
// A crash folder of its own, the simulated contacts, panels, launcher and
// workspace, and a form in its window, for the bug-report tests.

#include <QApplication>
#include <QPointer>

#include "platform/contacts/ContactsService.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/launcher/AppLauncher.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/workspace/Workspace.h"
#include "services/bugreport/ccBugReporter.h"
#include "services/crash/CrashTestSupport.h"
#include "services/wndBugReporterInteractive.h"

class BugReportTest : public CrashTest {
 protected:
  // A form holding typed text asks before it closes; these answers drop it.
  static void AnswerDontSave() {
    auto dialogs = std::make_unique<RecordingMessageDialogs>();
    dialogs->dialogAnswers = {DialogButton::Alternate, DialogButton::Alternate};
    Platform::SetMessageDialogs(std::move(dialogs));
  }

  void SetUp() override {
    CrashTest::SetUp();
    BugReporter::Initialize();
    BugReporter::MarkCleanShutdown();
    auto contacts = std::make_unique<SimulatedContacts>();
    Contacts = contacts.get();
    Platform::SetContacts(std::move(contacts));
    auto panels = std::make_unique<RecordingFilePanels>();
    Panels = panels.get();
    Platform::SetFilePanels(std::move(panels));
    auto launcher = std::make_unique<SimulatedAppLauncher>();
    Launcher = launcher.get();
    Platform::SetAppLauncher(std::move(launcher));
    auto workspace = std::make_unique<RecordingWorkspace>();
    Desk = workspace.get();
    Platform::SetWorkspace(std::move(workspace));
    auto preferences = std::make_unique<SimulatedPreferences>();
    Preferences = preferences.get();
    Platform::SetPreferences(std::move(preferences));
    savedNetworkConnected = ccBugReporter::NetworkConnected();
    ccBugReporter::NetworkConnected() = [this] { return networkUp; };
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<wndBugReporterInteractive*>(widget)) delete widget;
    ccBugReporter::NetworkConnected() = savedNetworkConnected;
    Platform::SetContacts(std::make_unique<SimulatedContacts>());
    CrashTest::TearDown();
  }

  // A new window of the style, set up as its opener does.
  ccBugReporter* Open(qint64 style, const QString& crashLog = {}) {
    window = new wndBugReporterInteractive();
    ccBugReporter* form = window->myBugReporter();
    form->TheCrashLog = crashLog;
    form->ReporterStyle = style;
    form->ConfigureControls();
    return form;
  }
  // Writes a report file into the crash folder.
  FolderItem Report(const QString& name, const QByteArray& text) {
    Write(Crash(name), text);
    return FolderItem(Crash(name));
  }

  SimulatedContacts* Contacts = nullptr;
  RecordingFilePanels* Panels = nullptr;
  SimulatedAppLauncher* Launcher = nullptr;
  RecordingWorkspace* Desk = nullptr;
  SimulatedPreferences* Preferences = nullptr;
  QPointer<wndBugReporterInteractive> window;
  bool networkUp = true;
  std::function<bool()> savedNetworkConnected;
};
