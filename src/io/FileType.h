#pragma once
// A kind of file the panels offer: its extensions as one text, separated by
// ";", each with or without its dot and with or without spaces around it.

#include <QString>

struct FileType {
  QString Name;
  QString Extensions;
};
