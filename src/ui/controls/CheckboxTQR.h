#pragma once
// A check box that raises ValueChanged exactly once per change, whether the
// user clicked it or code set it, also when code sets the state it has.

#include <QCheckBox>
#include <QVariant>
#include <functional>

class CheckboxTQR : public QCheckBox {
 public:
  explicit CheckboxTQR(QWidget* parent = nullptr);

  // Visual states: unchecked 0, checked 1, indeterminate 2.
  virtual bool Value() const;
  virtual void SetValue(bool value);
  virtual int State() const;
  virtual void SetState(int state);
  virtual void SetIndeterminate();

  // The owner's handler; none means nothing happens.
  std::function<void()> onValueChanged;
  QVariant Tag;

 protected:
  virtual void ValueChanged();

 private:
  void BaseStateChanged();
  void ChangeState(int state);

  bool ActionPaused = false;
};
