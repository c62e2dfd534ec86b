#pragma once
// One entry of the Help menu's list of the maker's other installed
// applications: always available, and choosing it starts its application.

#include "app/DesktopMenuItemTQR.h"
#include "platform/launcher/InstalledApplications.h"

class BusinessNSStatusMenuItemTQR : public DesktopMenuItemTQR {
  Q_OBJECT

 public:
  using DesktopMenuItemTQR::DesktopMenuItemTQR;

  // The identifier of the application the entry stands for.
  QString BundleUID;
  // The application itself.
  InstalledApplication Tag;

  // Starts the application (a running one usually comes forward). A launch
  // that fails is logged. Not handled: nothing further runs.
  bool MenuItemSelected() override;

 protected:
  void MenuBarSelected() override { Enable(); }
};
