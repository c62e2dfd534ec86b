#pragma once
// The symbols the program asks for by name, and where each is drawn from on
// this platform: a small SVG shipped with the program, or an icon of the
// user's icon theme. Names match exactly, as the system's own look-up does.
// A name that is not here has no image.

#include <QString>
#include <QStringList>

namespace SymbolTable {

struct Source {
  QString themeName;     // an icon of the user's theme, or
  QString resourcePath;  // a drawing shipped with the program
};

// Null for a name the table does not hold.
const Source* Find(const QString& name);
// Every name of the table.
QStringList Names();

}  // namespace SymbolTable
