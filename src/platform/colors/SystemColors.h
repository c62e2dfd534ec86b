#pragma once
// The system's colours by role, as the lists paint with them: read afresh at
// every call, so a change of the desktop's colours shows at the next paint.

#include <QColor>
#include <QHash>
#include <QList>
#include <memory>

enum class SystemColor {
  TableBackground,
  AlternatingRowEven,
  AlternatingRowOdd,
  Grid,
  ControlShadow,
  QuaternaryLabel,
  ControlBackground,
  SelectedContentBackground,
  UnemphasizedSelectedContentBackground,
  Text,
  DisabledControlText,
  UnemphasizedSelectedText,
  // The framework's standard text colour.
  StandardText,
  // A selected row of a focused list, and of a list without the focus.
  SelectionHighlight,
  InactiveSelectionHighlight,
};

class SystemColors {
 public:
  virtual ~SystemColors() = default;
  virtual QColor Color(SystemColor role) const = 0;
  // The colours in use are a dark set: light text on dark backgrounds.
  virtual bool DarkColors() const = 0;
};

// The application palette of the desktop; light or dark as the appearance
// service answers.
class PaletteSystemColors : public SystemColors {
 public:
  QColor Color(SystemColor role) const override;
  bool DarkColors() const override;
};

// Answers from a light or a dark table; records what was asked.
class SimulatedSystemColors : public SystemColors {
 public:
  SimulatedSystemColors();
  QColor Color(SystemColor role) const override;
  bool DarkColors() const override { return dark; }

  // Switches between the built-in light and dark tables.
  void UseDark(bool useDark);
  static QHash<SystemColor, QColor> LightTable();
  static QHash<SystemColor, QColor> DarkTable();

  bool dark = false;
  QHash<SystemColor, QColor> table;
  mutable QList<SystemColor> asked;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
SystemColors& systemColors();
void SetSystemColors(std::unique_ptr<SystemColors> colors);
}  // namespace Platform
