#include "ui/windows/PrefsPanes.h"

#include "foundation/CorePreferences.h"
#include "ui/controls/CheckboxTQR.h"

namespace {
constexpr int kWidth = 481;
const QString kCheckUpdatesAtStartup = QStringLiteral("CheckUpdatesAtStartup");
}  // namespace

ccSoftwareUpdate::ccSoftwareUpdate(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ccSoftwareUpdate1"));
  chkSUCheckAtStartup = new CheckboxTQR(this);
  chkSUCheckAtStartup->setObjectName(QStringLiteral("chkSUCheckAtStartup"));
  chkSUCheckAtStartup->setText(QStringLiteral("Check for updates on launch"));
  chkSUCheckAtStartup->setGeometry(20, 20, 441, 20);
  chkSUCheckAtStartup->onValueChanged = [this] {
    if (assigning_values) return;
    CorePreferences::SetPrefsValue(kCheckUpdatesAtStartup, chkSUCheckAtStartup->Value(), false, {});
  };
  Opening();
}

void ccSoftwareUpdate::Opening() {
  resize(kWidth, 215);
  const bool was = assigning_values;
  assigning_values = true;
  chkSUCheckAtStartup->SetValue(
      CorePreferences::GetPrefsBoolValue(kCheckUpdatesAtStartup, {}, false));
  assigning_values = was;
}
