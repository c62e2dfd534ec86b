#pragma once
// Light or dark appearance and the palette colours the painted controls take
// from the desktop. Qt has no colour-scheme query, so the real backend tells
// dark from light by the lightness of the palette's window colour.

#include <QColor>
#include <memory>

class Appearance {
 public:
  virtual ~Appearance() = default;
  // Whether the application shows the dark appearance.
  virtual bool IsDarkMode() const = 0;
  // Text of enabled controls.
  virtual QColor TextColor() const = 0;
  // Text of disabled controls.
  virtual QColor DisabledTextColor() const = 0;
  // Second-rank text, such as a subtitle.
  virtual QColor SecondaryTextColor() const = 0;
  // Background and text of a highlighted row.
  virtual QColor HighlightColor() const = 0;
  virtual QColor HighlightedTextColor() const = 0;
};

// The application's palette.
class PaletteAppearance : public Appearance {
 public:
  bool IsDarkMode() const override;
  QColor TextColor() const override;
  QColor DisabledTextColor() const override;
  QColor SecondaryTextColor() const override;
  QColor HighlightColor() const override;
  QColor HighlightedTextColor() const override;
};

// Fixed colours per appearance; tests choose the appearance with `dark`.
class SimulatedAppearance : public Appearance {
 public:
  bool IsDarkMode() const override { return dark; }
  QColor TextColor() const override { return dark ? QColor(0xFFFFFF) : QColor(0, 0, 0); }
  QColor DisabledTextColor() const override { return dark ? QColor(0x5A5A5A) : QColor(0xA0A0A0); }
  QColor SecondaryTextColor() const override { return dark ? QColor(0x9E9E9E) : QColor(0x7F7F7F); }
  QColor HighlightColor() const override { return dark ? QColor(0x0A5FD0) : QColor(0x0063E1); }
  QColor HighlightedTextColor() const override { return QColor(0xFFFFFF); }

  bool dark = false;
};

namespace Platform {
// The simulated backend until start-up installs the real one.
Appearance& appearance();
void SetAppearance(std::unique_ptr<Appearance> appearance);
}  // namespace Platform
