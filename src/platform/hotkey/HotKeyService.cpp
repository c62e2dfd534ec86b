/*
 * Keeps hot-key registrations in a list and plays presses and releases to their handlers on
 * request, with no keyboard involved. Register hands out rising ids, which Unregister takes to
 * remove an entry; an id no longer listed is ignored.
 */
#include "platform/hotkey/HotKeyService.h"

#include "base/RuntimeException.h"

int SimulatedHotKeyService::Register(quint32 keysym, int modifiers, Handler handler) {
  if (!refusal.isEmpty()) throw PlatformException(refusal);
  registrations.append({mNextId, keysym, modifiers, std::move(handler)});
  return mNextId++;
}

void SimulatedHotKeyService::Unregister(int id) {
  registrations.removeIf([id](const Registration& r) { return r.id == id; });
}

bool SimulatedHotKeyService::Press(quint32 keysym, int modifiers) {
  return Play(keysym, modifiers, true);
}
bool SimulatedHotKeyService::Release(quint32 keysym, int modifiers) {
  return Play(keysym, modifiers, false);
}

bool SimulatedHotKeyService::Play(quint32 keysym, int modifiers, bool pressed) {
  // Key and modifiers must match exactly, and the first registration wins: a later duplicate is
  // not called.
  for (const Registration& r : registrations) {
    if (r.keysym != keysym || r.modifiers != modifiers) continue;
    // A copy: the handler may unregister.
    Handler handler = r.handler;
    if (handler) handler(pressed);
    // Leave the loop at once, since the handler may have changed the list being walked.
    return true;
  }
  return false;
}

namespace Platform {
namespace {
std::unique_ptr<HotKeyService>& Current() {
  static std::unique_ptr<HotKeyService> service = std::make_unique<SimulatedHotKeyService>();
  return service;
}
}  // namespace

HotKeyService& hotKeys() { return *Current(); }
// Destroys the former service, so a reference from hotKeys() must not be kept across this call.
void SetHotKeys(std::unique_ptr<HotKeyService> service) { Current() = std::move(service); }
}  // namespace Platform
