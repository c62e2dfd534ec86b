/*
 * Answers the painted controls' colour questions from Qt's application palette, fetched anew on
 * each call, so a palette change shows at the next question without any refresh step. Only the
 * disabled text comes from the Disabled group; the other answers use the Active one.
 */
#include "platform/appearance/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/ServiceSlot.h"

namespace {
QPalette Palette() { return QGuiApplication::palette(); }
}  // namespace

bool PaletteAppearance::IsDarkMode() const {
  // Lightness runs from 0 to 255: a window of #202020 gives 32 and counts as dark, while exactly
  // 128 counts as light.
  return Palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QColor PaletteAppearance::TextColor() const {
  return Palette().color(QPalette::Active, QPalette::WindowText);
}

QColor PaletteAppearance::DisabledTextColor() const {
  return Palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor PaletteAppearance::SecondaryTextColor() const {
  return Palette().color(QPalette::Active, QPalette::PlaceholderText);
}

QColor PaletteAppearance::HighlightColor() const {
  return Palette().color(QPalette::Active, QPalette::Highlight);
}

QColor PaletteAppearance::HighlightedTextColor() const {
  return Palette().color(QPalette::Active, QPalette::HighlightedText);
}

namespace Platform {
Appearance& appearance() { return *ServiceSlot<Appearance, SimulatedAppearance>(); }
void SetAppearance(std::unique_ptr<Appearance> appearance) {
  ServiceSlot<Appearance, SimulatedAppearance>() = std::move(appearance);
}
}  // namespace Platform
