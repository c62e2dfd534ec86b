#pragma once
// A viewer shows a page once its trial has answered, through the event loop.

#include <QTest>

#include "ui/controls/HTMLViewerTQR.h"

// Runs the event loop until the viewer's page shows, for a minute at most;
// whether it shows.
inline bool PageShows(const HTMLViewerTQR* viewer) {
  return QTest::qWaitFor([viewer] { return !viewer->IsPreparing(); }, 60'000);
}
