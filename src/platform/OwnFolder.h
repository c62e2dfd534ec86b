#pragma once
// A folder the program keeps to itself, checked as it is opened, so that
// nothing can swap it between the check and the use: reached without
// following a link, this user's, and owner-only.

#include <QString>

namespace OwnFolder {

// Opens the folder at path (its last part never through a link) and checks
// it through the descriptor: a folder, and this user's. One of any other
// mode than 0700 (others may use it) is made so through the descriptor. The
// descriptor (close-on-exec), or -1 with what stood in the way in *why.
int Open(const QString& path, QString* why);

// Opens and checks the folder as Open does, for a look into a folder that
// another run keeps: nothing is changed, and one that others may use is
// refused.
int OpenToLook(const QString& path, QString* why);

}  // namespace OwnFolder
