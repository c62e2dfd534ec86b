/*
 * Turns keysyms and modifiers into key grabs on the X root window, and the key events that come
 * back into handler calls. The constructor loads the keyboard map and the modifier masks, which
 * registering, ungrabbing and event matching all rely on. Events run from Handle through
 * HandleKey, which filters out auto-repeat, to Report, which picks the grab and calls its handler.
 * A release takes a detour: it waits in mHeldRelease until FinishRelease passes it on or a
 * matching press cancels it.
 */
#include "platform/hotkey/X11HotKeyService.h"

#include <QMetaObject>
#include <algorithm>

#include "base/RuntimeException.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

namespace {
xcb_key_symbols_t* Syms(void* symbols) { return static_cast<xcb_key_symbols_t*>(symbols); }
// The X protocol's BadAccess error, which a key grab gets when another client already holds the
// same key and modifiers.
constexpr quint8 kBadAccess = 10;

std::shared_ptr<X11Connection> OpenOrRaise(const QByteArray& displayName) {
  std::shared_ptr<X11Connection> connection = X11Connection::Open(displayName, nullptr);
  if (!connection) throw PlatformException(QStringLiteral("no X display to register shortcuts on"));
  return connection;
}
}  // namespace

// The order matters: ReadModifierMasks looks keysyms up in mSymbols, and the listener starts only
// when both are ready.
X11HotKeyService::X11HotKeyService(std::shared_ptr<X11Connection> connection)
    : mConnection(std::move(connection)) {
  mSymbols = xcb_key_symbols_alloc(mConnection->get());
  ReadModifierMasks();
  mListener =
      mConnection->Listen([this](const xcb_generic_event_t& event) { return Handle(event); });
}

X11HotKeyService::X11HotKeyService(const QByteArray& displayName)
    : X11HotKeyService(OpenOrRaise(displayName)) {}

// Stops listening first, so that no event reaches a service half taken down. The connection is
// shared and may live on, so the grabs are given back one by one.
X11HotKeyService::~X11HotKeyService() {
  mConnection->Unlisten(mListener);
  for (const Grab& grab : mGrabs) Ungrab(grab);
  if (mSymbols) xcb_key_symbols_free(Syms(mSymbols));
}

std::unique_ptr<X11HotKeyService> X11HotKeyService::ForApplication() {
  std::shared_ptr<X11Connection> connection = X11Connection::ForApplication();
  return connection ? std::make_unique<X11HotKeyService>(std::move(connection)) : nullptr;
}

