#pragma once
// Lets running Finder permission requests end: waits for each worker and
// hands its queued result to the main thread, as the event loop would,
// until no request runs (a queued consent request starts in between).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "display/FinderAutomationPermissionThread.h"

inline void FinishPermissionRequests() {
  while (const FinderPermissionRequestRef request =
             FinderAutomationPermissionThread::CurrentRequest()) {
    request->wait();
    QCoreApplication::sendPostedEvents(request.get(), QEvent::MetaCall);
    if (FinderAutomationPermissionThread::CurrentRequest() == request) {
      ADD_FAILURE() << "a finished request did not hand its result back";
      return;
    }
  }
}
