#pragma once
// The display engine: the one list of online displays the program works
// from, session numbers that survive rebuilds, the coalesced refresh after
// reconfigurations, the identity test of two display objects, and applying a
// mode in a display configuration transaction. Main thread only.

#include <QList>
#include <memory>

#include "display/CGDisplayTQR.h"
#include "display/MyCGDisplayReconfigurationEventMBS.h"

// What the engine tells the parts that show displays, on the main thread: the
// status menu and the display windows. A listener registers itself with
// CoreEngine::AddListener and leaves at the latest when it is destroyed.
class DisplayEngineListener {
 public:
  // The status menu is told before every window.
  enum class Rank { StatusMenu, Window };
  virtual ~DisplayEngineListener();
  // After a rebuild replaced the list; the status menu rebuilds itself when
  // rebuildMenu is set.
  virtual void DisplayListRebuilt(bool rebuildMenu) { (void)rebuildMenu; }
  // Once, at quit, after refreshing has stopped.
  virtual void DisplayEngineShutdown() {}
};

namespace CoreEngine {

// The displays online at the last rebuild, in the system's order; replaced
// as a whole by each rebuild.
extern QList<CGDisplayRef> xConnectedDisplays;
// The last session number handed out.
extern qint64 iTotalDisplays;
// Start-up creates it after the first menu; Shutdown releases it.
extern std::unique_ptr<MyCGDisplayReconfigurationEventMBS> xSystemEvents;
extern bool mUpdatingDisplays;
extern bool mShuttingDown;

// Milliseconds from the last refresh request to the rebuild.
constexpr qint64 kRefreshDelayMs = 200;
// Under a storm of requests (a flapping cable, a dock renegotiating) the
// rebuild waits no longer than this after the first one it answers.
constexpr qint64 kRefreshLongestMs = 1000;

void UpdateInternalDisplayDB(bool rebuildMenu);
// Reads the modes of the first listed display whose modes have not been
// read yet; false when there was none. The list leaves them for later: read
// one display at a time once the icon shows, the first menu need not wait
// for them, nor a click in between for all of them.
bool ReadNextModes();
qint64 GetNewDisplayUID();
// Index in xConnectedDisplays of the display with that session number; -1
// when none has it.
qint64 ReturnArrayPosForDisplayUID(qint64 uid);
// A rebuild with menu 200 ms after the last of a burst of requests, and
// at most kRefreshLongestMs after the first.
void RequestDisplayRefresh();
bool IsRefreshPending();
void RefreshAfterDisplayChange();
void RefreshInformationWindows();
// At quit: stops refreshing and reverts every unconfirmed mode.
void Shutdown();
bool SameDisplay(const CGDisplayRef& first, const CGDisplayRef& second);
// The display read afresh from the live online list; null when it is gone.
CGDisplayRef ResolveDisplay(const CGDisplayRef& display);
// 0 when applied, -1 when refused or failed, else the system's error number.
qint64 ApplyDisplayMode(const SystemDisplayRef& display, const CGDisplayModeRef& mode,
                        bool permanent);

// Listeners are told by rank, in the order they registered; at shutdown the
// windows are told newest first. Each listener is told even when one before
// it failed; the first failure passes on to the caller afterwards. One that
// leaves while another is told is not told.
void AddListener(DisplayEngineListener* listener, DisplayEngineListener::Rank rank);
void RemoveListener(DisplayEngineListener* listener);
// The first display of xConnectedDisplays that stands for the same display,
// preferring the same session number, then the same display ID; null when
// there is none.
CGDisplayRef FindSameDisplay(const CGDisplayRef& display);

// Back to the state at launch (for tests); listeners stay registered.
void ResetState();

}  // namespace CoreEngine
