#pragma once
// The shared state the file helpers read: the user's real home folder and
// the program's one random generator.

#include <QRandomGenerator>
#include <memory>

#include "io/FolderItem.h"

namespace GlobalMethods {
// The home folder the program works with; none until first asked for.
extern FolderItem xHomeStatic;
// The user's home folder, cached in xHomeStatic.
FolderItem UserHomeActualTQR();

// None until the shared start-up creates it.
extern std::shared_ptr<QRandomGenerator> MasterRandom;
}  // namespace GlobalMethods
