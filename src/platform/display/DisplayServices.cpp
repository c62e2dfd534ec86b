/*
 * Holds the backend-independent half of the display services: transactions, listener bookkeeping
 * and the slot with the installed services. BeginConfiguration wraps the backend's transaction, so
 * that completing it also updates the pending-revert record that the session-mode calls work on.
 * Listeners register with the installed services when constructed; monitoring runs while the list
 * has entries, and a backend's notice goes from NotifyReconfiguration to the listeners. Services
 * and listeners point at each other, so whichever is destroyed first clears the link.
 */
#include "platform/display/DisplayServices.h"

#include "base/Scheduler.h"
#include "platform/ServiceSlot.h"
#include "platform/display/PendingModeRevert.h"
#include "platform/display/SimulatedDisplayServices.h"

PlainScreen::PlainScreen(DisplayID display, QString localizedName)
    : mDescription(NewDictionary()), mName(std::move(localizedName)) {
  // Widened to qint64, so an unsigned 32-bit ID such as 4294967295 stays positive.
  mDescription->SetValue(kScreenNumberKey, static_cast<qint64>(display));
}

// Unlisted flags count as known, so a new enumerator that the system cannot tell must be added to
// the cases here.
bool IsKnownFlag(DisplayFlag flag) {
  switch (flag) {
    case DisplayFlag::Asleep:
    case DisplayFlag::Captured:
    case DisplayFlag::AlwaysInMirrorSet:
    case DisplayFlag::Stereo:
    case DisplayFlag::UsesOpenGLAcceleration:
      return false;
    default:
      return true;
  }
}

QString DisplayReadName(DisplayFlag flag) {
  switch (flag) {
    case DisplayFlag::Online:
      return QStringLiteral("Online");
    case DisplayFlag::Active:
      return QStringLiteral("Active");
    case DisplayFlag::Asleep:
      return QStringLiteral("Asleep");
    case DisplayFlag::Builtin:
      return QStringLiteral("Builtin");
    case DisplayFlag::Main:
      return QStringLiteral("Main");
    case DisplayFlag::Captured:
      return QStringLiteral("Captured");
    case DisplayFlag::InMirrorSet:
      return QStringLiteral("InMirrorSet");
    case DisplayFlag::InHWMirrorSet:
      return QStringLiteral("InHWMirrorSet");
    case DisplayFlag::AlwaysInMirrorSet:
      return QStringLiteral("AlwaysInMirrorSet");
    case DisplayFlag::Stereo:
      return QStringLiteral("Stereo");
    case DisplayFlag::CanSetPalette:
      return QStringLiteral("CanSetPalette");
    case DisplayFlag::UsesOpenGLAcceleration:
      return QStringLiteral("UsesOpenGLAcceleration");
  }
  // Reached only for a value outside the enumerators; the name is then a null string.
  return {};
}

QString DisplayReadName(DisplayNumber number) {
  switch (number) {
    case DisplayNumber::Vendor:
      return QStringLiteral("Vendor");
    case DisplayNumber::Model:
      return QStringLiteral("Model");
    case DisplayNumber::Serial:
      return QStringLiteral("Serial");
    case DisplayNumber::Unit:
      return QStringLiteral("Unit");
  }
  return {};
}

QString DisplayReadName(DisplayMeasure measure) {
  switch (measure) {
    case DisplayMeasure::Rotation:
      return QStringLiteral("Rotation");
    case DisplayMeasure::PhysicalWidth:
      return QStringLiteral("PhysicalWidth");
    case DisplayMeasure::PhysicalHeight:
      return QStringLiteral("PhysicalHeight");
  }
  return {};
}

namespace {

// Puts the backend's transaction between the caller and the pending-revert
// record: a change for the running application only is written down before
// it reaches the display, and a permanent one on the same display ends it.
class RecordingTransaction : public DisplayTransaction {
 public:
  RecordingTransaction(std::unique_ptr<DisplayTransaction> inner, PendingModeRevert& revert)
      : mInner(std::move(inner)), mRevert(revert) {}

  qint64 LastError() const override { return mInner->LastError(); }

  void Configure(DisplayID display, const DisplayModeRef& mode) override {
    mInner->Configure(display, mode);
    // Only displays staged without an error count, each once even when configured repeatedly,
    // since this list tells the record which displays a completion concerns.
    if (mInner->LastError() == 0 && !mConfigured.contains(display)) mConfigured.append(display);
  }

