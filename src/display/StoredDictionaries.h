#pragma once
// Preferences that must hold a dictionary (favourites, names, desktop
// layouts). A stored value of another kind would be written over at the next
// save: it moves to a backup key of its own ("<key>.unreadable-<time>") with
// one log line, and the structure starts empty. A value that can be neither
// read nor moved is left as stored, and Write leaves it alone until a later
// read succeeds.

#include <QString>

#include "base/Dictionary.h"

namespace StoredDictionaries {

// The stored dictionary, or null: absent, kept aside, or unreadable (logged
// as "Lumetra: <what> could not be loaded: ...").
DictionaryRef Read(const QString& key, const QString& what);
// The same, but a failure of the read is raised (after the value is kept
// aside) instead of logged.
DictionaryRef ReadOrRaise(const QString& key, const QString& what);
// Stores value under key unless the stored value was left as it was.
void Write(const QString& key, const DictionaryRef& value);
// Forgets which values were left as stored, as a new launch does.
void Reset();

}  // namespace StoredDictionaries
