#pragma once
// The program's own images, opened by name at first use and kept for the life
// of the process. "picAppIcon" is the file "picAppIcon.png", "picAppIcon2x"
// the file "picAppIcon@2x.png". One that cannot be opened reads as null and is
// tried again at the next use.

#include <QString>

#include "app/PictureTQR.h"

namespace ImageResources {
PictureRef Image(const QString& name);
// Where the files are looked for (the built-in resources by default); clears
// what was kept.
void SetFolder(const QString& folder);
void ResetFolder();
}  // namespace ImageResources
