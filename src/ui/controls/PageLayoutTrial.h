#pragma once
// A page's trial away from the main thread: the framework's layout and
// painting cost what each glyph cluster costs (flags, runs of accents,
// joined emoji), which no count of characters bounds, and neither can be
// stopped once begun. So a worker lays out and paints growing parts of a
// page in a document of its own, as the viewer would, and finds the largest
// part whose costliest step on the main thread stays within a budget; the
// viewer shows only that. Text documents, fonts and painting on images are
// usable on any thread while the application runs.

#include <QImage>
#include <QSize>
#include <QString>
#include <QTextOption>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace PageLayoutTrial {

using Cost = std::chrono::nanoseconds;

// How the viewer shows a page: its document's settings, and the narrowest
// text width and the largest viewport the page may get there.
struct Setting {
  QString font;  // QFont::toString() of the document's default font
  QTextOption option;
  qreal margin = 4;
  QString styleSheet;
  int narrowest = 1;
  QSize largest{1, 1};
  int dpiX = 96;
  int dpiY = 96;
  qreal pixelRatio = 1;
};

struct Outcome {
  // The page's weight shown (HTMLViewerTQR::PageAsShown's bound); 0 when
  // not even its first part fits.
  qsizetype limit = 0;
  // Whether the trial left nothing out that the page writer would show.
  bool complete = false;
};

// The weight of the first part tried; each next part weighs twice as much.
constexpr qsizetype kFirstPart = 500;

// A part fits when a measure of it is within this share of the budget: one
// that costs about the budget is refused though its measures vary by a
// quarter either way, so every trial gives it the same answer, and what
// shows leaves the main thread room for its own variation.
constexpr double kSureShare = 0.75;
// The most measures of one part: a measure only grows with disturbance (a
// thread's first use of its fonts, cold caches, a busy core), so a part is
// measured again until one measure says it fits, two say it costs more than
// the budget, or it has been measured this often.
constexpr int kMeasures = 3;

// The viewport is painted in strips as wide as it, each on one canvas of at
// most this many pixels (but one row of the viewport): a screen's size
// costs the trial no more memory than a window of 1280 x 800 pixels.
constexpr qint64 kTilePixels = 1280 * 800;

// The processor time of the calling thread: what work costs, whatever other
// threads and programs keep the machine busy with.
Cost ThreadTime();

// What showing `part` (a page as the writer wrote it) costs the main thread
// at its costliest step: reading it in and laying it out at the narrowest
// width or the widest, and painting its costliest viewport. Measured on the
// calling thread, which must not be the main thread; it stops as soon as
// the cost passes `budget` or `cancelled` is set. `painted`, when given,
// sees each canvas before it is painted on.
using CanvasWatch = std::function<void(const QImage& canvas)>;
Cost Measure(const QString& part, const Setting& setting, Cost budget,
             const std::atomic<bool>& cancelled, const CanvasWatch& painted = {});

using Measurer = std::function<Cost(const QString& part)>;

// Tries the page's parts of kFirstPart, twice that, and so on, until its
// whole (as far as kShownPageLimit lets it show), a part that does not fit
// or `cancelled` is set: the largest part that fits. The work is bounded by
// that of the first part that does not fit, a few times the budget, so it
// ends soon after a cancel.
Outcome Run(const QString& html, Cost budget, const std::atomic<bool>& cancelled,
            const Measurer& measure);

// The outcomes of the latest trials, by page and setting, on the main
// thread: a page shown again shows as much as it did, whatever keeps the
// machine busy now, as a part near the budget could otherwise get either
// answer from one opening to the next. The kRemembered newest are kept.
constexpr qsizetype kRemembered = 8;
// What a trial's outcome depends on, as one digest.
QByteArray TrialKey(const QString& html, const Setting& setting);
std::optional<Outcome> Remembered(const QByteArray& key);
void Remember(const QByteArray& key, const Outcome& outcome);
void ForgetRemembered();

}  // namespace PageLayoutTrial
