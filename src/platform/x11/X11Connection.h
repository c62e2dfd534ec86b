#pragma once
// The one connection to the X server that the program's own X code shares
// (global shortcuts, the tray's colours, RandR, window frames). While Qt
// shows on X it is Qt's connection: no second client library, buffers and
// event stream, and the events come through Qt's native event filter.
// Otherwise it is a connection opened by display name, read through a
// socket notifier. Main thread only: taking a connection or adding a
// listener on another thread ends the process.
//
// Qt selects its own events on the root window and the tray manager's
// window, and an event mask given to a window replaces what the same
// client selected before: add events with SelectEvents only. Errors of
// requests without a reply reach Qt, which logs them: send the checked
// variant of a request that may fail and check or discard it.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <list>
#include <memory>

class QObject;
class QSocketNotifier;
class RootChangeGate;

class X11Connection {
 public:
  // Called with each event read from the connection; true when the event
  // was for the listener alone and Qt need not see it.
  using Listener = std::function<bool(const xcb_generic_event_t& event)>;
  // An event as the protocol carries it. xcb_send_event copies 32 bytes
  // whatever it is given, and several of xcb's event structs are shorter
  // (a ConfigureNotify's is 28): build the event in one of these, zeroed.
  using WireEvent = std::array<char, 32>;

  // Qt's connection while the application shows on X; null otherwise. One
  // for the process while anything holds it.
  static std::shared_ptr<X11Connection> ForApplication();
  // A connection of its own to the named display (empty: $DISPLAY); null
  // with the reason when no server answers there.
  static std::shared_ptr<X11Connection> Open(const QByteArray& displayName, QString* why);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* get() const { return mConnection; }
  const xcb_screen_t& Screen() const { return *mScreen; }
  xcb_window_t Root() const { return mScreen->root; }
  int ScreenNumber() const { return mScreenNumber; }
  QByteArray DisplayName() const { return mDisplayName; }
  // False once the server has gone away.
  bool IsAlive() const;
  // Whether this is Qt's connection, whose events Qt reads.
  bool IsApplications() const { return !mOwned; }

  // The listener hears every event from now on until Unlisten; `lost` is
  // called once if the server goes away (Qt ends the process itself when
  // its own connection breaks).
  int Listen(Listener listener, std::function<void()> lost = {});
  void Unlisten(int id);

  // Adds the events to those this client hears from the window, keeping
  // what else on the connection selected there. A window that is gone is
  // left alone.
  void SelectEvents(xcb_window_t window, quint32 mask);

  // Sends the event to this client alone, through the server: it comes
  // back after what the server sent before, marked as sent by a client.
  void SendToSelf(const WireEvent& event);

  // Handles every event that has arrived on a connection of its own (Qt
  // hands over those of its connection by itself).
  void Dispatch();
  // Waits until the server has handled every request so far, then
  // dispatches: the events it sent before have all been heard.
  void Sync();

  // Qt sends a few requests of its own through Xlib (a window's title, a
  // cursor) while it reads the connection itself. Xlib keeps a note of each
  // such request until it next reads a reply, which nothing asks it to do:
  // the notes pile up with every window opened. One round trip through
  // Xlib lets go of them. The display's server must still be there.
  static void SettleXlib(struct _XDisplay* display);
  // The same on Qt's display, when the application shows on X and its
  // server is still there.
  static void SettleApplicationXlib();

 private:
  class QtEvents;
  struct Entry {
    int id;
    Listener listener;
    std::function<void()> lost;
    bool removed = false;
  };
  X11Connection() = default;
  void WatchSocket();
  bool Deliver(const xcb_generic_event_t& event);
  // Delivers what is already queued, without reading the socket.
  void DispatchQueued();
  void CheckLost();
  void Prune();

  xcb_connection_t* mConnection = nullptr;
  bool mOwned = false;  // opened here, not Qt's
  const xcb_screen_t* mScreen = nullptr;
  int mScreenNumber = 0;
  QByteArray mDisplayName;
  std::unique_ptr<QtEvents> mQtEvents;
  std::unique_ptr<QObject> mContext;  // owns the socket notifier and idle hook
  QSocketNotifier* mNotifier = nullptr;
  // On Qt's connection: the root's changes reach Qt coalesced.
  std::unique_ptr<RootChangeGate> mRootGate;
  xcb_window_t mSelf = 0;  // a window of this client's, for SendToSelf
  // A list: listeners may come and go while an event is delivered.
  std::list<Entry> mListeners;
  int mNextId = 1;
  int mDelivering = 0;
  bool mLostTold = false;
};
