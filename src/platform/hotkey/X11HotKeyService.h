#pragma once
// Global shortcuts on X11: a passive key grab on the root window, on the
// program's shared X connection. The key is found by its keysym in the
// server's keyboard map, and each shortcut is grabbed with NumLock and
// CapsLock on and off.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

#include "platform/hotkey/HotKeyService.h"
#include "platform/x11/X11Connection.h"

class X11HotKeyService : public QObject, public HotKeyService {
  Q_OBJECT

 public:
  explicit X11HotKeyService(std::shared_ptr<X11Connection> connection);
  // On a connection of its own to the named X display (empty: the default
  // one). Raises PlatformException when there is no X server to talk to.
  explicit X11HotKeyService(const QByteArray& displayName);
  ~X11HotKeyService() override;

  // The service on the X display the application shows on; null when the
  // application does not run on X11.
  static std::unique_ptr<X11HotKeyService> ForApplication();

  int Register(quint32 keysym, int modifiers, Handler handler) override;
  void Unregister(int id) override;

  // Waits until the server has sent every event so far, then handles them.
  void ProcessEventsNow();

 private:
  struct Grab {
    int id = 0;
    QList<quint8> keycodes;
    quint16 mask = 0;
    Handler handler;
    bool down = false;
  };
  // A release that a press of the same key at the same time would make the
  // server's auto-repeat.
  struct HeldRelease {
    quint8 keycode = 0;
    quint32 time = 0;
  };

  void ReadModifierMasks();
  quint16 MaskOf(int modifiers) const;
  QList<quint16> LockVariants() const;
  void Ungrab(const Grab& grab);
  bool Handle(const xcb_generic_event_t& event);
  void HandleKey(quint8 keycode, quint16 state, quint32 time, bool pressed);
  void Report(quint8 keycode, quint16 state, bool pressed);
  void FinishRelease();

  std::shared_ptr<X11Connection> mConnection;
  int mListener = 0;
  void* mSymbols = nullptr;  // xcb_key_symbols_t
  quint16 mAltMask = 0;
  quint16 mSuperMask = 0;
  quint16 mNumLockMask = 0;
  QList<Grab> mGrabs;
  int mNextId = 1;
  std::optional<HeldRelease> mHeldRelease;
};
