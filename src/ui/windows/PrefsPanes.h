#pragma once
// The settings window's Updates and Debug panes as far as the window needs
// them: each sets its own height when it opens and fills itself from the
// preferences, writing each change at once. The window loads and saves
// nothing for them.

#include <QWidget>

class CheckboxTQR;

// The software-update pane.
class ccSoftwareUpdate : public QWidget {
  Q_OBJECT

 public:
  explicit ccSoftwareUpdate(QWidget* parent);
  // Sets the height and loads the settings.
  void Opening();

  CheckboxTQR* chkSUCheckAtStartup = nullptr;
  bool assigning_values = false;
};

// The advanced and debugging pane.
class ccDebugSettings : public QWidget {
  Q_OBJECT

 public:
  explicit ccDebugSettings(QWidget* parent);
  void Opening();

  bool assigning_values = false;
};
