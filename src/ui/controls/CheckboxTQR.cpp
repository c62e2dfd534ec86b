#include "ui/controls/CheckboxTQR.h"

namespace {
// Our visual states are unchecked 0, checked 1, indeterminate 2; Qt numbers
// the last two the other way round.
Qt::CheckState ToQt(int state) {
  switch (state) {
    case 1:
      return Qt::Checked;
    case 2:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

int FromQt(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}
}  // namespace

CheckboxTQR::CheckboxTQR(QWidget* parent) : QCheckBox(parent) {
  // The base control notifies synchronously, from inside setCheckState.
  connect(this, &QCheckBox::stateChanged, this, [this] { BaseStateChanged(); });
}

bool CheckboxTQR::Value() const { return State() == 1; }

void CheckboxTQR::SetValue(bool value) { ChangeState(value ? 1 : 0); }

int CheckboxTQR::State() const { return FromQt(checkState()); }

void CheckboxTQR::SetState(int state) { ChangeState(state); }

void CheckboxTQR::SetIndeterminate() { ChangeState(2); }

void CheckboxTQR::ValueChanged() {
  if (onValueChanged) onValueChanged();
}

void CheckboxTQR::BaseStateChanged() {
  // Only code makes the box indeterminate; clicks go between the other two.
  if (checkState() != Qt::PartiallyChecked) setTristate(false);
  if (!ActionPaused) ValueChanged();
}

void CheckboxTQR::ChangeState(int state) {
  // Restores the pause also when the owner's handler throws.
  struct Pause {
    explicit Pause(bool& flag) : flag(flag), saved(flag) { flag = true; }
    ~Pause() { flag = saved; }
    bool& flag;
    bool saved;
  } pause(ActionPaused);
  if (state == 2) setTristate(true);
  setCheckState(ToQt(state));
  ValueChanged();
}
