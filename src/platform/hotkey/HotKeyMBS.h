#pragma once
// A global hot key held as an object: registered when constructed, released
// when closed or destroyed, with key-down and key-up events for subclasses.

#include <QString>

class HotKeyMBS {
 public:
  // Modifier bits of the constructor, as the shortcut tables write them.
  static constexpr int kCommandKey = 0x100;  // Ctrl on this desktop
  static constexpr int kShiftKey = 0x200;
  static constexpr int kOptionKey = 0x800;    // Alt
  static constexpr int kControlKey = 0x1000;  // Super

  // Registers the key (a code from KeyCodeForText) with the modifier bits
  // through the platform's hot-key service. `exclusive` is accepted for the
  // callers' sake; a grab on this desktop is always exclusive. Raises
  // PlatformException when the shortcut cannot be registered.
  HotKeyMBS(qint64 keyCode, qint64 modifiers, bool exclusive);
  virtual ~HotKeyMBS();
  HotKeyMBS(const HotKeyMBS&) = delete;
  HotKeyMBS& operator=(const HotKeyMBS&) = delete;

  // Ends the registration; no events come after it.
  void Close();

  // The code of the key that types this letter or digit (its keysym, found
  // in the keyboard map when registering); 0 for anything else.
  static qint64 KeyCodeForText(const QString& text);

 protected:
  virtual void KeyDown() {}
  virtual void KeyUp() {}

 private:
  int mId = 0;
};