  void Complete(int option) override {
    mRevert.BeforeCompletion(mConfigured, option);
    mInner->Complete(option);
    bool succeeded = false;
    try {
      succeeded = mInner->LastError() == 0;
    } catch (const std::exception&) {
      // Unknown outcome: the record stays, which at worst reverts to the
      // mode the display already has.
    }
    mRevert.AfterCompletion(mConfigured, option, succeeded);
  }

  // The record needs no update here, because it is first told of the displays in Complete.
  void Cancel() override { mInner->Cancel(); }

 private:
  std::unique_ptr<DisplayTransaction> mInner;
  PendingModeRevert& mRevert;
  QList<DisplayID> mConfigured;
};

}  // namespace

// The backend's part of the object does not exist yet, so the PendingModeRevert constructor may
// keep the reference but must not call the pure virtuals through it.
DisplayServices::DisplayServices() : mPendingRevert(std::make_unique<PendingModeRevert>(*this)) {}

DisplayServices::~DisplayServices() {
  for (DisplayReconfigurationListener* listener : mListeners) listener->mServices = nullptr;
}

std::unique_ptr<DisplayTransaction> DisplayServices::BeginConfiguration() {
  // The transaction keeps a reference to the record, so it must not outlive these services.
  return std::make_unique<RecordingTransaction>(CreateTransaction(), *mPendingRevert);
}

void DisplayServices::SetPendingRevertFolder(const QString& folder) {
  mPendingRevert->SetFolder(folder);
}
QString DisplayServices::PendingRevertFolder() const { return mPendingRevert->Folder(); }
void DisplayServices::ReplayPendingRevert() { mPendingRevert->Replay(); }
void DisplayServices::RevertSessionModes() { mPendingRevert->RevertAll(); }
void DisplayServices::SetRevertWatcherLauncher(std::function<int(const QString& folder)> launcher) {
  mPendingRevert->SetWatcherLauncher(std::move(launcher));
}
void DisplayServices::SetSessionModesDeadline(qint64 msFromNow) {
  // Turns the delay into a point on the monotonic clock: at 50000 with 15000 to go, the deadline
  // is 65000.
  mPendingRevert->SetDeadline(Scheduler::MonotonicNowMs() + msFromNow);
}
bool DisplayServices::RevertedByWatcher(DisplayID display) {
  return mPendingRevert->RevertedByWatcher(StableIdentity(display));
}

void DisplayServices::AddListener(DisplayReconfigurationListener* listener) {
  if (!listener || mListeners.contains(listener)) return;
  // Monitoring starts before the listener is stored. If StartMonitoring raises inside a listener's
  // constructor, that listener's destructor never runs, and an entry made earlier would be left
  // dangling.
  if (mListeners.isEmpty()) StartMonitoring();
  mListeners.append(listener);
  listener->mServices = this;
}

void DisplayServices::RemoveListener(DisplayReconfigurationListener* listener) {
  // An unknown listener ends here, so StopMonitoring runs only when the last entry has really
  // left.
  if (!mListeners.removeOne(listener)) return;
  listener->mServices = nullptr;
  if (mListeners.isEmpty()) StopMonitoring();
}

void DisplayServices::NotifyReconfiguration(DisplayID display, qint64 flags) {
  // A copy: a listener may go away while the notice is delivered.
  const QList<DisplayReconfigurationListener*> listeners = mListeners;
  for (DisplayReconfigurationListener* listener : listeners) {
    // If A's callback destroys B, B is still in the copy but no longer in mListeners, and its
    // pointer must not be followed. A listener added during the notice is not in the copy and
    // misses this one.
    if (mListeners.contains(listener))
      listener->DisplayReconfiguration(static_cast<qint64>(display), flags);
  }
}

DisplayReconfigurationListener::DisplayReconfigurationListener() {
  Platform::displayServices().AddListener(this);
}

DisplayReconfigurationListener::~DisplayReconfigurationListener() {
  // Uses the services it registered with, not the installed ones, which may have been replaced
  // since; null means they are already gone.
  if (mServices) mServices->RemoveListener(this);
}

namespace Platform {
namespace {
// Returned by reference so that SetDisplayServices can assign to the slot itself.
auto& Current() { return ServiceSlot<DisplayServices, SimulatedDisplayServices>(); }
}  // namespace

DisplayServices& displayServices() { return *Current(); }

void SetDisplayServices(std::unique_ptr<DisplayServices> services) {
  if (!services) return;
  // Must come before the assignment, while the old backend can still change modes. Listeners of
  // the old services are detached when those are destroyed, not carried over to the new ones.
  Current()->RevertSessionModes();
  Current() = std::move(services);
}
}  // namespace Platform
