#include "foundation/GlobalMethods.h"

#include <QDir>

namespace GlobalMethods {

FolderItem xHomeStatic;
std::shared_ptr<QRandomGenerator> MasterRandom;

FolderItem UserHomeActualTQR() {
  if (xHomeStatic.IsNone()) xHomeStatic = FolderItem(QDir::homePath());
  return xHomeStatic;
}

}  // namespace GlobalMethods
