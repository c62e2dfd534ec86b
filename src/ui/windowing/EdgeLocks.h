#pragma once
// Controls laid out at design positions that keep their distance to the
// edges they are locked to while their container is resized: locked left and
// right they stretch, right only they move; the same for top and bottom.

#include <QFrame>
#include <QList>
#include <QRect>
#include <QResizeEvent>
#include <QSize>
#include <QWidget>

class EdgeLocks {
 public:
  enum Lock { L = 1, T = 2, R = 4, B = 8 };

  // A control, its place in a container of the design size and its locks.
  struct Locked {
    QWidget* control;
    QRect design;
    int locks;
  };

  explicit EdgeLocks(QSize design) : mDesign(design), mPlacedFor(design) {}

  // The control must already have its parent.
  void Add(QWidget* control, const QRect& design, int locks) {
    control->setGeometry(design);
    mPlaced.append({control, design, locks});
  }
  // A control whose designed width changed after it was added.
  void SetDesignWidth(const QWidget* control, int width) {
    for (Locked& placed : mPlaced)
      if (placed.control == control) placed.design.setWidth(width);
    KeepApart();
  }
  void Apply(QSize size) {
    mPlacedFor = size;
    const QSize grown = size - mDesign;
    for (const Locked& placed : mPlaced)
      placed.control->setGeometry(Follow(placed.design, placed.locks, grown));
  }
  // The controls' places now, once fitted to their text, are the design for
  // a container of the given size.
  void Adopt(QSize size) {
    mDesign = size;
    mPlacedFor = size;
    for (Locked& placed : mPlaced) placed.design = placed.control->geometry();
    KeepApart();
  }
  // Once the controls are placed: from now on the container is never made
  // smaller than where they would meet (a page that scrolls below that, a
  // frame on such a page), also once their design changes or they are
  // fitted to their text.
  void HoldApart(QWidget* container) {
    mHeld = container;
    KeepApart();
  }
  // The container's size the controls are placed for now: the design until
  // they were placed for another.
  QSize PlacedFor() const { return mPlacedFor; }
  QSize Design() const { return mDesign; }
  // The smallest container the controls keep apart and whole in.
  QSize Least() const { return Least(mDesign, mPlaced); }

  // Where a control designed at `design` goes once its container has grown
  // by `grown` (negative when it shrank).
  static QRect Follow(QRect design, int locks, QSize grown) {
    if ((locks & L) && (locks & R))
      design.setWidth(design.width() + grown.width());
    else if (locks & R)
      design.translate(grown.width(), 0);
    if ((locks & T) && (locks & B))
      design.setHeight(design.height() + grown.height());
    else if (locks & B)
      design.translate(0, grown.height());
    return design;
  }
  // The smallest size a container designed at `design` can have with these
  // controls (their places in its coordinates, at any depth) before one of
  // them would come over another or leave it: a control locked to two
  // opposite edges keeps the least room its content needs (a list a header
  // and a few rows), and none comes closer than a small gap, or than it was
  // designed to, to a control of its parent it was designed apart from or
  // to the container's edges.
  static QSize Least(QSize design, const QList<Locked>& controls);

 private:
  void KeepApart() {
    if (mHeld) mHeld->setMinimumSize(Least());
  }
  QWidget* mHeld = nullptr;
  QSize mDesign;
  QSize mPlacedFor;
  QList<Locked> mPlaced;
};

// A container that places its controls itself whenever it is resized. Text
// fitting moves and grows them first and then tells it how much larger than
// the size they were placed for they made it, so that its next placing keeps
// what the fitting did.
class PlacesItsControls {
 public:
  virtual ~PlacesItsControls() = default;
  virtual void AdoptFittedPlaces(QSize grown) = 0;
};

// A page (or a frame) whose controls follow its size by their edge locks.
template <class Base>
class LockedWidget : public Base, public PlacesItsControls {
 public:
  explicit LockedWidget(QSize design, QWidget* parent = nullptr) : Base(parent), mLocks(design) {}
  // Puts the control on the page at its design place.
  void Place(QWidget* control, const QRect& design, int locks) {
    control->setParent(this);
    mLocks.Add(control, design, locks);
  }
  void AdoptFittedPlaces(QSize grown) override { mLocks.Adopt(mLocks.PlacedFor() + grown); }
  // Once its controls are placed (EdgeLocks::HoldApart).
  void HoldControlsApart() { mLocks.HoldApart(this); }
  // The size its controls are designed for, fitted to their text.
  QSize Design() const { return mLocks.Design(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    mLocks.Apply(this->size());
  }

 private:
  EdgeLocks mLocks;
};

class LockedPage : public LockedWidget<QWidget> {
 public:
  using LockedWidget::LockedWidget;
};

class LockedFrame : public LockedWidget<QFrame> {
 public:
  using LockedWidget::LockedWidget;
};
