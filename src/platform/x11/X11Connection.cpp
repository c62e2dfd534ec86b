#include "platform/x11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cstdlib>

#include "platform/x11/RootChangeGate.h"

// Xlib last, for its macros that read Qt's display: they clash with Qt's names.
#include <X11/Xlib.h>

// Qt reads its connection on a thread of its own and hands each event to the
// native event filters on the main thread, before it handles it itself.
class X11Connection::QtEvents : public QAbstractNativeEventFilter {
 public:
  explicit QtEvents(X11Connection* connection) : mConnection(connection) {
    qGuiApp->installNativeEventFilter(this);
  }
  ~QtEvents() override {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    return type == "xcb_generic_event_t" &&
           mConnection->Deliver(*static_cast<const xcb_generic_event_t*>(message));
  }

 private:
  X11Connection* mConnection;
};

namespace {

// Nothing here is locked and Qt hands its events over on the main thread: a
// call from another thread would race it now and then. Checked in release
// builds too, so that such a call fails in the tests at once.
void RequireMainThread(const char* call) {
  const QCoreApplication* application = QCoreApplication::instance();
  if (application && QThread::currentThread() != application->thread())
    qFatal("X11Connection::%s called off the main thread", call);
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::ForApplication() {
  RequireMainThread("ForApplication");
  static std::weak_ptr<X11Connection> shared;
  if (std::shared_ptr<X11Connection> connection = shared.lock()) return connection;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Under other platforms the interface may exist without a display.
  if (!x11 || !x11->display() || !x11->connection()) return nullptr;
  std::shared_ptr<X11Connection> connection(new X11Connection);
  connection->mConnection = x11->connection();
  connection->mScreenNumber = DefaultScreen(x11->display());
  connection->mDisplayName = QByteArray(DisplayString(x11->display()));
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection->mConnection));
  for (int i = 0; i < connection->mScreenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
  connection->mScreen = screens.data;
  connection->mQtEvents = std::make_unique<QtEvents>(connection.get());
  X11Connection* self = connection.get();
  connection->mRootGate =
      std::make_unique<RootChangeGate>(connection->Root(), [self](const WireEvent& event) {
        if (self->IsAlive()) self->SendToSelf(event);
      });
  connection->Listen(
      [self](const xcb_generic_event_t& event) { return self->mRootGate->Keep(event); });
  shared = connection;
  return connection;
}

std::shared_ptr<X11Connection> X11Connection::Open(const QByteArray& displayName, QString* why) {
  RequireMainThread("Open");
  const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    if (why)
      *why = QStringLiteral("cannot open X display \"%1\"").arg(QString::fromLocal8Bit(name));
    return nullptr;
  }
  std::shared_ptr<X11Connection> connection(new X11Connection);
  connection->mConnection = c;
  connection->mOwned = true;
  connection->mScreenNumber = screenNumber;
  connection->mDisplayName = name;
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
  connection->mScreen = screens.data;
  connection->WatchSocket();
  return connection;
}

X11Connection::~X11Connection() {
  // Qt is not to miss the root's last change.
  if (mRootGate) mRootGate->Flush();
  mRootGate.reset();
  if (mSelf && IsAlive()) {
    xcb_destroy_window(mConnection, mSelf);
    xcb_flush(mConnection);
  }
  mQtEvents.reset();
  mContext.reset();
  if (mOwned) xcb_disconnect(mConnection);
}

void X11Connection::WatchSocket() {
  // A process without an event loop (the mode-revert watcher) dispatches
  // when it asks.
  if (!QCoreApplication::instance()) return;
  mContext = std::make_unique<QObject>();
  mNotifier = new QSocketNotifier(xcb_get_file_descriptor(mConnection), QSocketNotifier::Read,
                                  mContext.get());
  QObject::connect(mNotifier, &QSocketNotifier::activated, mContext.get(), [this] { Dispatch(); });
  // Replies waited for can bring events along, which then wait in xcb's
  // queue with nothing left on the socket to wake the notifier.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, mContext.get(),
                     [this] { DispatchQueued(); });
}

bool X11Connection::IsAlive() const { return xcb_connection_has_error(mConnection) == 0; }

int X11Connection::Listen(Listener listener, std::function<void()> lost) {
  RequireMainThread("Listen");
  mListeners.push_back({mNextId, std::move(listener), std::move(lost)});
  return mNextId++;
}

void X11Connection::Unlisten(int id) {
  for (Entry& entry : mListeners)
    if (entry.id == id) entry.removed = true;
  Prune();
}

void X11Connection::Prune() {
  // A listener is not destroyed while it runs.
  if (!mDelivering) mListeners.remove_if([](const Entry& entry) { return entry.removed; });
}

bool X11Connection::Deliver(const xcb_generic_event_t& event) {
  ++mDelivering;
  bool mine = false;
  for (Entry& entry : mListeners)
    if (!entry.removed && entry.listener(event)) mine = true;
  --mDelivering;
  Prune();
  return mine;
}

void X11Connection::SelectEvents(xcb_window_t window, quint32 mask) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      mConnection, xcb_get_window_attributes(mConnection, window), nullptr);
  if (!attributes) return;
  const quint32 events = attributes->your_event_mask | mask;
  const bool more = events != attributes->your_event_mask;
  free(attributes);
  if (!more) return;
  // The window may go before the request reaches the server.
  xcb_discard_reply(mConnection, xcb_change_window_attributes_checked(mConnection, window,
                                                                      XCB_CW_EVENT_MASK, &events)
                                     .sequence);
  xcb_flush(mConnection);
}

void X11Connection::SendToSelf(const WireEvent& event) {
  if (!mSelf) {
    // An event sent to a window with no event mask goes to the client that
    // made the window.
    mSelf = xcb_generate_id(mConnection);
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mSelf, Root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  }
  xcb_send_event(mConnection, 0, mSelf, XCB_EVENT_MASK_NO_EVENT, event.data());
  xcb_flush(mConnection);
}

void X11Connection::Dispatch() {
  if (!mOwned) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
    Deliver(*event);
    free(event);
  }
  CheckLost();
}

void X11Connection::DispatchQueued() {
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(mConnection)) {
    Deliver(*event);
    free(event);
  }
  CheckLost();
}

void X11Connection::Sync() {
  free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr));
  Dispatch();
}

void X11Connection::SettleXlib(Display* display) {
  if (display) XSync(display, False);
}

void X11Connection::SettleApplicationXlib() {
  RequireMainThread("SettleApplicationXlib");
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // A broken connection would end in Xlib's fatal error handler.
  if (x11 && x11->connection() && !xcb_connection_has_error(x11->connection()))
    SettleXlib(x11->display());
}

void X11Connection::CheckLost() {
  if (mLostTold || IsAlive()) return;
  // Nothing more will come.
  mLostTold = true;
  if (mNotifier) mNotifier->setEnabled(false);
  ++mDelivering;
  for (Entry& entry : mListeners)
    if (!entry.removed && entry.lost) entry.lost();
  --mDelivering;
  Prune();
}
