#pragma once
// The desktop's file manager and bell, as the file helpers use them. Tests
// install the recorder.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Opens a file-manager window showing the item. Raises PlatformException
  // when the desktop refuses.
  virtual void RevealInFileManager(const QString& path) = 0;
  virtual void Beep() = 0;
};

// The item selected in the desktop's file manager, asked on the session bus
// (org.freedesktop.FileManager1.ShowItems); where no file manager answers
// there, its folder opened through the desktop's URL handler.
class LinuxWorkspace : public Workspace {
 public:
  // The bus to ask and the folder opener; the session bus and the desktop's
  // URL handler unless a test brings its own.
  explicit LinuxWorkspace(std::function<QDBusConnection()> bus = {},
                          std::function<bool(const QUrl&)> openFolder = {});
  void RevealInFileManager(const QString& path) override;
  void Beep() override;

 private:
  bool ShowItem(const QString& path);
  std::function<QDBusConnection()> mBus;
  std::function<bool(const QUrl&)> mOpenFolder;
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
