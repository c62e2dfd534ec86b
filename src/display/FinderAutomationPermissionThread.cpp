/*
 * Asks on a worker thread whether the program may automate the file manager and handles the answer
 * on the main thread. Request either starts a thread and stores it in mActive, or folds the new
 * wish into the one stored there. The worker emits a single record, whose queued delivery reaches
 * Event_UserInterfaceUpdate; that caches the status, writes the preference where due, calls the
 * owner, frees mActive and then starts a waiting consent request. The two static members have no
 * lock, so they must be touched on the main thread only.
 */
#include "display/FinderAutomationPermissionThread.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/DesktopLayoutManager.h"
#include "foundation/CorePreferences.h"

FinderPermissionRequestRef FinderAutomationPermissionThread::mActive;
FinderPermissionOwner::WeakRef FinderAutomationPermissionThread::mPendingConsentOwner;

namespace {
// Any event class and any event ID.
const QString kAnyEvent = QStringLiteral("****");

FinderPermissionOwner* OpenOwner(const FinderPermissionOwner::WeakRef& reference) {
  FinderPermissionOwner* owner = FinderPermissionOwner::From(reference);
  return owner && !owner->IsClosedForSure() ? owner : nullptr;
}
}  // namespace

FinderPermissionOwner* FinderPermissionOwner::From(const WeakRef& reference) {
  // Only the owner's mSelf holds the cell strongly, so the lock fails once the owner is destroyed.
  // The lock keeps that cell alive, not the owner itself, so the returned pointer must be used
  // before anything can destroy the owner.
  const std::shared_ptr<FinderPermissionOwner* const> alive = reference.lock();
  return alive ? *alive : nullptr;
}

FinderAutomationPermissionThread::FinderAutomationPermissionThread(FinderPermissionOwner* owner,
                                                                   bool consent)
    : mTarget(Platform::fileManagerAutomation().TargetForBundleIdentifier(kFinderBundleIdentifier)),
      mRequestConsent(consent),
      mApplyPreferenceOnCompletion(consent) {
  if (owner) Owner = owner->WeakReference();
  // The object belongs to the thread that created it, although its run body executes on the
  // worker. The queued connection posts the records back there, so the handler never runs inside
  // the worker's emit.
  connect(
      this, &FinderAutomationPermissionThread::UserInterfaceUpdate, this,
      [this](const QVariantList& records) { Event_UserInterfaceUpdate(records); },
      Qt::QueuedConnection);
}

FinderPermissionRequestRef FinderAutomationPermissionThread::Make(FinderPermissionOwner* owner,
                                                                  bool consent) {
  // The last reference may go while the worker is still leaving its body.
  return FinderPermissionRequestRef(new FinderAutomationPermissionThread(owner, consent),
                                    [](FinderAutomationPermissionThread* request) {
                                      // An update may already be posted when the last reference
                                      // goes. The flag makes the handler return before
                                      // shared_from_this, which would throw with no reference
                                      // left. The wait is needed because a QThread must not be
                                      // destroyed while it runs.
                                      request->mReleased = true;
                                      request->wait();
                                      // The last reference can be the one held inside the object's
                                      // own update handler, so deletion is deferred until that
                                      // handler has returned. Without an application object there
                                      // is no event loop to do this.
                                      if (QCoreApplication::instance())
                                        request->deleteLater();
                                      else
                                        delete request;
                                    });
}

FinderPermissionRequestRef FinderAutomationPermissionThread::Request(FinderPermissionOwner* owner,
                                                                     bool consent) {
  if (!mActive) {
    FinderPermissionRequestRef request = Make(owner, consent);
    mActive = request;
    try {
      request->start();
    } catch (...) {
      // A request that failed to start must not stay active, or later calls would fold into a
      // thread that never delivers a result.
      if (mActive == request) mActive.reset();
      throw;
    }
    return request;
  }
  if (consent && owner) {
    // The running worker's mRequestConsent is fixed, so a plain check cannot become a consent
    // request; the owner waits instead, and a later one replaces it. A running consent request
    // simply takes the new owner and applies the preference again, even after a cancel.
    if (!mActive->mRequestConsent) {
      mPendingConsentOwner = owner->WeakReference();
    } else {
      mActive->Owner = owner->WeakReference();
      mActive->mApplyPreferenceOnCompletion = true;
    }
  } else if (owner && !(mActive->mRequestConsent && mActive->mApplyPreferenceOnCompletion)) {
    // A plain wish takes over the result unless a consent request is still going to write the
    // setting; that one keeps the owner it has.
    mActive->Owner = owner->WeakReference();
  }
  return mActive;
}

