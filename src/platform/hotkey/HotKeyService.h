#pragma once
// Global keyboard shortcuts: a key with modifiers that the desktop reports to
// the program wherever the keyboard focus is, when pressed and when released.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class HotKeyService {
 public:
  // Modifier bits of a shortcut.
  enum Modifier : int { Control = 1, Alt = 2, Shift = 4, Super = 8 };
  // Called with true when the shortcut is pressed and false when its key is
  // released. Auto-repeat while the key is held reports nothing more.
  using Handler = std::function<void(bool pressed)>;

  virtual ~HotKeyService() = default;
  // Registers the shortcut of the key (an X keysym) and modifiers; gives an
  // id for Unregister. Raises PlatformException when the desktop has no
  // global shortcuts or another program holds this one.
  virtual int Register(quint32 keysym, int modifiers, Handler handler) = 0;
  // Ends a registration; unknown ids are ignored.
  virtual void Unregister(int id) = 0;
};

// The shortcuts of tests: registrations kept in a list, key presses played by
// the test, and refusals scripted.
class SimulatedHotKeyService : public HotKeyService {
 public:
  struct Registration {
    int id = 0;
    quint32 keysym = 0;
    int modifiers = 0;
    Handler handler;
  };

  int Register(quint32 keysym, int modifiers, Handler handler) override;
  void Unregister(int id) override;

  // Plays a press or release of a shortcut; false when none is registered.
  bool Press(quint32 keysym, int modifiers);
  bool Release(quint32 keysym, int modifiers);

  // Makes every later registration raise with this message; empty accepts.
  QString refusal;
  QList<Registration> registrations;

 private:
  bool Play(quint32 keysym, int modifiers, bool pressed);
  int mNextId = 1;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
HotKeyService& hotKeys();
void SetHotKeys(std::unique_ptr<HotKeyService> service);
}  // namespace Platform
