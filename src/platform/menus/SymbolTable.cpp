/*
 * Joins two fixed lists into one hash from symbol name to source, built at the first look-up and
 * unchanged after that. Find and Names both read this hash. Each row fills one field of Source and
 * leaves the other empty, which is how a caller tells a theme icon from a shipped drawing.
 */
#include "platform/menus/SymbolTable.h"

#include <QHash>

namespace SymbolTable {
namespace {

// Symbols that icon themes draw under a standard name; the program's
// fallback names cover the ones a theme lacks.
const char* const kThemeSymbols[][2] = {
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    {"rectangle.and.arrow.up.right.and.arrow.down.left", "view-restore-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"arrow.triangle.2.circlepath", "view-refresh-symbolic"},
    {"bubble.left.and.bubble.right", "dialog-messages"},
};

// Drawn for the program: resources/symbols/<name>.svg.
const char* const kBundledSymbols[] = {
    "arrow.clockwise",
    "arrow.down.circle",
    "arrow.uturn.backward",
    "book",
    "bubble.left",
    "cable.connector",
    "calendar",
    "checkmark.circle",
    "checkmark",
    "chevron.down",
    "chevron.up",
    "display",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.text",
    "envelope",
    "exclamationmark.triangle",
    "gearshape",
    "info.circle",
    "ladybug",
    "laptopcomputer",
    "list.bullet.rectangle",
    "macwindow.on.rectangle",
    "magnifyingglass",
    "minus.magnifyingglass",
    "minus",
    "number",
    "paintpalette",
    "power",
    "questionmark.circle",
    "rectangle",
    "ruler",
    "scissors",
    "slider.horizontal.3",
    "speaker.wave.2",
    "square.and.arrow.up",
    "square.grid.2x2",
    "star.slash",
    "star",
    "stop",
    "terminal",
    "text.alignleft",
    "trash",
    "xmark",
};

// The static is initialised once, even when several threads ask first. As nothing is added later,
// the pointers that Find gives out stay valid.
const QHash<QString, Source>& Table() {
  static const QHash<QString, Source> table = [] {
    QHash<QString, Source> rows;
    for (const auto& row : kThemeSymbols)
      rows.insert(QString::fromLatin1(row[0]), Source{QString::fromLatin1(row[1]), QString()});
    // These rows go in second, so a name put in both lists would get its shipped drawing. For
    // instance "star.slash" leads to ":/symbols/star.slash.svg".
    for (const char* name : kBundledSymbols)
      rows.insert(QString::fromLatin1(name),
                  Source{QString(), QStringLiteral(":/symbols/%1.svg").arg(QLatin1String(name))});
    return rows;
  }();
  return table;
}

}  // namespace

const Source* Find(const QString& name) {
  const auto& table = Table();
  const auto found = table.constFind(name);
  return found == table.constEnd() ? nullptr : &found.value();
}

// The names come in the hash's order, which is arbitrary; sort them where order matters.
QStringList Names() { return Table().keys(); }

}  // namespace SymbolTable
