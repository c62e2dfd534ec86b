#include "ui/windowing/EdgeLocks.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <algorithm>
#include <functional>

namespace {
// The least room kept between two controls, or a control and the edge,
// where the design kept more.
constexpr int kGap = 8;
// What a list keeps of its height however small its page: a header and a
// few rows.
constexpr int kListLeast = 120;

// A control's extent along one axis and whether each of its ends follows
// the container's far edge as the container shrinks.
struct Span {
  int start;
  int end;
  int startFollows;
  int endFollows;
};

Span Along(const QRect& place, int locks, bool vertical) {
  const int near = vertical ? EdgeLocks::T : EdgeLocks::L;
  const int far = vertical ? EdgeLocks::B : EdgeLocks::R;
  const int start = vertical ? place.y() : place.x();
  const int extent = vertical ? place.height() : place.width();
  const bool follows = locks & far;
  return {start, start + extent, follows && !(locks & near) ? 1 : 0, follows ? 1 : 0};
}

// A wrapped label's narrowest width that still holds its text in the lines
// it has at its design width.
int WrappedLeast(const QLabel* label, const QRect& design) {
  const int lines = std::max(design.height(), label->heightForWidth(design.width()));
  int narrow = 1;
  int wide = design.width();
  while (narrow < wide) {
    const int middle = (narrow + wide) / 2;
    if (label->heightForWidth(middle) <= lines)
      wide = middle;
    else
      narrow = middle + 1;
  }
  return wide;
}

QSize LeastOf(const EdgeLocks::Locked& locked, const QList<EdgeLocks::Locked>& controls) {
  const QWidget* control = locked.control;
  QSize least = control->minimumSize();
  // A control that holds others of the list (a tab panel) needs what they
  // need, which their own places tell.
  const bool holds = std::any_of(controls.cbegin(), controls.cend(), [control](const auto& other) {
    return other.control != control && control->isAncestorOf(other.control);
  });
  if (!holds) least = least.expandedTo(control->minimumSizeHint());
  if (qobject_cast<const QAbstractScrollArea*>(control))
    least.setHeight(std::max(least.height(), kListLeast));
  if (const auto* label = qobject_cast<const QLabel*>(control); label && label->wordWrap())
    least.setWidth(WrappedLeast(label, locked.design));
  return least;
}

bool Meet(const Span& a, const Span& b) { return a.start < b.end && b.start < a.end; }

// How far the container may shrink along one axis (up and down when
// vertical); `beside` tells whether two controls lie side by side across
// that axis, so that shrinking along it could bring them together.
int Shrink(int extent, const QList<EdgeLocks::Locked>& controls, bool vertical,
           const std::function<bool(const EdgeLocks::Locked&, const EdgeLocks::Locked&)>& beside) {
  int shrink = extent;
  // A distance that the shrinking takes from at `rate` keeps at least the
  // gap, or what the design kept where that is less.
  const auto keep = [&shrink](int distance, int rate) {
    if (rate <= 0 || distance < 0) return;
    shrink = std::min(shrink, distance - std::min(distance, kGap));
  };
  const auto parentOf = [&controls](const QWidget* control) -> const EdgeLocks::Locked* {
    for (const EdgeLocks::Locked& other : controls)
      if (other.control == control->parentWidget()) return &other;
    return nullptr;
  };
  for (const EdgeLocks::Locked& control : controls) {
    const Span span = Along(control.design, control.locks, vertical);
    if (span.endFollows > span.startFollows) {
      const QSize least = LeastOf(control, controls);
      const int room = span.end - span.start - (vertical ? least.height() : least.width());
      shrink = std::min(shrink, std::max(0, room));
    }
    const EdgeLocks::Locked* parent = parentOf(control.control);
    const Span around =
        parent ? Along(parent->design, parent->locks, vertical) : Span{0, extent, 0, 1};
    keep(around.end - span.end, around.endFollows - span.endFollows);
    keep(span.start - around.start, span.startFollows - around.startFollows);
    for (const EdgeLocks::Locked& other : controls) {
      if (&other == &control || other.control->parentWidget() != control.control->parentWidget())
        continue;
      const Span next = Along(other.design, other.locks, vertical);
      if (span.end <= next.start && beside(control, other))
        keep(next.start - span.end, next.startFollows - span.endFollows);
    }
  }
  return std::max(0, shrink);
}
}  // namespace

QSize EdgeLocks::Least(QSize design, const QList<Locked>& controls) {
  const auto rows = [](const Locked& a, const Locked& b) {
    return Meet(Along(a.design, a.locks, true), Along(b.design, b.locks, true));
  };
  const int narrower = Shrink(design.width(), controls, false, rows);
  // Made narrower, controls that move sideways come to stand above others.
  const auto columns = [narrower](const Locked& a, const Locked& b) {
    const QRect shrunkA = Follow(a.design, a.locks, QSize(-narrower, 0));
    const QRect shrunkB = Follow(b.design, b.locks, QSize(-narrower, 0));
    return Meet(Along(a.design, a.locks, false), Along(b.design, b.locks, false)) ||
           Meet(Along(shrunkA, a.locks, false), Along(shrunkB, b.locks, false));
  };
  const int lower = Shrink(design.height(), controls, true, columns);
  return {design.width() - narrower, design.height() - lower};
}
