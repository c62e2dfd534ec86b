/*
 * Filters a label's events and recomputes its text colour from the wanted colour and the
 * background behind it, at once and after each application palette or parent change.
 */
#include "ui/windowing/NamedTextColour.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "platform/appearance/ReadableColour.h"

namespace {

class NamedColourKeeper : public QObject {
 public:
  // The label is the keeper's QObject parent and deletes it, so nobody else needs to hold it.
  NamedColourKeeper(QWidget* label, const QColor& wanted) : QObject(label), mWanted(wanted) {
    label->installEventFilter(this);
    Apply(label);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ParentChange)
      Apply(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void Apply(QWidget* label) const {
    // The background is what the window behind the label draws.
    const QWidget* behind = label->parentWidget() ? label->parentWidget() : label;
    const QColor background = behind->palette().color(behind->backgroundRole());
    QPalette colours = label->palette();
    // Starts from the wanted colour, not the last result, so repeated palette changes don't drift.
    const QColor readable = ReadableColour::On(mWanted, background);
    if (colours.color(QPalette::WindowText) == readable) return;
    // The disabled group is left alone, so a disabled label keeps its palette's own colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      colours.setColor(group, QPalette::WindowText, readable);
    label->setPalette(colours);
  }

  QColor mWanted;
};

}  // namespace

void Windowing::KeepNamedTextColour(QWidget* label, const QColor& wanted) {
  new NamedColourKeeper(label, wanted);
}
