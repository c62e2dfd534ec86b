#pragma once
// Global shortcuts on X11: a passive key grab on the root window, on a
// connection of our own so that it works whatever Qt's platform is. The key
// is found by its keysym in the server's keyboard map, and each shortcut is
// grabbed with NumLock and CapsLock on and off.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include "platform/hotkey/HotKeyService.h"

class QSocketNotifier;
struct _XDisplay;

class X11HotKeyService : public QObject, public HotKeyService {
  Q_OBJECT

 public:
  // Connects to the named X display (empty: the default one). Raises
  // PlatformException when there is no X server to talk to.
  explicit X11HotKeyService(const QByteArray& displayName);
  ~X11HotKeyService() override;

  // The service on the X display the application shows on; null when the
  // application does not run on X11.
  static std::unique_ptr<X11HotKeyService> ForApplication();

  int Register(quint32 keysym, int modifiers, Handler handler) override;
  void Unregister(int id) override;

  // Handles every event the server has sent; the socket notifier calls it.
  void ProcessEvents();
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

  void ReadModifierMasks();
  quint16 MaskOf(int modifiers) const;
  QList<quint16> LockVariants() const;
  void Ungrab(const Grab& grab);
  void HandleKey(quint8 keycode, quint16 state, bool pressed);

  _XDisplay* mDisplay = nullptr;
  void* mConnection = nullptr;  // xcb_connection_t, owned by mDisplay
  void* mSymbols = nullptr;     // xcb_key_symbols_t
  quint32 mRoot = 0;
  QSocketNotifier* mNotifier = nullptr;
  quint16 mAltMask = 0;
  quint16 mSuperMask = 0;
  quint16 mNumLockMask = 0;
  QList<Grab> mGrabs;
  int mNextId = 1;
};
