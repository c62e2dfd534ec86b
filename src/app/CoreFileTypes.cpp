/*
 * Holds a one-entry file-type set that stays blank until Initialize runs; the list keeps its own
 * copy, so later edits to pEveryFile miss it.
 */
#include "app/CoreFileTypes.h"

namespace CoreFileTypes {

DocumentFileType pEveryFile;
QList<DocumentFileType> pAllFileTypes;

void Initialize() {
  pEveryFile = DocumentFileType();
  pEveryFile.Name = QStringLiteral("All Files");
  pEveryFile.Extensions = QStringLiteral(".*");
  pEveryFile.Imported = true;
  pEveryFile.UTI = QStringLiteral("public.item");
  pAllFileTypes = {pEveryFile};
}

const DocumentFileType& EveryFile() { return pEveryFile; }

}  // namespace CoreFileTypes
