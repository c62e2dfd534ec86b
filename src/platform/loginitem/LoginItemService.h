#pragma once
// The main application's own login item: whether the desktop session starts
// the program when the user logs in, and switching that on and off.

#include <QString>
#include <memory>

namespace LoginItemStatus {
inline constexpr int kNotRegistered = 0;
inline constexpr int kEnabled = 1;
inline constexpr int kRequiresApproval = 2;  // registered, waiting for the user
inline constexpr int kNotFound = 3;
}  // namespace LoginItemStatus

class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  // One of the LoginItemStatus values. May throw a PlatformException.
  virtual int Status() = 0;
  // True on success. May throw a PlatformException.
  virtual bool Register() = 0;
  virtual bool Unregister() = 0;
  // Shows the user where login items are managed.
  virtual void OpenSystemSettingsLoginItems() = 0;
};

// An XDG autostart entry, <config home>/autostart/<entry name>.desktop, whose
// Exec line starts the given executable. An entry that is missing, disabled,
// unreadable or starts another program counts as not registered; registering
// rewrites it whole.
class XdgAutostartLoginItem : public LoginItemService {
 public:
  explicit XdgAutostartLoginItem(QString executablePath, QString entryName = {});
  int Status() override;
  bool Register() override;
  bool Unregister() override;
  void OpenSystemSettingsLoginItems() override;

  QString EntryPath() const;
  // The whole file that Register writes.
  QByteArray EntryContent() const;

 private:
  QString mExecutablePath;
  QString mEntryName;
};

// Scripted by tests, with the states Linux has no use for.
class SimulatedLoginItem : public LoginItemService {
 public:
  int Status() override;
  bool Register() override;
  bool Unregister() override;
  void OpenSystemSettingsLoginItems() override { ++openSettingsCalls; }

  int status = LoginItemStatus::kNotRegistered;
  // The status a successful Register leaves: enabled, or waiting for approval.
  int statusAfterRegister = LoginItemStatus::kEnabled;
  bool registerFails = false;
  bool unregisterFails = false;
  bool statusThrows = false;
  int registerCalls = 0;
  int unregisterCalls = 0;
  int openSettingsCalls = 0;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
LoginItemService& loginItem();
void SetLoginItem(std::unique_ptr<LoginItemService> service);
}  // namespace Platform
