#pragma once
// The desktop's installed applications, found by their identifier, and
// starting one of them.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// An installed application as its desktop entry describes it.
struct InstalledApplication {
  QString id;              // the identifier it was found by
  QString executable;      // absolute path of the program it starts
  QStringList arguments;   // the rest of its command line
  QString name;            // what the desktop shows for it
  QString icon;            // an icon-theme name or an absolute path; may be empty
  QStringList onlyShowIn;  // the desktops it is meant for; empty: any
  QStringList notShowIn;   // the desktops it is not meant for
};

// Whether an application is meant for a session of these desktops (the
// names of XDG_CURRENT_DESKTOP): not when one of them is excluded, and when it
// names desktops of its own only if one of them is running.
bool IsMeantFor(const InstalledApplication& application, const QStringList& desktops);

class InstalledApplications {
 public:
  virtual ~InstalledApplications() = default;
  // The installed application with this identifier (letter case ignored),
  // or nothing when none is installed or its program is missing.
  virtual std::optional<InstalledApplication> FindApplication(const QString& id) = 0;
  // Starts the application with its argument list, never through a shell.
  // Raises PlatformException when it cannot be started.
  virtual void Launch(const InstalledApplication& application) = 0;
};

// Desktop entries "<id>.desktop" in the XDG application folders, the user's
// first; an entry that is hidden, not an application or whose program cannot
// be found counts as not installed. Field codes of Exec are expanded as for a
// start without files. What was found is kept until a folder changes, so
// asking again at every opening of a menu stays cheap.
class XdgInstalledApplications : public InstalledApplications {
 public:
  // folders: where to look, in order; empty means the XDG application folders.
  explicit XdgInstalledApplications(QStringList folders = {});
  std::optional<InstalledApplication> FindApplication(const QString& id) override;
  void Launch(const InstalledApplication& application) override;

 private:
  QStringList mFolders;
  // The folders and their change times when mFound was filled.
  QStringList mStamp;
  QHash<QString, std::optional<InstalledApplication>> mFound;
};

// The applications a test installs; records what was launched.
class SimulatedInstalledApplications : public InstalledApplications {
 public:
  std::optional<InstalledApplication> FindApplication(const QString& id) override;
  void Launch(const InstalledApplication& application) override;

  QList<InstalledApplication> installed;
  QStringList lookups;
  QList<InstalledApplication> launched;
  // Makes the next launch raise with this message.
  QString failLaunch;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
InstalledApplications& installedApplications();
void SetInstalledApplications(std::unique_ptr<InstalledApplications> launcher);
}  // namespace Platform
