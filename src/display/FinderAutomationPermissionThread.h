#pragma once
// One question to the system whether this program may automate the desktop's
// file manager, asked on a worker thread: a plain check never asks the user,
// a consent request may. At most one request runs at a time, and at most one
// consent request waits behind a running plain check. The result comes back
// to the main thread as one queued update, which sets the cached status of
// the desktop layouts, may write "RememberDesktopIconPositions", and tells
// the settings window that asked, while it is still open.
//
// Everything but the query itself runs on the main thread.

#include <QString>
#include <QThread>
#include <QVariantList>
#include <memory>

#include "platform/automation/FileManagerAutomation.h"

class FinderAutomationPermissionThread;
using FinderPermissionRequestRef = std::shared_ptr<FinderAutomationPermissionThread>;

// The settings window's side of a request. Requests hold it weakly: a
// destroyed owner is simply not told, and one that reports itself closed is
// not called either.
class FinderPermissionOwner {
 public:
  using WeakRef = std::weak_ptr<FinderPermissionOwner* const>;

  FinderPermissionOwner() : mSelf(std::make_shared<FinderPermissionOwner* const>(this)) {}
  virtual ~FinderPermissionOwner() = default;
  FinderPermissionOwner(const FinderPermissionOwner&) = delete;
  FinderPermissionOwner& operator=(const FinderPermissionOwner&) = delete;

  // True once the window has closed for good.
  virtual bool IsClosedForSure() const = 0;
  // After a plain check that this window asked for or adopted.
  virtual void FinderPermissionChecked(qint64 status, const QString& error) = 0;
  // When a consent request ends; a null request and -1 when a queued consent
  // request could not be started.
  virtual void FinderPermissionCompleted(const FinderPermissionRequestRef& request, qint64 status,
                                         const QString& error) = 0;

  WeakRef WeakReference() const { return mSelf; }
  // The owner behind a weak reference while it exists, else null.
  static FinderPermissionOwner* From(const WeakRef& reference);

 private:
  std::shared_ptr<FinderPermissionOwner* const> mSelf;
};

class FinderAutomationPermissionThread
    : public QThread,
      public std::enable_shared_from_this<FinderAutomationPermissionThread> {
  Q_OBJECT

 public:
  static inline const QString kFinderBundleIdentifier = QStringLiteral("com.apple.finder");

  // The only way requests are made. Starts a new request when none runs;
  // otherwise folds the wish into the running one (or queues a consent
  // request behind a plain check) and answers the running one. Raises what
  // making the request raises.
  static FinderPermissionRequestRef Request(FinderPermissionOwner* owner, bool consent);
  // Drops a queued consent request; the running request no longer writes
  // "RememberDesktopIconPositions". Safe when there is none.
  static void CancelPreferenceChange();
  static FinderPermissionRequestRef CurrentRequest() { return mActive; }

  // A consent request that will still write the setting, or a plain check
  // with a consent request queued behind it.
  bool IsConsentRequest() const;
  void AttachOwner(FinderPermissionOwner* owner);

  bool RequestsConsent() const { return mRequestConsent; }
  bool AppliesPreferenceOnCompletion() const { return mApplyPreferenceOnCompletion; }
  FinderPermissionOwner* CurrentOwner() const { return FinderPermissionOwner::From(Owner); }

  // Back to the state at launch (for tests): forgets the running request
  // (waiting for its thread) and the queued owner.
  static void ResetState();

 signals:
  // Emitted on the worker; delivered queued to the main thread.
  void UserInterfaceUpdate(const QVariantList& records);

 protected:
  void run() override { Event_Run(); }

 private:
  FinderAutomationPermissionThread(FinderPermissionOwner* owner, bool consent);
  static FinderPermissionRequestRef Make(FinderPermissionOwner* owner, bool consent);
  void Event_Run();
  void Event_UserInterfaceUpdate(const QVariantList& records);

  FinderPermissionOwner::WeakRef Owner;
  // Read by the worker; set before it starts and never changed.
  const AutomationTargetRef mTarget;
  const bool mRequestConsent;
  bool mApplyPreferenceOnCompletion;
  // Set when the last reference goes: an update still queued is dropped.
  bool mReleased = false;

  static FinderPermissionRequestRef mActive;
  static FinderPermissionOwner::WeakRef mPendingConsentOwner;
};