void FinderAutomationPermissionThread::CancelPreferenceChange() {
  mPendingConsentOwner.reset();
  // The thread is not stopped: its status is still cached and its owner still told.
  if (mActive) mActive->mApplyPreferenceOnCompletion = false;
}

bool FinderAutomationPermissionThread::IsConsentRequest() const {
  return (mRequestConsent && mApplyPreferenceOnCompletion) ||
         FinderPermissionOwner::From(mPendingConsentOwner);
}

void FinderAutomationPermissionThread::AttachOwner(FinderPermissionOwner* owner) {
  if (!owner) return;
  // A plain check with no live owner queued behind it ignores the call.
  if (mRequestConsent)
    Owner = owner->WeakReference();
  else if (FinderPermissionOwner::From(mPendingConsentOwner))
    mPendingConsentOwner = owner->WeakReference();
}

void FinderAutomationPermissionThread::Event_Run() {
  // Worker thread: reads only mTarget and mRequestConsent.
  qint64 status = -1;
  QString error;
  if (mTarget) {
    try {
      // The silent query comes first even for a consent request, so the user is asked only when
      // the system has no answer yet.
      status = mTarget->DeterminePermission(kAnyEvent, kAnyEvent, false);
      if (mRequestConsent && status == AutomationStatus::kWouldAskUser) {
        try {
          status = mTarget->DeterminePermission(kAnyEvent, kAnyEvent, true);
        } catch (const std::exception& e) {
          // A failed prompt keeps the would-ask status and adds the error text, whereas a failure
          // of the silent query reports -1.
          status = AutomationStatus::kWouldAskUser;
          error = FailureMessage(e);
        }
      }
    } catch (const std::exception& e) {
      status = -1;
      error = FailureMessage(e);
    }
  }
  QVariantMap record;
  record.insert(QStringLiteral("status"), status);
  record.insert(QStringLiteral("error"), error);
  emit UserInterfaceUpdate(QVariantList{record});
}

void FinderAutomationPermissionThread::Event_UserInterfaceUpdate(const QVariantList& records) {
  if (mReleased) return;
  // Holds the object through the owner's callbacks and the reset of mActive, either of which may
  // drop the other references.
  const FinderPermissionRequestRef self = shared_from_this();
  for (const QVariant& entry : records) {
    const QVariantMap record = entry.toMap();
    if (!record.contains(QStringLiteral("status"))) continue;
    const qint64 status = record.value(QStringLiteral("status")).toLongLong();
    const QString error = record.value(QStringLiteral("error")).toString();

    DesktopLayoutManager::SetFinderPermissionStatus(status);
    if (mRequestConsent && mApplyPreferenceOnCompletion) {
      // Any status but 0, including -1 for a failed query, stores false.
      CorePreferences::SetPrefsValue(QStringLiteral("RememberDesktopIconPositions"), status == 0,
                                     false, QString());
      CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra Finder permission finished with status ") +
                               QString::number(status) + QStringLiteral("."));
    }
    if (FinderPermissionOwner* owner = OpenOwner(Owner)) {
      if (mRequestConsent)
        owner->FinderPermissionCompleted(self, status, error);
      else if (!FinderPermissionOwner::From(mPendingConsentOwner))
        owner->FinderPermissionChecked(status, error);
    }
    // Must come before the Request call below, which would otherwise fold the queued wish into
    // this finished request.
    if (mActive == self) mActive.reset();

    const FinderPermissionOwner::WeakRef queued = mPendingConsentOwner;
    if (!queued.expired()) {
      // Emptied before the new request starts, so that the same owner is not queued a second time
      // behind its own request.
      mPendingConsentOwner.reset();
      if (FinderPermissionOwner* window = OpenOwner(queued)) {
        try {
          Request(window, true);
        } catch (const std::exception& e) {
          window->FinderPermissionCompleted(nullptr, -1, FailureMessage(e));
        }
      }
    }
  }
}

void FinderAutomationPermissionThread::ResetState() {
  mPendingConsentOwner.reset();
  mActive.reset();
}
