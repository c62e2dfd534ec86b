#include "platform/hotkey/X11HotKeyService.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "base/RuntimeException.h"

// X headers last: their macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
xcb_connection_t* Conn(void* connection) { return static_cast<xcb_connection_t*>(connection); }
xcb_key_symbols_t* Syms(void* symbols) { return static_cast<xcb_key_symbols_t*>(symbols); }
constexpr quint8 kBadAccess = 10;
}  // namespace

X11HotKeyService::X11HotKeyService(const QByteArray& displayName) {
  mDisplay = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
  if (!mDisplay) throw PlatformException(QStringLiteral("no X display to register shortcuts on"));
  // Held keys then repeat only their press, so a release is a real release.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(mDisplay, True, &supported);
  XSetEventQueueOwner(mDisplay, XCBOwnsEventQueue);
  mConnection = XGetXCBConnection(mDisplay);
  mRoot = DefaultRootWindow(mDisplay);
  mSymbols = xcb_key_symbols_alloc(Conn(mConnection));
  ReadModifierMasks();
  mNotifier =
      new QSocketNotifier(xcb_get_file_descriptor(Conn(mConnection)), QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, [this] { ProcessEvents(); });
}

X11HotKeyService::~X11HotKeyService() {
  for (const Grab& grab : mGrabs) Ungrab(grab);
  if (mSymbols) xcb_key_symbols_free(Syms(mSymbols));
  if (mDisplay) XCloseDisplay(mDisplay);
}

std::unique_ptr<X11HotKeyService> X11HotKeyService::ForApplication() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // Under other platforms the interface may exist without a display.
  if (!x11 || !x11->display()) return nullptr;
  return std::make_unique<X11HotKeyService>(QByteArray(DisplayString(x11->display())));
}

void X11HotKeyService::ReadModifierMasks() {
  // Usual layout, kept when the server's map says nothing else.
  mAltMask = XCB_MOD_MASK_1;
  mNumLockMask = XCB_MOD_MASK_2;
  mSuperMask = XCB_MOD_MASK_4;
  xcb_connection_t* c = Conn(mConnection);
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (!reply) return;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  const int perModifier = reply->keycodes_per_modifier;
  bool alt = false, numLock = false, super = false;
  for (int modifier = 3; modifier < 8; ++modifier) {  // Mod1 to Mod5
    for (int k = 0; k < perModifier; ++k) {
      xcb_keycode_t code = codes[modifier * perModifier + k];
      if (!code) continue;
      for (int column = 0; column < 4; ++column) {
        xcb_keysym_t sym = xcb_key_symbols_get_keysym(Syms(mSymbols), code, column);
        const quint16 mask = quint16(1u << modifier);
        if (!alt && (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L))
          mAltMask = mask, alt = true;
        if (!numLock && sym == XK_Num_Lock) mNumLockMask = mask, numLock = true;
        if (!super && (sym == XK_Super_L || sym == XK_Super_R)) mSuperMask = mask, super = true;
      }
    }
  }
  free(reply);
}

quint16 X11HotKeyService::MaskOf(int modifiers) const {
  quint16 mask = 0;
  if (modifiers & Control) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & Shift) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & Alt) mask |= mAltMask;
  if (modifiers & Super) mask |= mSuperMask;
  return mask;
}

QList<quint16> X11HotKeyService::LockVariants() const {
  return {0, quint16(XCB_MOD_MASK_LOCK), mNumLockMask, quint16(mNumLockMask | XCB_MOD_MASK_LOCK)};
}

int X11HotKeyService::Register(quint32 keysym, int modifiers, Handler handler) {
  xcb_connection_t* c = Conn(mConnection);
  Grab grab;
  grab.mask = MaskOf(modifiers);
  grab.handler = std::move(handler);
  if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(Syms(mSymbols), keysym)) {
    for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) grab.keycodes.append(*code);
    free(codes);
  }
  if (grab.keycodes.isEmpty())
    throw PlatformException(QStringLiteral("the keyboard has no such key"));

  QList<xcb_void_cookie_t> cookies;
  for (quint8 code : grab.keycodes)
    for (quint16 lock : LockVariants())
      cookies.append(xcb_grab_key_checked(c, 1, mRoot, grab.mask | lock, code, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC));
  quint8 failure = 0;
  for (const xcb_void_cookie_t& cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      if (!failure) failure = error->error_code;
      free(error);
    }
  }
  if (failure) {
    Ungrab(grab);
    throw PlatformException(
        failure == kBadAccess
            ? QStringLiteral("the shortcut is already taken by another program")
            : QStringLiteral("the X server refused the shortcut (error %1)").arg(failure));
  }
  grab.id = mNextId++;
  mGrabs.append(std::move(grab));
  // Replies read above may have queued events without waking the notifier.
  QTimer::singleShot(0, this, [this] { ProcessEvents(); });
  return mGrabs.last().id;
}

void X11HotKeyService::Unregister(int id) {
  for (qsizetype i = 0; i < mGrabs.size(); ++i) {
    if (mGrabs[i].id != id) continue;
    Ungrab(mGrabs[i]);
    mGrabs.removeAt(i);
    return;
  }
}

void X11HotKeyService::Ungrab(const Grab& grab) {
  xcb_connection_t* c = Conn(mConnection);
  for (quint8 code : grab.keycodes)
    for (quint16 lock : LockVariants()) xcb_ungrab_key(c, code, mRoot, grab.mask | lock);
  // A round trip: the key is free for others once this returns.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11HotKeyService::ProcessEvents() {
  xcb_connection_t* c = Conn(mConnection);
  if (xcb_connection_has_error(c)) {
    // The server went away: nothing more will come.
    mNotifier->setEnabled(false);
    return;
  }
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      HandleKey(key->detail, key->state, type == XCB_KEY_PRESS);
    } else if (type == XCB_MAPPING_NOTIFY) {
      xcb_refresh_keyboard_mapping(Syms(mSymbols),
                                   reinterpret_cast<xcb_mapping_notify_event_t*>(event));
    }
    free(event);
  }
}

void X11HotKeyService::ProcessEventsNow() {
  xcb_connection_t* c = Conn(mConnection);
  // A round trip: events come before the reply.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ProcessEvents();
}

void X11HotKeyService::HandleKey(quint8 keycode, quint16 state, bool pressed) {
  const quint16 relevant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | mAltMask | mSuperMask;
  for (Grab& grab : mGrabs) {
    if (!grab.keycodes.contains(keycode)) continue;
    if (pressed) {
      // Repeats of a held key are not new presses.
      if (grab.down || (state & relevant) != grab.mask) continue;
      grab.down = true;
    } else {
      // The release counts whatever modifiers are still held.
      if (!grab.down) continue;
      grab.down = false;
    }
    Handler handler = grab.handler;
    if (handler) handler(pressed);
    return;
  }
}
