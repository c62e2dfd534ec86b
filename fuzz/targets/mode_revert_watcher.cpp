// What a display-mode watcher takes from the program's stream: however the
// bytes are split into reads, it holds the same whole entries, one per
// display, until the same deadline, and stands down alike. The first byte sets the size of the
// reads.
#include <QSet>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "platform/display/ModeRevertWatcher.h"

LUMETRA_FUZZ_TARGET(mode_revert_watcher) {
  if (size == 0) return;
  const qsizetype step = 1 + data[0] % 64;
  const QByteArray stream = FuzzBytes(data + 1, size - 1);

  ModeRevertWatcher whole;
  const bool wholeStandingBy = whole.Take(stream);
  ModeRevertWatcher pieces;
  bool piecesStandingBy = true;
  for (qsizetype at = 0; at < stream.size(); at += step)
    piecesStandingBy =
        pieces.Take(QByteArrayView(stream).sliced(at, qMin(step, stream.size() - at)));

  FuzzCheck(whole.Held() == pieces.Held(), "The reads' sizes changed what is held");
  // When the held modes fall due, seen from the clock's start.
  const std::optional<qint64> due = whole.DueIn(0);
  FuzzCheck(due == pieces.DueIn(0), "The reads' sizes changed the deadline");
  FuzzCheck(!due || (*due >= ModeRevertWatcher::kGraceMs && !whole.Held().isEmpty()),
            "A deadline is negative or holds nothing");
  FuzzCheck(wholeStandingBy == piecesStandingBy, "The reads' sizes changed the standing down");
  FuzzCheck(wholeStandingBy || whole.Held().isEmpty(), "A watcher stood down still holds modes");
  QSet<QString> seen;
  for (const PendingModeRevert::Entry& entry : whole.Held()) {
    FuzzCheck(!entry.display.isEmpty() && !entry.mode.isEmpty(), "An entry is not whole");
    FuzzCheck(!seen.contains(entry.display), "A display is held twice: " + entry.display);
    seen.insert(entry.display);
  }
}
