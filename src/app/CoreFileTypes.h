#pragma once
// The program's file-type set: one type that stands for every file. Built at
// launch and read by nothing else; the program opens no documents.

#include <QList>
#include <QString>

namespace CoreFileTypes {

struct DocumentFileType {
  QString Name;
  QString Extensions;
  QString MacType;
  QString MacCreator;
  QString MIMEType;
  bool Imported = false;
  QString ConformsTo;
  QString UTI;
};

extern DocumentFileType pEveryFile;
extern QList<DocumentFileType> pAllFileTypes;

// Fills the set; done once at launch, before the application object exists.
void Initialize();
const DocumentFileType& EveryFile();

}  // namespace CoreFileTypes