void X11HotKeyService::ReadModifierMasks() {
  // Usual layout, kept when the server's map says nothing else.
  mAltMask = XCB_MOD_MASK_1;
  mNumLockMask = XCB_MOD_MASK_2;
  mSuperMask = XCB_MOD_MASK_4;
  xcb_connection_t* c = mConnection->get();
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (!reply) return;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  const int perModifier = reply->keycodes_per_modifier;
  bool alt = false, numLock = false, super = false;
  // The map is eight rows of perModifier keycodes, one row per modifier bit; row 3 is Mod1. Num
  // Lock found in row 4 gives the mask 1 << 4 = 16, which is Mod2. The first row that holds a key
  // wins.
  for (int modifier = 3; modifier < 8; ++modifier) {  // Mod1 to Mod5
    for (int k = 0; k < perModifier; ++k) {
      xcb_keycode_t code = codes[modifier * perModifier + k];
      // Rows are padded with zeros where a modifier has fewer keys.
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

// The server matches a grab against the exact modifier state, lock bits included. With NumLock on
// Mod2 (16), a Control shortcut (4) is grabbed as 4, 6, 20 and 22.
QList<quint16> X11HotKeyService::LockVariants() const {
  return {0, quint16(XCB_MOD_MASK_LOCK), mNumLockMask, quint16(mNumLockMask | XCB_MOD_MASK_LOCK)};
}

int X11HotKeyService::Register(quint32 keysym, int modifiers, Handler handler) {
  xcb_connection_t* c = mConnection->get();
  Grab grab;
  grab.mask = MaskOf(modifiers);
  grab.handler = std::move(handler);
  // One keysym may sit on several keys, and each of them is grabbed: two keycodes make eight
  // grabs. The list is allocated for the caller and ends with XCB_NO_SYMBOL.
  if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(Syms(mSymbols), keysym)) {
    for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) grab.keycodes.append(*code);
    free(codes);
  }
  if (grab.keycodes.isEmpty())
    throw PlatformException(QStringLiteral("the keyboard has no such key"));

  // Checked: on Qt's connection an error would otherwise go to Qt. The
  // key's events come to the root window even while one of Qt's windows,
  // on the same connection, has the focus.
  QList<xcb_void_cookie_t> cookies;
  for (quint8 code : grab.keycodes)
    for (quint16 lock : LockVariants())
      cookies.append(xcb_grab_key_checked(c, 0, mConnection->Root(), grab.mask | lock, code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  quint8 failure = 0;
  // All requests are sent before the first check, and each cookie is checked even after a failure,
  // so that no error stays behind in xcb. The first error decides the message.
  for (const xcb_void_cookie_t& cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      if (!failure) failure = error->error_code;
      free(error);
    }
  }
  if (failure) {
    // Some combinations may have been granted before one was refused; a registration holds all of
    // them or none.
    Ungrab(grab);
    throw PlatformException(
        failure == kBadAccess
            ? QStringLiteral("the shortcut is already taken by another program")
            : QStringLiteral("the X server refused the shortcut (error %1)").arg(failure));
  }
  grab.id = mNextId++;
  mGrabs.append(std::move(grab));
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

// Works from the keycodes and mask stored at registration, so it releases what was grabbed even if
// the keyboard map has been refreshed since.
void X11HotKeyService::Ungrab(const Grab& grab) {
  xcb_connection_t* c = mConnection->get();
  for (quint8 code : grab.keycodes)
    for (quint16 lock : LockVariants())
      xcb_ungrab_key(c, code, mConnection->Root(), grab.mask | lock);
  // A round trip: the key is free for others once this returns.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool X11HotKeyService::Handle(const xcb_generic_event_t& event) {
  // The top bit only marks events sent by another client, not their type.
  const quint8 type = event.response_type & 0x7f;
  if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // Key events for other windows on the shared connection are left alone.
    if (key.event != mConnection->Root()) return false;
    // Settled before HandleKey runs, because a handler may unregister its shortcut and change
    // mGrabs.
    const bool ours = std::any_of(mGrabs.begin(), mGrabs.end(), [&](const Grab& grab) {
      return grab.keycodes.contains(key.detail);
    });
    HandleKey(key.detail, key.state, key.time, type == XCB_KEY_PRESS);
    return ours;
  }
  if (type == XCB_MAPPING_NOTIFY)
    xcb_refresh_keyboard_mapping(Syms(mSymbols),
                                 const_cast<xcb_mapping_notify_event_t*>(
                                     reinterpret_cast<const xcb_mapping_notify_event_t*>(&event)));
  return false;
}

// While a key is held, the server repeats it as a release and a press of
// the same time, which arrive together; a release is told only once no such
// press followed it.
void X11HotKeyService::HandleKey(quint8 keycode, quint16 state, quint32 time, bool pressed) {
  // A release at time 1000 followed by a press of the same key at 1000 is a repeat, and neither is
  // told. A press at 1040 is a new one: the held release is told first, then the press.
  if (pressed && mHeldRelease && mHeldRelease->keycode == keycode && mHeldRelease->time == time) {
    mHeldRelease.reset();
    return;
  }
  // Any other key event proves the held release real, and it must be told before this event to
  // keep the order.
  FinishRelease();
  if (pressed) {
    Report(keycode, state, true);
    return;
  }
  mHeldRelease = HeldRelease{keycode, time};
  // Queued, so a press arriving right behind can still cancel the release. With this as context,
  // the call is dropped if the service is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { FinishRelease(); }, Qt::QueuedConnection);
}

void X11HotKeyService::FinishRelease() {
  if (!mHeldRelease) return;
  const quint8 keycode = mHeldRelease->keycode;
  // Cleared before reporting, so a handler that leads back here does not tell the release twice.
  mHeldRelease.reset();
  Report(keycode, 0, false);
}

void X11HotKeyService::Report(quint8 keycode, quint16 state, bool pressed) {
  // Leaves out the lock bits: Control with NumLock on arrives as 4 + 16 = 20 and is compared as 4.
  // Shortcuts on the same key are told apart by what remains.
  const quint16 relevant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | mAltMask | mSuperMask;
  for (Grab& grab : mGrabs) {
    if (!grab.keycodes.contains(keycode)) continue;
    if (pressed) {
      // A press of a key still held is no new press.
      if (grab.down || (state & relevant) != grab.mask) continue;
      grab.down = true;
    } else {
      // The release counts whatever modifiers are still held.
      if (!grab.down) continue;
      grab.down = false;
    }
    // Copied because the handler may unregister its own grab, which would destroy the function
    // while it runs. The loop returns right after the call, since mGrabs may have changed.
    Handler handler = grab.handler;
    if (handler) handler(pressed);
    return;
  }
}

void X11HotKeyService::ProcessEventsNow() {
  mConnection->Sync();
  // Everything the server sent has come: a release held back has no press
  // behind it.
  FinishRelease();
}
