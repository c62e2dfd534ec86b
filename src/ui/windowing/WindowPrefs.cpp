#include "ui/windowing/WindowPrefs.h"

#include "foundation/CorePreferences.h"

namespace CoreBasicUI {
WindowPrefs GetPrefsWindowValue(const QString& key) {
  WindowPrefs prefs;
  const DictionaryRef stored = CorePreferences::GetPrefsDictionaryValue(key);
  if (!stored) return prefs;
  const auto text = [&stored](const char* name, QString& field) {
    const QVariant value = stored->Lookup(QString::fromLatin1(name), QVariant());
    if (value.isValid()) field = value.toString();
  };
  const auto number = [&stored](const char* name, int& field) {
    const QVariant value = stored->Lookup(QString::fromLatin1(name), QVariant());
    bool ok = false;
    const int read = value.toInt(&ok);
    if (ok) field = read;
  };
  text("Top", prefs.Top);
  text("Left", prefs.Left);
  text("Width", prefs.Width);
  text("Height", prefs.Height);
  const QVariant visible = stored->Lookup(QStringLiteral("ToolbarVisible"), QVariant());
  if (visible.metaType().id() == QMetaType::Bool) prefs.ToolbarVisible = visible.toBool();
  number("ToolbarViewMode", prefs.ToolbarViewMode);
  number("ToolbarViewSize", prefs.ToolbarViewSize);
  number("LastPanel", prefs.LastPanel);
  return prefs;
}
}  // namespace CoreBasicUI
