/*
 * Answers colour requests by role, either from the application palette or from fixed tables.
 * Platform::systemColors() hands out the provider held in one shared slot, and SetSystemColors
 * puts another in its place. The palette provider keeps nothing between calls, whereas the
 * simulated one holds a table, a dark flag and a log of the roles asked for.
 */
#include "platform/colors/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

#include "platform/ServiceSlot.h"
#include "platform/appearance/Appearance.h"

namespace {

QPalette CurrentPalette() {
  // QGuiApplication::palette() needs a GUI application. With a plain QCoreApplication, or no
  // application object yet, the cast gives null and a default palette answers instead.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QGuiApplication::palette();
  return QPalette();
}

}  // namespace

QColor PaletteSystemColors::Color(SystemColor role) const {
  const QPalette palette = CurrentPalette();
  // Fixes the Active group; roles for an unfocused or disabled state bypass it and name their
  // group themselves.
  auto active = [&](QPalette::ColorRole r) { return palette.color(QPalette::Active, r); };
  switch (role) {
    case SystemColor::TableBackground:
    case SystemColor::AlternatingRowEven:
    case SystemColor::ControlBackground:
      return active(QPalette::Base);
    case SystemColor::AlternatingRowOdd:
      return active(QPalette::AlternateBase);
    case SystemColor::Grid:
      return active(QPalette::Midlight);
    case SystemColor::ControlShadow:
      return active(QPalette::Mid);
    case SystemColor::QuaternaryLabel: {
      // A faint tint of the text, as a quaternary label is.
      QColor faint = active(QPalette::Text);
      // Alpha runs from 0 to 255, so 26 is about a tenth opaque. The fixed tables use the same
      // alpha over black and over white.
      faint.setAlpha(26);
      return faint;
    }
    case SystemColor::SelectedContentBackground:
    case SystemColor::SelectionHighlight:
      return active(QPalette::Highlight);
    case SystemColor::UnemphasizedSelectedContentBackground:
    case SystemColor::InactiveSelectionHighlight:
      return palette.color(QPalette::Inactive, QPalette::Highlight);
    case SystemColor::Text:
    case SystemColor::UnemphasizedSelectedText:
      return active(QPalette::Text);
    case SystemColor::DisabledControlText:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case SystemColor::StandardText:
      return active(QPalette::WindowText);
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that warns
  // about unhandled enumerators can point out a newly added role.
  return active(QPalette::Text);
}

bool PaletteSystemColors::DarkColors() const {
  // One answer for the whole program: the lists and the painted buttons must
  // never disagree about light or dark.
  return Platform::appearance().IsDarkMode();
}

// The light table has to go with dark = false, the flag's initial value.
SimulatedSystemColors::SimulatedSystemColors() : table(LightTable()) {}

QColor SimulatedSystemColors::Color(SystemColor role) const {
  // Logged before the lookup, so roles missing from the table are recorded too, and repeats are
  // kept.
  asked << role;
  // Both built-in tables cover every role; magenta appears only when the public table has been
  // changed or the role is not in the enum.
  return table.value(role, QColor(Qt::magenta));
}

// Replaces the whole table, so colours set in it by hand are lost, while the log stays. Setting
// dark alone would let DarkColors() and Color() disagree.
void SimulatedSystemColors::UseDark(bool useDark) {
  dark = useDark;
  table = useDark ? DarkTable() : LightTable();
}

QHash<SystemColor, QColor> SimulatedSystemColors::LightTable() {
  return {
      {SystemColor::TableBackground, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::AlternatingRowEven, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::AlternatingRowOdd, QColor(0xF4, 0xF5, 0xF5)},
      {SystemColor::Grid, QColor(0xE6, 0xE6, 0xE6)},
      {SystemColor::ControlShadow, QColor(0xBF, 0xBF, 0xBF)},
      {SystemColor::QuaternaryLabel, QColor(0, 0, 0, 26)},
      {SystemColor::ControlBackground, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::SelectedContentBackground, QColor(0x00, 0x63, 0xE1)},
      {SystemColor::UnemphasizedSelectedContentBackground, QColor(0xDC, 0xDC, 0xDC)},
      {SystemColor::Text, QColor(0x00, 0x00, 0x00)},
      {SystemColor::DisabledControlText, QColor(0xA0, 0xA0, 0xA0)},
      {SystemColor::UnemphasizedSelectedText, QColor(0x00, 0x00, 0x00)},
      {SystemColor::StandardText, QColor(0x00, 0x00, 0x00)},
      {SystemColor::SelectionHighlight, QColor(0x00, 0x63, 0xE1)},
      {SystemColor::InactiveSelectionHighlight, QColor(0xDC, 0xDC, 0xDC)},
  };
}

// Needs the same roles as LightTable: one left out here would turn magenta after UseDark(true).
QHash<SystemColor, QColor> SimulatedSystemColors::DarkTable() {
  return {
      {SystemColor::TableBackground, QColor(0x1E, 0x1E, 0x1E)},
      {SystemColor::AlternatingRowEven, QColor(0x1E, 0x1E, 0x1E)},
      {SystemColor::AlternatingRowOdd, QColor(0x2A, 0x2A, 0x2A)},
      {SystemColor::Grid, QColor(0x1A, 0x1A, 0x1A)},
      {SystemColor::ControlShadow, QColor(0x00, 0x00, 0x00)},
      {SystemColor::QuaternaryLabel, QColor(255, 255, 255, 26)},
      {SystemColor::ControlBackground, QColor(0x1E, 0x1E, 0x1E)},
      {SystemColor::SelectedContentBackground, QColor(0x00, 0x58, 0xD0)},
      {SystemColor::UnemphasizedSelectedContentBackground, QColor(0x46, 0x46, 0x46)},
      {SystemColor::Text, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::DisabledControlText, QColor(0x59, 0x59, 0x59)},
      {SystemColor::UnemphasizedSelectedText, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::StandardText, QColor(0xFF, 0xFF, 0xFF)},
      {SystemColor::SelectionHighlight, QColor(0x00, 0x58, 0xD0)},
      {SystemColor::InactiveSelectionHighlight, QColor(0x46, 0x46, 0x46)},
  };
}

namespace Platform {
namespace {
auto& Current() { return ServiceSlot<SystemColors, SimulatedSystemColors>(); }
}  // namespace

SystemColors& systemColors() { return *Current(); }
// The slot takes ownership. Call systemColors() again afterwards instead of keeping a reference
// obtained before.
void SetSystemColors(std::unique_ptr<SystemColors> colors) { Current() = std::move(colors); }
}  // namespace Platform
