/*
 * Replaces a set of platform services with newly made simulated or recording ones, once when the
 * object is made and once when it goes. Platform owns the services; the object keeps plain
 * pointers through which a test scripts them or reads what they recorded. Since the services are
 * global, two of these objects should not be alive at once.
 */
#pragma once
// Gives one test fresh simulated platform services to script, and leaves fresh
// ones behind for the next test.

#include <memory>

#include "platform/activation/ApplicationActivation.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/bookmarks/HomeBookmarks.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/filepanels/FilePanels.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/messagebox/PlainMessageBox.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/systemlog/SystemLog.h"

class SimulatedPlatform {
 public:
  SimulatedPlatform() { Install(); }
  ~SimulatedPlatform() { Install(); }
  SimulatedPlatform(const SimulatedPlatform&) = delete;
  SimulatedPlatform& operator=(const SimulatedPlatform&) = delete;

  // Not owned. A pointer is good until its service is set again, so a test that installs another
  // backend must stop using the matching field.
  SimulatedSystemInfo* info = nullptr;
  SimulatedSandbox* sandbox = nullptr;
  SimulatedApplicationActivation* activation = nullptr;
  SimulatedLoginItem* loginItem = nullptr;
  SimulatedHomeBookmarks* bookmarks = nullptr;
  RecordingMessageDialogs* dialogs = nullptr;
  SimulatedSystemLog* systemLog = nullptr;
  RecordingFilePanels* panels = nullptr;
  RecordingPlainMessageBox* messageBox = nullptr;
  SimulatedFileManagerAutomation* automation = nullptr;

 private:
  // The plain pointer is taken before the move, because service is null afterwards.
  template <typename T, typename Setter>
  T* Put(Setter set) {
    auto service = std::make_unique<T>();
    T* raw = service.get();
    set(std::move(service));
    return raw;
  }
  // Run from the destructor too, it drops whatever backend a test installed itself.
  void Install() {
    info = Put<SimulatedSystemInfo>(Platform::SetSystemInfo);
    sandbox = Put<SimulatedSandbox>(Platform::SetSandbox);
    activation = Put<SimulatedApplicationActivation>(Platform::SetActivation);
    loginItem = Put<SimulatedLoginItem>(Platform::SetLoginItem);
    bookmarks = Put<SimulatedHomeBookmarks>(Platform::SetHomeBookmarks);
    dialogs = Put<RecordingMessageDialogs>(Platform::SetMessageDialogs);
    systemLog = Put<SimulatedSystemLog>(Platform::SetSystemLog);
    panels = Put<RecordingFilePanels>(Platform::SetFilePanels);
    messageBox = Put<RecordingPlainMessageBox>(Platform::SetPlainMessageBox);
    automation = Put<SimulatedFileManagerAutomation>(Platform::SetFileManagerAutomation);
  }
};
