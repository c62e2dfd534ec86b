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
  // Shows the user where login items are managed. May throw a
  // PlatformException.
  virtual void OpenSystemSettingsLoginItems() = 0;
  // False when the system offers no login item for this program at all.
  virtual bool IsAvailable() { return true; }
  // Why the last Register or Unregister failed, as the system put it; empty
  // when it gave no reason.
  virtual QString ErrorDescription() const { return {}; }

  // The login helper of earlier versions, a separate item of its own: asking
  // it off never touches the program's own item. Both may throw a
  // PlatformException.
  virtual void DisableLegacyHelper() {}
  virtual bool LegacyHelperEnabled() { return false; }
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
  // Without a known executable there is nothing to start at login.
  bool IsAvailable() override { return !mExecutablePath.isEmpty(); }
  QString ErrorDescription() const override { return mError; }

  QString EntryPath() const;
  // The whole file that Register writes.
  QByteArray EntryContent() const;

 private:
  bool Fail(const QString& description);

  QString mExecutablePath;
  QString mEntryName;
  QString mError;
};

// Scripted by tests, with the states Linux has no use for.
class SimulatedLoginItem : public LoginItemService {
 public:
  int Status() override;
  bool Register() override;
  bool Unregister() override;
  void OpenSystemSettingsLoginItems() override;
  bool IsAvailable() override { return available; }
  QString ErrorDescription() const override { return errorDescription; }
  void DisableLegacyHelper() override;
  bool LegacyHelperEnabled() override;

  int status = LoginItemStatus::kNotRegistered;
  // The status a successful Register leaves: enabled, or waiting for approval.
  int statusAfterRegister = LoginItemStatus::kEnabled;
  bool registerFails = false;
  bool unregisterFails = false;
  bool statusThrows = false;
  bool available = true;
  bool openSettingsThrows = false;
  // Given as the reason of a failed Register or Unregister.
  QString errorDescription;
  int registerCalls = 0;
  int unregisterCalls = 0;
  int openSettingsCalls = 0;

  // The earlier helper: whether it is on, whether asking it off works, and
  // whether either question throws.
  bool legacyEnabled = false;
  bool legacyStaysEnabled = false;
  bool legacyThrows = false;
  int disableLegacyCalls = 0;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
LoginItemService& loginItem();
void SetLoginItem(std::unique_ptr<LoginItemService> service);
}  // namespace Platform
