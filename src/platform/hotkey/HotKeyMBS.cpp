/*
 * Turns a key code and modifier bits into one registration with the hot-key service, whose calls
 * come back through a lambda to KeyDown and KeyUp. The lambda holds this, so the registration must
 * end before the object does; the destructor sees to that through Close.
 */
#include "platform/hotkey/HotKeyMBS.h"

#include "base/RuntimeException.h"
#include "platform/hotkey/HotKeyService.h"

HotKeyMBS::HotKeyMBS(qint64 keyCode, qint64 modifiers, bool exclusive) {
  Q_UNUSED(exclusive);
  if (keyCode <= 0) throw InvalidArgumentException(QStringLiteral("no key for the shortcut"));
  int bits = 0;
  if (modifiers & kCommandKey) bits |= HotKeyService::Control;
  if (modifiers & kShiftKey) bits |= HotKeyService::Shift;
  if (modifiers & kOptionKey) bits |= HotKeyService::Alt;
  if (modifiers & kControlKey) bits |= HotKeyService::Super;
  mId = Platform::hotKeys().Register(quint32(keyCode), bits, [this](bool pressed) {
    if (pressed)
      KeyDown();
    else
      KeyUp();
  });
}

HotKeyMBS::~HotKeyMBS() { Close(); }

void HotKeyMBS::Close() {
  // Zero means not registered, so closing twice, or destroying after Close, does nothing.
  if (!mId) return;
  Platform::hotKeys().Unregister(mId);
  mId = 0;
}

qint64 HotKeyMBS::KeyCodeForText(const QString& text) {
  if (text.size() != 1) return 0;
  // Both "A" and "a" give 97; Shift counts only as a modifier bit.
  const QChar c = text.at(0).toLower();
  // Latin letters and digits have their own code as keysym.
  if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return c.unicode();
  return 0;
}
