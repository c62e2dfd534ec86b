#pragma once
// The desktop's status area (the system tray): whether there is one, and the
// program's one item in it.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>

class QSystemTrayIcon;

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // Whether the desktop offers a status area at all.
  virtual bool IsAvailable() const = 0;
  // Makes the item; false when the desktop refuses it. Nothing shows until
  // it is configured.
  virtual bool CreateItem() = 0;
  // Gives the item its image and tool tip and shows it.
  virtual void Configure(const QIcon& image, const QString& toolTip) = 0;
  // Takes the item out of the status area. Raises PlatformException when the
  // desktop fails to.
  virtual void CloseItem() = 0;
  virtual bool HasItem() const = 0;
};

// A QSystemTrayIcon in the freedesktop system tray.
class QtStatusBar : public StatusBar {
 public:
  QtStatusBar();
  ~QtStatusBar() override;
  bool IsAvailable() const override;
  bool CreateItem() override;
  void Configure(const QIcon& image, const QString& toolTip) override;
  void CloseItem() override;
  bool HasItem() const override;

 private:
  std::unique_ptr<QSystemTrayIcon> mItem;
};

// Scripted by tests: a status area that may be missing or refuse the item,
// and a record of what it was asked.
class SimulatedStatusBar : public StatusBar {
 public:
  bool IsAvailable() const override { return available; }
  bool CreateItem() override;
  void Configure(const QIcon& image, const QString& toolTip) override;
  void CloseItem() override;
  bool HasItem() const override { return hasItem; }

  bool available = true;
  bool refuseItem = false;
  // Makes the next close raise with this message.
  QString failClose;

  bool hasItem = false;
  bool shown = false;
  QIcon image;
  QString toolTip;
  QStringList calls;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
StatusBar& statusBar();
void SetStatusBar(std::unique_ptr<StatusBar> bar);
}  // namespace Platform
