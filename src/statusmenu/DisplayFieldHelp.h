#pragma once
// One help sentence for every field the program shows about a display or a
// display mode, found by the field's caption ("Vendor ID:") or, for extra
// metadata, its raw key ("IODisplayEDID"). Pure functions.

#include <QString>

namespace DisplayFieldHelp {

// Trimmed, lower case, without spaces, ":", "_" and "-": "Vendor ID:" gives
// "vendorid". Nothing else is removed.
QString NormalizedKey(const QString& text);
// The sentence of an already normalized key; empty when there is none.
QString DescriptionForKey(const QString& key);
// The field's help: the caption's sentence, else the alternative key's, else
// a generic sentence (naming the alternative key when there is one). Never
// empty.
QString Description(const QString& key, const QString& alternateKey);

}  // namespace DisplayFieldHelp
