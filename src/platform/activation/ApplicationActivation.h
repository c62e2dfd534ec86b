#pragma once
// The application's standing among the desktop's applications: its activation
// policy, its task-bar presence and bringing it to the front.

#include <QStringList>
#include <memory>

class QWidget;

namespace ActivationPolicy {
inline constexpr int kRegular = 0;
inline constexpr int kAccessory = 1;  // no task-bar entry, may show windows
inline constexpr int kProhibited = 2;
}  // namespace ActivationPolicy

class ApplicationActivation {
 public:
  virtual ~ApplicationActivation() = default;
  // Makes the process a background application with a user interface.
  virtual void TransformToUIElement() = 0;
  virtual void SetActivationPolicy(int policy) = 0;
  virtual int ActivationPolicy() const = 0;
  // Makes the application the active one even when another is in front.
  virtual void ActivateIgnoringOtherApps() = 0;
  // Whether one of the application's windows is the desktop's active one.
  virtual bool IsFrontmost() = 0;
  // Whether the application declares itself a background application with a
  // user interface in its own description.
  virtual bool DeclaresUIElement() = 0;
};

// A tray application on Linux has no dock icon to hide; activating raises the
// application's front window, if it shows one.
class LinuxApplicationActivation : public ApplicationActivation {
 public:
  void TransformToUIElement() override {}
  void SetActivationPolicy(int policy) override { mPolicy = policy; }
  int ActivationPolicy() const override { return mPolicy; }
  void ActivateIgnoringOtherApps() override;
  bool IsFrontmost() override;
  // The window activating brings to the front: the active one, else a shown
  // window of the program's own; none when only the tray icon shows.
  static QWidget* FrontWindow();
  // Linux applications carry no such declaration.
  bool DeclaresUIElement() override { return false; }

 private:
  int mPolicy = ActivationPolicy::kRegular;
};

// Records each call, in order, as a short text.
class SimulatedApplicationActivation : public ApplicationActivation {
 public:
  void TransformToUIElement() override { calls << "TransformToUIElement"; }
  void SetActivationPolicy(int policy) override;
  int ActivationPolicy() const override { return policy; }
  void ActivateIgnoringOtherApps() override { calls << "ActivateIgnoringOtherApps"; }
  bool IsFrontmost() override {
    calls << "IsFrontmost";
    return frontmost;
  }
  bool DeclaresUIElement() override {
    calls << "DeclaresUIElement";
    return uiElement;
  }

  int policy = ActivationPolicy::kRegular;
  bool frontmost = true;
  bool uiElement = false;
  QStringList calls;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
ApplicationActivation& activation();
void SetActivation(std::unique_ptr<ApplicationActivation> activation);
}  // namespace Platform
