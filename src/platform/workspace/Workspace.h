#pragma once
// The desktop's file manager and bell, as the file helpers use them. Tests
// install the recorder.

#include <QString>
#include <QStringList>
#include <memory>

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Opens a file-manager window showing the item. Raises PlatformException
  // when the desktop refuses.
  virtual void RevealInFileManager(const QString& path) = 0;
  virtual void Beep() = 0;
};

// The item's folder through the desktop's URL handler.
class LinuxWorkspace : public Workspace {
 public:
  void RevealInFileManager(const QString& path) override;
  void Beep() override;
};

class RecordingWorkspace : public Workspace {
 public:
  void RevealInFileManager(const QString& path) override;
  void Beep() override { ++beeps; }

  QStringList revealed;
  int beeps = 0;
  // Makes the next reveal raise, as a desktop without a file manager does.
  QString failReveal;
};

namespace Platform {
// The recorder until start-up installs the real one.
Workspace& workspace();
void SetWorkspace(std::unique_ptr<Workspace> workspace);
}  // namespace Platform
