#pragma once
// The typed dictionary XML: a dictionary of typed values written as XML text
// and read back, each value stored with the name of its kind in a "datatype"
// attribute. Values read back may differ from those written: integers come
// back as doubles, doubles keep at most two decimals, keys keep their
// sanitised form, Nil entries are gone, a file item comes back as a
// persistent file reference, pictures come back from their PNG form.
//
// Value kinds: bool, QColor, QDateTime, double, float, 32- and 64-bit
// integers, QString, DictionaryRef, SmartFolderItemRef, FolderItem, QImage
// or QPixmap (written as PNG), and lists (QVariantList and typed QLists).
// Any other object (a QObject pointer) fails the write; any other value is
// written as its text.

#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <QVariant>

#include "base/Dictionary.h"

namespace XMLExtension {

// Appends to node one element of that name (used as given) holding one text
// node, percent-encoded when urlEncode. Raises InvalidArgumentException for
// a name or (unencoded) text that XML cannot hold, and NilObjectException
// for a node without a document.
void SetString(QDomNode& node, const QString& name, const QString& text, bool urlEncode);
void SetString(QDomNode& node, const QString& name, const QByteArray& bytes, bool urlEncode);

// The document of d; the empty text for no dictionary. Raises a
// RuntimeException (13371337) for an object it cannot write.
QString AsXMLStringTQR(const DictionaryRef& d);
// The dictionary a typed dictionary XML text holds; none for empty or white
// text, a text that does not parse (logged) or one without a first node.
DictionaryRef AsDictionaryFromXMLStringTQR(const QString& s);

void ToXMLStringTQR_ProcessDataType(QDomNode& parent, const QVariant& key, const QVariant& value);
QVariant FromXMLTQR_ParseNode(const QDomElement& element);
QString SanitizeXMLKeyTQR(const QString& key);
QVariantList VariantArrayFromAnyArray(const QVariant& value);

}  // namespace XMLExtension
