#pragma once
// The places the program keeps and finds its own files. Tests install the
// simulated backend over their own temporary folders, so no test touches the
// user's real folders.

#include <QString>
#include <memory>

class SpecialFolders {
 public:
  virtual ~SpecialFolders() = default;
  // The per-user application-data folder; the support folder is the bundle
  // identifier inside it.
  virtual QString ApplicationData() const = 0;
  // Where temporary items go.
  virtual QString Temporary() const = 0;
  // The installed resources of the application.
  virtual QString Resources() const = 0;
  // The folder that holds the executable: resources lying beside it are found
  // too (a build tree or an unpacked archive).
  virtual QString BesideExecutable() const = 0;
};

// $XDG_DATA_HOME (default ~/.local/share), the system's temporary folder, and
// <prefix>/share/<bundle id> for an executable in <prefix>/bin.
class LinuxSpecialFolders : public SpecialFolders {
 public:
  QString ApplicationData() const override;
  QString Temporary() const override;
  QString Resources() const override;
  QString BesideExecutable() const override;
};

// Every place set by the test; an unset place is empty, so nothing is found
// there and nothing is written.
class SimulatedSpecialFolders : public SpecialFolders {
 public:
  QString ApplicationData() const override { return applicationData; }
  QString Temporary() const override { return temporary; }
  QString Resources() const override { return resources; }
  QString BesideExecutable() const override { return besideExecutable; }

  QString applicationData;
  QString temporary;
  QString resources;
  QString besideExecutable;
};

namespace Platform {
// The simulated backend with no places until start-up installs the real one.
SpecialFolders& specialFolders();
void SetSpecialFolders(std::unique_ptr<SpecialFolders> folders);
}  // namespace Platform
