#pragma once
// A program's folder and what it says about the program. A program here is
// described by the desktop entry installed with it, named after its bundle
// identifier: in <prefix>/share/applications beside the <prefix>/bin folder,
// or in share/ of the build tree. Nothing is checked when the object is made.

#include <QVariantMap>
#include <memory>
#include <utility>

#include "io/FolderItem.h"

class Bundle;

namespace FolderItemExtension {
// A new bundle object for the program folder file; nothing is tested. Raises
// NilObjectException for none.
std::shared_ptr<Bundle> BundleTQR(const FolderItem& file);
}  // namespace FolderItemExtension

class Bundle {
 public:
  explicit Bundle(FolderItem folder) : mFolder(std::move(folder)) {}

  const FolderItem& Folder() const { return mFolder; }
  // The desktop entry describing the program in this folder; empty when
  // there is none.
  QString InfoFilePath() const;
  // The keys of its "Desktop Entry" group with their values unescaped, read
  // afresh; empty without an entry or for one that cannot be read.
  QVariantMap InfoDictionary() const;

 private:
  FolderItem mFolder;
};
