#pragma once
// A read-only reader over one node of a parsed XML document, or over none.
// Getters find a value by a path relative to that node and return the
// caller's default when there is nothing to read, so a reply is read field by
// field without testing each step.
//
// Paths: the empty path (the node itself), child element names joined by "/"
// ("item", "feed/item"), optionally ending in "@attribute" ("@id",
// "item/@id"). Any other form raises InvalidArgumentException.
//
// Parsing never reads a document type declaration: a document that has one
// fails to parse, so no entity is expanded and no external file or address
// is ever read.

#include <QColor>
#include <QDateTime>
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "io/FolderItem.h"

class SmartFolderItemTQR;
using SmartFolderItemRef = std::shared_ptr<SmartFolderItemTQR>;

class XMLData {
 public:
  // The outcome of parsing text; errorCode 0 means success.
  struct ParseResult {
    QDomDocument document;
    int errorCode = 0;
    QString errorText;
  };
  // Parses without reporting anything: the pure entry point under the
  // factories (and the fuzz targets). Elements nested deeper than
  // kMaxDepth fail the parse.
  static ParseResult Parse(const QString& text);
  static ParseResult Parse(const QByteArray& bytes);
  static constexpr int kMaxDepth = 512;

  // Constructor: a reader over the node (none for a null node).
  explicit XMLData(const QDomNode& node = QDomNode());

  QString GetRawString(const QString& path, const QString& defaultValue) const;
  qint64 GetInteger(const QString& path, qint64 defaultValue) const;
  double GetDouble(const QString& path, double defaultValue) const;
  bool GetBoolean(const QString& path, bool defaultValue) const;
  QString GetURLDecodedString(const QString& path, const QString& defaultValue,
                              bool plainDecoding) const;
  QDomNode GetNode(const QString& path) const;
  QColor GetColor(const QString& path, const QColor& defaultValue) const;
  bool Exists() const { return !private_node.isNull(); }
  // The file of the persistent file reference the value holds; none when no
  // reference can be made from it.
  FolderItem GetFile(const QString& path, const FolderItem& defaultValue) const;
  QStringList GetArray(const QString& path, const QString& itemName, bool decode,
                       bool plainDecoding) const;
  QDateTime GetDate(const QString& path, const QDateTime& defaultValue) const;
  QString ToString() const;
  bool HasValue(const QString& path) const;
  QStringList GetRawStrings(const QString& path) const;
  QString GetAttribute(const QString& name, const QString& defaultValue) const;
  QString GetElementName() const;
  QString GetHTMLDecodedString(const QString& path, const QString& defaultValue) const;
  XMLData GetXMLData(const QString& path) const;
  // The persistent file reference the value holds; none when none can be made.
  SmartFolderItemRef GetSmartFile(const QString& path,
                                  const SmartFolderItemRef& defaultValue) const;

  // A reader over the document's first child; over none for empty text or a
  // failed parse, which is shown in the plain message box (showErrors) or
  // written to the debug log.
  static XMLData CreateFromString(const QString& text, bool showErrors);
  // The same for text parsed already (on another thread, say); a default
  // ParseResult stands for empty text.
  static XMLData CreateFromParsed(const ParseResult& parsed, bool showErrors);
  // The same for a file; none or a missing file gives a reader over none
  // silently.
  static XMLData CreateFromFile(const FolderItem& file, bool showErrors);

  // Colour texts: "&h" and a hexadecimal 0xAARRGGBB value, or "&c" and
  // RRGGBB with an optional alpha AA. Raises InvalidArgumentException for any
  // other text.
  static QColor ColorFromText(const QString& text);
  // The text form ColorFromText reads back: "&h" and eight hex digits.
  static QString ColorToText(const QColor& color);

 private:
  bool GetVariable(const QString& path, QString& value) const;
  QList<QDomNode> Query(const QString& path) const;

  // Keeps the parsed document alive as long as the reader.
  QDomDocument mDocument;
  QDomNode private_node;
};
