#pragma once
// Controls laid out at design positions that keep their distance to the
// edges they are locked to while their container is resized: locked left and
// right they stretch, right only they move; the same for top and bottom.

#include <QLabel>
#include <QList>
#include <QRect>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

class EdgeLocks {
 public:
  enum Lock { L = 1, T = 2, R = 4, B = 8 };

  explicit EdgeLocks(QSize design) : mDesign(design) {}

  // The control must already have its parent. A label in a font of its own
  // goes into a box of the design size that lays it out vertically centred,
  // so it gets the height its font needs.
  void Add(QWidget* control, const QRect& design, int locks) {
    auto* label = qobject_cast<QLabel*>(control);
    if (label && label->testAttribute(Qt::WA_SetFont)) {
      auto* box = new QWidget(control->parentWidget());
      auto* layout = new QVBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(label, 0, Qt::AlignVCenter);
      control = box;
    }
    control->setGeometry(design);
    mPlaced.append({control, design, locks});
  }
  // A control whose designed width changed after it was added.
  void SetDesignWidth(const QWidget* control, int width) {
    for (Placed& placed : mPlaced)
      if (placed.control == control) placed.design.setWidth(width);
  }
  void Apply(QSize size) const {
    const int dw = size.width() - mDesign.width(), dh = size.height() - mDesign.height();
    for (const Placed& placed : mPlaced) {
      QRect r = placed.design;
      if ((placed.locks & L) && (placed.locks & R))
        r.setWidth(r.width() + dw);
      else if (placed.locks & R)
        r.translate(dw, 0);
      if ((placed.locks & T) && (placed.locks & B))
        r.setHeight(r.height() + dh);
      else if (placed.locks & B)
        r.translate(0, dh);
      placed.control->setGeometry(r);
    }
  }

 private:
  struct Placed {
    QWidget* control;
    QRect design;
    int locks;
  };
  QSize mDesign;
  QList<Placed> mPlaced;
};
