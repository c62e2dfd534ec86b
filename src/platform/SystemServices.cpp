/*
 * Puts in the real backends of seven services, one setter after another. The same seven pairs open
 * the list in PlatformServices.cpp, so a backend changed here has to be changed there too.
 */
#include "platform/SystemServices.h"

#include <QCoreApplication>

#include "platform/activation/ApplicationActivation.h"
#include "platform/automation/FileManagerAutomation.h"
#include "platform/bookmarks/HomeBookmarks.h"
#include "platform/dialogs/MessageDialogs.h"
#include "platform/loginitem/LoginItemService.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sysinfo/SystemInfo.h"

namespace Platform {
void InstallLinuxSystemServices() {
  SetSystemInfo(std::make_unique<LinuxSystemInfo>());
  SetSandbox(std::make_unique<LinuxSandbox>());
  SetActivation(std::make_unique<LinuxApplicationActivation>());
  // Needs the application object, which knows the executable's path.
  SetLoginItem(std::make_unique<XdgAutostartLoginItem>(QCoreApplication::applicationFilePath()));
  SetHomeBookmarks(std::make_unique<LinuxHomeBookmarks>());
  SetMessageDialogs(std::make_unique<QtMessageDialogs>());
  SetFileManagerAutomation(std::make_unique<LinuxFileManagerAutomation>());
}
}  // namespace Platform
