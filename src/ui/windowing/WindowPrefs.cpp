/*
 * Converts between a window's live state and the dictionary kept for it in the preferences.
 * SetPrefsValue builds a fresh dictionary and stores it whole; GetPrefsWindowValue reads one back,
 * leaving a field at its default when its entry is absent. Saving calls the reader when the window
 * has no normal geometry to record.
 */
#include "ui/windowing/WindowPrefs.h"

#include <cmath>
#include <limits>

#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "ui/windowing/CrossToolbarTQR.h"
#include "ui/windowing/WindowTQR.h"

namespace {
// A whole number from a stored number or numeric text; anything else 0.
qint64 WholeNumber(const QVariant& value) {
  bool ok = false;
  const qint64 whole = value.toLongLong(&ok);
  // Whole numbers return here without passing through a double, which cannot hold every large one
  // exactly. A text such as "2.7" fails here and is cut to 2 below.
  if (ok) return whole;
  const double number = value.toString().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(number)) return 0;
  // As a double the qint64 maximum rounds up to 2^63, so equality must be refused too: casting a
  // value out of range is undefined. "1e30" reads 0.
  if (std::abs(number) >= double(std::numeric_limits<qint64>::max())) return 0;
  return static_cast<qint64>(std::trunc(number));
}
}  // namespace

namespace CoreBasicUI {
WindowPrefs GetPrefsWindowValue(const QString& key) {
  DictionaryRef stored;
  if (CorePreferences::HasInitialized) stored = CorePreferences::GetPrefsDictionaryValue(key);
  if (!stored) stored = NewDictionary();
  WindowPrefs prefs;
  const auto entry = [&stored](const char* name) {
    // The invalid default marks an absent entry, so the callers below can tell it from a stored 0
    // or empty text.
    return stored->Lookup(QString::fromLatin1(name), QVariant());
  };
  const auto text = [&entry](const char* name, QString& field) {
    const QVariant value = entry(name);
    if (value.isValid()) field = value.toString();
  };
  text("Top", prefs.Top);
  text("Left", prefs.Left);
  text("Width", prefs.Width);
  text("Height", prefs.Height);
  if (const QVariant visible = entry("ToolbarVisible"); visible.isValid())
    prefs.ToolbarVisible = GlobalMethods::CBool(visible);
  if (const QVariant mode = entry("ToolbarViewMode"); mode.isValid())
    prefs.ToolbarViewMode = WholeNumber(mode);
  if (const QVariant panel = entry("LastPanel"); panel.isValid()) {
    const qint64 index = WholeNumber(panel);
    prefs.LastPanel =
        index >= std::numeric_limits<int>::min() && index <= std::numeric_limits<int>::max()
            ? static_cast<int>(index)
            : 0;
  }
  if (const QVariant size = entry("ToolbarViewSize"); size.isValid())
    prefs.ToolbarViewSize = WholeNumber(size);
  return prefs;
}

void SetPrefsValue(WindowTQR* window, const QString& key, qint64 lastPanel) {
  if (!window) return;
  const DictionaryRef state = NewDictionary();
  if (!window->IsMinimizedTQR() && !window->isFullScreen()) {
    state->SetValue(QStringLiteral("Width"), QString::number(window->Width()));
    state->SetValue(QStringLiteral("Height"), QString::number(window->Height()));
    state->SetValue(QStringLiteral("Top"), QString::number(window->Top()));
    state->SetValue(QStringLiteral("Left"), QString::number(window->Left()));
  } else {
    // The last normal geometry survives, text for text.
    const WindowPrefs before = GetPrefsWindowValue(key);
    // Read before the store at the end replaces the old dictionary. With nothing stored the texts
    // are empty, which PositionWindowStrTQR takes as no wish.
    state->SetValue(QStringLiteral("Width"), before.Width);
    state->SetValue(QStringLiteral("Height"), before.Height);
    state->SetValue(QStringLiteral("Top"), before.Top);
    state->SetValue(QStringLiteral("Left"), before.Left);
  }
  if (const CrossToolbarTQR* toolbar = window->GetToolbarTQR()) {
    state->SetValue(QStringLiteral("ToolbarViewSize"), toolbar->ViewSize());
    state->SetValue(QStringLiteral("ToolbarViewMode"), toolbar->ViewMode());
    state->SetValue(QStringLiteral("ToolbarVisible"), toolbar->Visible());
  }
  // A 0 can be left out because the reader's default is 0; an older index does not linger, as the
  // whole dictionary is replaced.
  if (lastPanel != 0) state->SetValue(QStringLiteral("LastPanel"), lastPanel);
  CorePreferences::SetPrefsDictionaryValue(key, state);
}
}  // namespace CoreBasicUI
