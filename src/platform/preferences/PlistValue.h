#pragma once
// A property-list value: what the preferences service stores and hands back.
// Held by reference (PlistRef); a null reference is "no value". Scalars never
// change after creation; arrays and dictionaries grow in place, like the
// mutable containers they stand in for.
//
// Beyond the property-list kinds there are three kinds (URL, UUID, null) that
// no file can hold; conversions meet them when a caller hands one over.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>

class PlistValue;
using PlistRef = std::shared_ptr<PlistValue>;

class PlistValue {
 public:
  enum class Kind { String, Number, Boolean, Date, Data, Array, Dictionary, Url, Uuid, Null };

  static PlistRef NewString(const QString& text);
  static PlistRef NewInteger(qint64 value);
  static PlistRef NewReal(double value);
  // Kept as the float's exact value, widened; the number still reports a
  // floating type.
  static PlistRef NewFloat32(float value);
  static PlistRef NewBoolean(bool value);
  // Seconds since 2001-01-01 00:00:00 GMT. Raises InvalidArgumentException
  // for a value that is not finite.
  static PlistRef NewDate(double absoluteTime);
  static PlistRef NewData(const QByteArray& bytes);
  static PlistRef NewArray();
  static PlistRef NewDictionary();
  static PlistRef NewUrl(const QUrl& url);
  static PlistRef NewUuid(const QUuid& uuid);
  static PlistRef NewNull();

  Kind GetKind() const { return mKind; }
  bool Is(Kind kind) const { return mKind == kind; }
  // The kind's name as the system names its types ("CFString", "CFNull", ...).
  QString TypeDescription() const;
  int TypeID() const { return static_cast<int>(mKind) + 1; }
  // True for the kinds a property-list file holds, containers included only
  // when everything inside them qualifies.
  bool IsPropertyList() const;

  // Reads raise TypeMismatchException on a value of another kind.
  QString StringValue() const;
  bool IsFloatType() const;
  qint64 IntegerValue() const;  // a real is cut toward zero
  double DoubleValue() const;
  bool BooleanValue() const;
  double AbsoluteTime() const;
  QByteArray DataValue() const;
  QUrl UrlValue() const;
  QUuid UuidValue() const;

  // Arrays and dictionaries. Elements and values are never null: storing a
  // null reference raises NilObjectException. Indexes out of range raise
  // OutOfBoundsException.
  qsizetype Count() const;
  PlistRef At(qsizetype index) const;
  void Append(PlistRef value);

  // Dictionary keys are texts that match exactly (letter case counts); order is
  // the order of insertion.
  QString KeyAt(qsizetype index) const;
  PlistRef ValueAt(qsizetype index) const;
  PlistRef Lookup(const QString& key) const;  // null when absent
  // Replaces the value of an existing key in its place, else appends.
  void SetValue(const QString& key, PlistRef value);
  // Adds only when the key is absent; answers whether it added.
  bool AddValue(const QString& key, PlistRef value);
  bool Remove(const QString& key);

  // Scalars are shared, containers copied all the way down.
  PlistRef DeepCopy() const;
  bool Equals(const PlistValue& other) const;

 private:
  explicit PlistValue(Kind kind) : mKind(kind) {}
  void RequireKind(Kind kind) const;
  void RequireContainer() const;
  static void RequireValue(const PlistRef& value);

  Kind mKind;
  bool mBool = false;
  bool mIsReal = false;   // number of a floating type
  bool mFloat32 = false;  // number made from a 32-bit float
  qint64 mInteger = 0;
  double mReal = 0;  // real number or absolute time
  QString mText;
  QByteArray mData;
  QUrl mUrl;
  QUuid mUuid;
  QList<PlistRef> mItems;  // array elements or dictionary values
  QStringList mKeys;
  QHash<QString, qsizetype> mIndex;
};

Q_DECLARE_METATYPE(PlistRef)
