#include "ui/windowing/TextFit.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "app/ExtensionRectControl.h"
#include "ui/windowing/EdgeLocks.h"
#include "ui/windowing/ScrollingPage.h"

namespace Windowing {
namespace {
// The least room kept between two controls side by side.
constexpr int kSpacing = 12;

QStyle::SubElement ContentsOf(const QAbstractButton* button) {
  if (qobject_cast<const QCheckBox*>(button)) return QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(button)) return QStyle::SE_RadioButtonContents;
  return QStyle::SE_PushButtonContents;
}

QSize ButtonNeeds(const QAbstractButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (const auto* push = qobject_cast<const QPushButton*>(button)) {
    if (push->isDefault() || push->autoDefault())
      option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
  }
  // The room the style keeps around the caption at the button's size.
  const QRect contents = button->style()->subElementRect(ContentsOf(button), &option, button);
  const QSize around = button->size() - contents.size();
  QSize text = ExtensionRectControl::CaptionSize(button->font(), button->text());
  if (!button->icon().isNull()) {
    text.rwidth() += button->iconSize().width() + 4;
    text.setHeight(std::max(text.height(), button->iconSize().height()));
  }
  QSize needs = text + around;
  // A push button keeps the room its style puts beside the caption, so the
  // caption never runs into its bezel at a large font.
  if (qobject_cast<const QPushButton*>(button))
    needs.setWidth(std::max(needs.width(), button->sizeHint().width()));
  return needs;
}

bool IsRich(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// How wide a plain label must be for its text on one line.
int OneLineWidth(const QLabel* label) {
  const double advance = ExtensionRectControl::OneLineTextWidth(label->font(), label->text());
  return int(std::ceil(advance)) + label->width() - label->contentsRect().width();
}

// Measured as the height check measures a label's text: a one-line label
// as wide as its text, then as high as the text needs at that width.
QSize LabelNeeds(const QLabel* label) {
  if (IsRich(label))
    return label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                             : label->sizeHint();
  const QSize around = label->size() - label->contentsRect().size();
  int width = label->width();
  if (!label->wordWrap()) width = std::max(width, OneLineWidth(label));
  const int text = ExtensionRectControl::BestTextHeight(label->font(), label->text(),
                                                        double(width - around.width()));
  return {width, text + around.height()};
}

bool IsRightAligned(const QWidget* control) {
  const auto* label = qobject_cast<const QLabel*>(control);
  return label && label->alignment().testFlag(Qt::AlignRight);
}

// The room on the left of a right-aligned one-line label that its text
// leaves free.
int FreeOnTheLeft(const QWidget* control) {
  const auto* label = qobject_cast<const QLabel*>(control);
  if (!IsRightAligned(control) || label->wordWrap() || IsRich(label)) return 0;
  return std::max(0, label->width() - OneLineWidth(label));
}

bool OnSameRow(const QRect& a, const QRect& b) {
  return a.top() < b.bottom() && b.top() < a.bottom();
}

// A control whose place its parent's layout decides.
bool LaidOut(const QWidget* control) {
  const QWidget* parent = control->parentWidget();
  return parent && parent->layout() &&
         parent->layout()->indexOf(const_cast<QWidget*>(control)) >= 0;
}

// Grows parent's hand-placed children; returns how much their extent grew.
QSize FitChildren(QWidget* parent) {
  QHash<QWidget*, int> taller;  // how much each grew in height
  QSize laidOutGrowth(0, 0);
  const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // How far the hand-placed children reach: the parent grows as much as
  // that, so its margins stay.
  const auto extent = [&] {
    QSize reach(0, 0);
    for (QWidget* child : children)
      if (!child->isWindow() && !LaidOut(child))
        reach = reach.expandedTo(QSize(child->x() + child->width(), child->y() + child->height()));
    return reach;
  };
  const QSize before = extent();
  for (QWidget* child : children) {
    if (child->isWindow()) continue;
    const QRect place = child->geometry();
    QSize grown;
    if (ShowsText(child)) {
      const QSize needs = TextNeeds(child);
      // Only ever grown: the opening check sees the design where it holds.
      grown = needs.expandedTo(child->size()) - child->size();
    } else if (auto* scrolling = qobject_cast<ScrollingPage*>(child);
               scrolling && scrolling->Page()) {
      // The page's controls are fitted where they are placed; a page that
      // places its controls takes its minimum from them, a page of a fixed
      // size grows, and the window grows as much to show it whole.
      QWidget* page = scrolling->Page();
      const QSize pageGrown = FitChildren(page).expandedTo(QSize(0, 0));
      if (auto* placer = dynamic_cast<PlacesItsControls*>(page))
        placer->AdoptFittedPlaces(pageGrown);
      if (pageGrown.width() > 0 || pageGrown.height() > 0) {
        if (page->minimumSize() == page->maximumSize())
          page->setFixedSize(page->size() + pageGrown);
        laidOutGrowth = laidOutGrowth.expandedTo(pageGrown);
      }
      continue;
    } else if (const auto* label = qobject_cast<const QLabel*>(child);
               label && label->pixmap().isNull()) {
      // An empty label, filled once its window opens, keeps its design.
      continue;
    } else {
      grown = FitChildren(child);
      // Before it is resized: its placing then keeps the fitted places.
      if (auto* placer = dynamic_cast<PlacesItsControls*>(child))
        placer->AdoptFittedPlaces(grown.expandedTo(QSize(0, 0)));
      if ((grown.width() > 0 || grown.height() > 0) && LaidOut(child)) {
        // The layout follows the child's new minimum; the parent grows as
        // much when nothing else lays it out.
        const QSize minimum = child->size() + grown;
        if (child->minimumSize() == child->maximumSize())
          child->setFixedSize(minimum);
        else
          child->setMinimumSize(minimum.expandedTo(child->minimumSize()));
        if (!parent->layout() || parent->layout()->inherits("QStackedLayout"))
          laidOutGrowth = laidOutGrowth.expandedTo(grown);
      }
    }
    if (LaidOut(child) || (grown.width() <= 0 && grown.height() <= 0)) continue;
    grown = grown.expandedTo(QSize(0, 0));
    QRect grownPlace = place;
    grownPlace.setSize(place.size() + grown);
    const auto onRow = [&](const QWidget* other) {
      return other != child && !other->isWindow() && !LaidOut(other) &&
             OnSameRow(other->geometry(), place);
    };
    // A button in the right half grows to the left, and so does one of a
    // group of buttons that ends there.
    const auto rightHalf = [&](const QWidget* control) {
      return qobject_cast<const QPushButton*>(control) &&
             control->geometry().center().x() > parent->width() / 2;
    };
    bool leftward = IsRightAligned(child) || rightHalf(child);
    for (const QWidget* other : children)
      if (!leftward && qobject_cast<QPushButton*>(child) && onRow(other) && rightHalf(other) &&
          other->x() >= place.x() + place.width() &&
          other->x() - (place.x() + place.width()) <= kSpacing)
        leftward = true;
    if (leftward && place.x() - grown.width() >= 0) {
      grownPlace.moveLeft(place.x() - grown.width());
      // What stands close on its left moves along, as far as it fits.
      for (QWidget* other : children) {
        const int right = other->x() + other->width();
        if (!onRow(other) || right > place.x()) continue;
        const int shift = std::max(0, grown.width() - (place.x() - right - kSpacing));
        if (shift > 0 && other->x() - shift >= 0) other->move(other->x() - shift, other->y());
      }
    } else if (grown.width() > 0) {
      // What stands beside it on its row makes room, as far as the space
      // between them, less a usual spacing, does not suffice.
      const auto beside = [&](const QWidget* other) {
        return other != child && !other->isWindow() && !LaidOut(other) &&
               OnSameRow(other->geometry(), place) && other->x() >= place.x() + place.width();
      };
      int gap = QWIDGETSIZE_MAX;
      for (const QWidget* other : children)
        if (beside(other)) gap = std::min(gap, other->x() - (place.x() + place.width()));
      const int spare = gap == QWIDGETSIZE_MAX ? 0 : gap - std::min(gap, kSpacing);
      const int shift = std::max(0, grown.width() - spare);
      for (QWidget* other : children) {
        if (shift <= 0 || !beside(other)) continue;
        // A right-aligned label gives up the room its text leaves free on
        // its left, its right edge kept.
        if (FreeOnTheLeft(other) >= shift)
          other->setGeometry(other->x() + shift, other->y(), other->width() - shift,
                             other->height());
        else
          other->move(other->x() + shift, other->y());
      }
    }
    if (child->minimumWidth() == child->maximumWidth() ||
        child->minimumHeight() == child->maximumHeight())
      child->setFixedSize(grownPlace.size());
    child->setGeometry(grownPlace);
    if (grown.height() > 0) taller.insert(child, grown.height());
  }

  // What lies below a grown control moves down by its growth and by as much
  // as that control moved itself; of a row the tallest growth counts. Rows
  // are not merged: a column set a little lower beside another (a caption
  // and its value beside a status line between them) keeps its own rows.
  struct Span {
    QWidget* control;
    int top;
    int bottom;  // before the growth
    int by;
    int down = 0;
  };
  QList<Span> spans;
  if (!taller.isEmpty()) {
    for (QWidget* child : children) {
      if (child->isWindow() || LaidOut(child)) continue;
      const int by = taller.value(child);
      spans.append({child, child->y(), child->y() + child->height() - by, by});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.top < b.top; });
  }
  for (qsizetype i = 0; i < spans.size(); ++i) {
    for (qsizetype j = 0; j < i; ++j)
      if (spans[j].bottom <= spans[i].top)
        spans[i].down = std::max(spans[i].down, spans[j].down + spans[j].by);
  }
  for (const Span& span : spans)
    if (span.down) span.control->move(span.control->x(), span.control->y() + span.down);
  const QSize after = extent();
  return QSize(after.width() - before.width(), after.height() - before.height())
      .expandedTo(laidOutGrowth);
}

}  // namespace

bool ShowsText(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control))
    return !label->text().isEmpty() && label->pixmap().isNull();
  if (qobject_cast<const QPushButton*>(control) || qobject_cast<const QCheckBox*>(control) ||
      qobject_cast<const QRadioButton*>(control))
    return !static_cast<const QAbstractButton*>(control)->text().isEmpty();
  return false;
}

QSize TextNeeds(const QWidget* control) {
  if (!ShowsText(control)) return control->size();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return LabelNeeds(label);
  return ButtonNeeds(static_cast<const QAbstractButton*>(control));
}

QSize FitToText(QWidget* owner) {
  if (!owner) return QSize(0, 0);
  const QSize grown = FitChildren(owner);
  if (auto* placer = dynamic_cast<PlacesItsControls*>(owner))
    placer->AdoptFittedPlaces(grown.expandedTo(QSize(0, 0)));
  if (grown.width() <= 0 && grown.height() <= 0) return QSize(0, 0);
  const QSize size = owner->size() + grown;
  if (owner->minimumSize() == owner->maximumSize()) {
    owner->setFixedSize(size);
  } else {
    owner->resize(size);
  }
  return grown;
}

}  // namespace Windowing
