#pragma once
// The settings window's Updates pane as far as the window needs it: it sets
// its own height when it opens and fills itself from the preferences,
// writing each change at once. The window loads and saves nothing for it.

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
