#pragma once
// Keyboard handling shared by the painted push buttons: whether they take the
// keyboard focus under the user's keyboard navigation setting, and which keys
// push them.

class QKeyEvent;

namespace CoreBasicUI {
// True exactly when "AppleKeyboardUIMode" of the global domain is 3; read
// afresh on every call.
bool ButtonsAcceptFocus();
}  // namespace CoreBasicUI

// Enter (3), Return (13) and space (32), by the code of the key's first
// character.
bool IsPushKeyTQR(const QKeyEvent& event);
