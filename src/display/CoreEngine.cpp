#include "display/CoreEngine.h"

#include <QVector>
#include <algorithm>
#include <exception>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "base/Scheduler.h"
#include "base/TextCompare.h"
#include "foundation/HeapTrim.h"
#include "foundation/ObjectMemo.h"
#include "foundation/ResetRegistry.h"

namespace CoreEngine {

QList<CGDisplayRef> xConnectedDisplays;
qint64 iTotalDisplays = 0;
std::unique_ptr<MyCGDisplayReconfigurationEventMBS> xSystemEvents;
bool mUpdatingDisplays = false;
bool mShuttingDown = false;

namespace {

const char kEngine = 0;
const Scheduler::CallKey kRefreshKey{&kEngine, "RefreshAfterDisplayChange"};

// Never destroyed: the scheduler may be gone before the engine's statics.
Scheduler::CoalescedCall& Refresh() {
  static auto* const refresh = new Scheduler::CoalescedCall(
      kRefreshKey, {kRefreshDelayMs, kRefreshLongestMs, 0}, &RefreshAfterDisplayChange);
  return *refresh;
}

// Clears a flag however the scope is left.
struct FlagReset {
  bool& flag;
  ~FlagReset() { flag = false; }
};

void Log(const QString& line) { CoreBasicUI::DebugLogTQR(line); }

// Gives each new display the session number of the previous display it
// stands for. Each previous display is claimed at most once, and one with
// the same display ID is preferred, so that two displays with one unique ID
// (two monitors of one model reporting one serial) keep numbers of their own.
void Number(const QList<CGDisplayRef>& fresh, const QList<CGDisplayRef>& previous) {
  QVector<bool> claimed(previous.size(), false);
  const auto claim = [&](const CGDisplayRef& display, bool sameHandleOnly) {
    for (qsizetype j = 0; j < previous.size(); ++j) {
      if (claimed[j] || !SameDisplay(previous[j], display)) continue;
      if (sameHandleOnly && previous[j]->Handle != display->Handle) continue;
      claimed[j] = true;
      display->UniqueUD = previous[j]->UniqueUD;
      return;
    }
  };
  for (const CGDisplayRef& display : fresh) claim(display, true);
  for (const CGDisplayRef& display : fresh)
    if (display->UniqueUD == 0) claim(display, false);
  for (const CGDisplayRef& display : fresh)
    if (display->UniqueUD == 0) display->UniqueUD = GetNewDisplayUID();
}

struct Registration {
  DisplayEngineListener* listener;
  DisplayEngineListener::Rank rank;
};

// Never destroyed: a listener that outlives the engine's statics still
// leaves safely.
QList<Registration>& Listeners() {
  static auto* const listeners = new QList<Registration>();
  return *listeners;
}

bool IsRegistered(const DisplayEngineListener* listener) {
  const QList<Registration>& listeners = Listeners();
  return std::any_of(listeners.begin(), listeners.end(),
                     [listener](const Registration& r) { return r.listener == listener; });
}

// Tells the listeners of the rank, in registration order or newest first. A
// listener that left meanwhile is skipped; every other is told, and the first
// failure is raised once all have been.
void Tell(DisplayEngineListener::Rank rank, bool newestFirst,
          const std::function<void(DisplayEngineListener&)>& tell) {
  QList<DisplayEngineListener*> snapshot;
  for (const Registration& r : Listeners())
    if (r.rank == rank) snapshot.append(r.listener);
  if (newestFirst) std::reverse(snapshot.begin(), snapshot.end());
  std::exception_ptr firstFailure;
  for (DisplayEngineListener* listener : snapshot) {
    if (!IsRegistered(listener)) continue;
    try {
      tell(*listener);
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace

void UpdateInternalDisplayDB(bool rebuildMenu) {
  if (mShuttingDown) return;
  if (mUpdatingDisplays) {
    RequestDisplayRefresh();
    return;
  }
  mUpdatingDisplays = true;
  FlagReset reset{mUpdatingDisplays};

  DisplayServices& services = Platform::displayServices();
  QList<CGDisplayRef> fresh;
  if (const std::optional<QList<DisplayID>> online = services.OnlineDisplays()) {
    for (DisplayID id : *online) {
      if (!services.Flag(id, DisplayFlag::Online)) continue;
      try {
        // The modes wait for the menu or a window: the list is read before
        // the tray icon shows.
        fresh.append(std::make_shared<CGDisplayTQR>(std::make_shared<SystemDisplay>(id),
                                                    CGDisplayTQR::ModeReading::WhenFirstAsked));
      } catch (const std::exception& e) {
        Log(QStringLiteral("Lumetra: unable to read display %1: ").arg(id) + FailureMessage(e));
      }
    }
  }
  Number(fresh, xConnectedDisplays);
  xConnectedDisplays = fresh;
  // What was remembered for the previous displays and their modes would
  // otherwise stay with the memos after those are gone.
  ObjectMemos::ForgetAll();

  // A failed menu is logged here; the windows are refreshed either way.
  try {
    Tell(DisplayEngineListener::Rank::StatusMenu, false,
         [rebuildMenu](DisplayEngineListener& l) { l.DisplayListRebuilt(rebuildMenu); });
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: unable to update the menu bar menu: ") + FailureMessage(e));
  }
  RefreshInformationWindows();
  // The previous displays, their modes and what was built on them are freed.
  HeapTrim::RequestSoon();
}

bool ReadNextModes() {
  for (const CGDisplayRef& display : std::as_const(xConnectedDisplays)) {
    if (!display || display->AvailableModes.IsRead()) continue;
    display->AvailableModes.Modes();
    return true;
  }
  return false;
}

qint64 GetNewDisplayUID() { return ++iTotalDisplays; }

qint64 ReturnArrayPosForDisplayUID(qint64 uid) {
  for (qsizetype i = 0; i < xConnectedDisplays.size(); ++i)
    if (xConnectedDisplays[i]->UniqueUD == uid) return i;
  return -1;
}

void RequestDisplayRefresh() {
  if (mShuttingDown) return;
  Refresh().Request();
}

bool IsRefreshPending() { return Refresh().IsPending(); }

void RefreshAfterDisplayChange() {
  if (mShuttingDown) return;
  try {
    UpdateInternalDisplayDB(true);
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: display refresh failed: ") + FailureMessage(e));
  }
}

void RefreshInformationWindows() {
  Tell(DisplayEngineListener::Rank::Window, false,
       [](DisplayEngineListener& l) { l.DisplayListRebuilt(false); });
}

void Shutdown() {
  mShuttingDown = true;
  Refresh().Cancel();
  xSystemEvents.reset();
  // The windows are told even when the menu failed; the first failure passes on.
  std::exception_ptr firstFailure;
  for (const DisplayEngineListener::Rank rank :
       {DisplayEngineListener::Rank::StatusMenu, DisplayEngineListener::Rank::Window}) {
    try {
      Tell(rank, true, [](DisplayEngineListener& l) { l.DisplayEngineShutdown(); });
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

void AddListener(DisplayEngineListener* listener, DisplayEngineListener::Rank rank) {
  if (listener && !IsRegistered(listener)) Listeners().append({listener, rank});
}

void RemoveListener(DisplayEngineListener* listener) {
  Listeners().removeIf([listener](const Registration& r) { return r.listener == listener; });
}

CGDisplayRef FindSameDisplay(const CGDisplayRef& display) {
  CGDisplayRef first;
  CGDisplayRef sameHandle;
  for (const CGDisplayRef& listed : xConnectedDisplays) {
    if (!SameDisplay(listed, display)) continue;
    if (display->UniqueUD != 0 && listed->UniqueUD == display->UniqueUD) return listed;
    if (!sameHandle && listed->Handle == display->Handle) sameHandle = listed;
    if (!first) first = listed;
  }
  return sameHandle ? sameHandle : first;
}

bool SameDisplay(const CGDisplayRef& first, const CGDisplayRef& second) {
  if (!first || !second) return false;
  const QString firstID = first->GetUniqueID();
  const QString secondID = second->GetUniqueID();
  if (!firstID.isEmpty() || !secondID.isEmpty()) return TextEquals(firstID, secondID);
  if (first->Handle == 0 || second->Handle == 0 || first->Handle != second->Handle) return false;
  if (first->IsBuiltin != second->IsBuiltin) return false;
  if (CGDisplayTQR::IsValidNumber(first->VendorNumber) &&
      CGDisplayTQR::IsValidNumber(second->VendorNumber) &&
      first->VendorNumber != second->VendorNumber)
    return false;
  if (CGDisplayTQR::IsValidNumber(first->ModelNumber) &&
      CGDisplayTQR::IsValidNumber(second->ModelNumber) && first->ModelNumber != second->ModelNumber)
    return false;
  return true;
}

CGDisplayRef ResolveDisplay(const CGDisplayRef& display) {
  if (!display) return nullptr;
  try {
    DisplayServices& services = Platform::displayServices();
    const std::optional<QList<DisplayID>> online = services.OnlineDisplays();
    if (!online) return nullptr;
    CGDisplayRef first;
    for (DisplayID id : *online) {
      if (!services.Flag(id, DisplayFlag::Online)) continue;
      try {
        auto candidate = std::make_shared<CGDisplayTQR>(std::make_shared<SystemDisplay>(id));
        if (!SameDisplay(display, candidate)) continue;
        candidate->UniqueUD = display->UniqueUD;
        // Of two displays with one unique ID, the one with the same display
        // ID is the one meant.
        if (candidate->Handle == display->Handle) return candidate;
        if (!first) first = candidate;
      } catch (const std::exception& e) {
        Log(QStringLiteral("Lumetra: unable to verify a display during confirmation: ") +
            FailureMessage(e));
      }
    }
    return first;
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: display confirmation target is unavailable: ") +
        FailureMessage(e));
    return nullptr;
  }
}

namespace {

// The system's handle of the mode, among the display's modes and its current
// one; null when it offers the mode no longer, which the system refuses.
DisplayModeRef SystemMode(const SystemDisplay& display, const CGDisplayModeTQR& mode) {
  DictionaryRef options = NewDictionary();
  options->SetValue(QStringLiteral("kCGDisplayResolution"), true);
  std::optional<QList<DisplayModeRef>> modes;
  try {
    modes = display.AllModes(options);
  } catch (const std::exception&) {
    // Without a list the mode may still be the current one.
  }
  if (modes)
    for (const DisplayModeRef& listed : *modes)
      if (listed && mode.IsModeOf(*listed)) return listed;
  // The mode a display runs may be one it does not list.
  const DisplayModeRef current = display.CurrentMode();
  return current && mode.IsModeOf(*current) ? current : nullptr;
}

}  // namespace

qint64 ApplyDisplayMode(const SystemDisplayRef& display, const CGDisplayModeRef& mode,
                        bool permanent) {
  if (!display || !mode) return -1;
  if (!display->IsOnline()) return -1;
  if (mode->Width <= 0 || mode->Height <= 0) return -1;

  qint64 result = -1;
  bool completed = false;
  std::unique_ptr<DisplayTransaction> transaction;
  try {
    transaction = Platform::displayServices().BeginConfiguration();
    result = transaction->LastError();
    if (result == 0) {
      transaction->Configure(display->ID(), SystemMode(*display, *mode));
      result = transaction->LastError();
      if (result != 0) {
        Log(QStringLiteral("Lumetra: display mode request failed with error ") +
            QString::number(result));
      } else {
        transaction->Complete(permanent ? DisplayTransaction::kPermanently
                                        : DisplayTransaction::kForAppOnly);
        completed = true;
        result = transaction->LastError();
        if (result != 0)
          Log(QStringLiteral("Lumetra: display configuration failed with error ") +
              QString::number(result));
        RequestDisplayRefresh();
      }
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("Lumetra: unable to apply display mode: ") + FailureMessage(e));
    result = -1;
  }
  if (transaction && !completed) {
    try {
      transaction->Cancel();
    } catch (const std::exception& e) {
      Log(QStringLiteral("Lumetra: failed to cancel an incomplete display transaction: ") +
          FailureMessage(e));
    }
  }
  return result;
}

void ResetState() {
  Refresh().Cancel();
  xSystemEvents.reset();
  xConnectedDisplays.clear();
  iTotalDisplays = 0;
  mUpdatingDisplays = false;
  mShuttingDown = false;
}

namespace {
const bool kResetRegistered = ResetRegistry::Register("CoreEngine", &ResetState);
}  // namespace

}  // namespace CoreEngine

DisplayEngineListener::~DisplayEngineListener() { CoreEngine::RemoveListener(this); }
