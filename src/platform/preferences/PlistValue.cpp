/*
 * Implements one value class for the property-list kinds, plus URL, UUID and null values that a
 * list can hold in memory but IsPropertyList refuses. The factories set the kind and the fields
 * that belong to it; accessors check the kind first and throw on a mismatch instead of converting.
 * Arrays use mItems alone, while dictionaries keep mKeys and mItems in step, with mIndex mapping
 * each key to its position. Containers hold shared references, so DeepCopy is what separates one
 * tree from another.
 */
#include "platform/preferences/PlistValue.h"

#include <cmath>
#include <limits>

#include "base/RuntimeException.h"

namespace {
// The switch has no default, so a compiler can warn when a new kind lacks a name.
const char* KindName(PlistValue::Kind kind) {
  switch (kind) {
    case PlistValue::Kind::String:
      return "CFString";
    case PlistValue::Kind::Number:
      return "CFNumber";
    case PlistValue::Kind::Boolean:
      return "CFBoolean";
    case PlistValue::Kind::Date:
      return "CFDate";
    case PlistValue::Kind::Data:
      return "CFData";
    case PlistValue::Kind::Array:
      return "CFArray";
    case PlistValue::Kind::Dictionary:
      return "CFDictionary";
    case PlistValue::Kind::Url:
      return "CFURL";
    case PlistValue::Kind::Uuid:
      return "CFUUID";
    case PlistValue::Kind::Null:
      return "CFNull";
  }
  return "CFType";
}

// NaN counts as equal to NaN; otherwise a value holding one would differ from itself.
bool SameReal(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
}  // namespace

PlistRef PlistValue::NewString(const QString& text) {
  PlistRef v(new PlistValue(Kind::String));
  v->mText = text;
  return v;
}

PlistRef PlistValue::NewInteger(qint64 value) {
  PlistRef v(new PlistValue(Kind::Number));
  v->mInteger = value;
  // Filled in as well so that DoubleValue needs no branch. Beyond 2^53 it may round:
  // 9007199254740993 becomes 9007199254740992, while mInteger stays exact.
  v->mReal = static_cast<double>(value);
  return v;
}

PlistRef PlistValue::NewReal(double value) {
  PlistRef v(new PlistValue(Kind::Number));
  v->mIsReal = true;
  v->mReal = value;
  return v;
}

PlistRef PlistValue::NewFloat32(float value) {
  PlistRef v = NewReal(static_cast<double>(value));
  // Only marks where the value came from: Equals ignores it, so 0.5 made here equals 0.5 from
  // NewReal.
  v->mFloat32 = true;
  return v;
}

PlistRef PlistValue::NewBoolean(bool value) {
  PlistRef v(new PlistValue(Kind::Boolean));
  v->mBool = value;
  return v;
}

PlistRef PlistValue::NewDate(double absoluteTime) {
  // Keeps NaN out, so Equals can compare dates with a plain ==.
  if (!std::isfinite(absoluteTime)) throw InvalidArgumentException("A date must be a finite time");
  PlistRef v(new PlistValue(Kind::Date));
  v->mReal = absoluteTime;
  return v;
}

PlistRef PlistValue::NewData(const QByteArray& bytes) {
  PlistRef v(new PlistValue(Kind::Data));
  v->mData = bytes;
  return v;
}

PlistRef PlistValue::NewArray() { return PlistRef(new PlistValue(Kind::Array)); }
PlistRef PlistValue::NewDictionary() { return PlistRef(new PlistValue(Kind::Dictionary)); }

PlistRef PlistValue::NewUrl(const QUrl& url) {
  PlistRef v(new PlistValue(Kind::Url));
  v->mUrl = url;
  return v;
}

PlistRef PlistValue::NewUuid(const QUuid& uuid) {
  PlistRef v(new PlistValue(Kind::Uuid));
  v->mUuid = uuid;
  return v;
}

PlistRef PlistValue::NewNull() { return PlistRef(new PlistValue(Kind::Null)); }

QString PlistValue::TypeDescription() const { return QString::fromLatin1(KindName(mKind)); }

// Looks through nested containers: an array holding a dictionary with one URL is refused, an empty
// container is accepted.
bool PlistValue::IsPropertyList() const {
  switch (mKind) {
    case Kind::Url:
    case Kind::Uuid:
    case Kind::Null:
      return false;
    case Kind::Array:
    case Kind::Dictionary:
      for (const PlistRef& item : mItems)
        if (!item->IsPropertyList()) return false;
      return true;
    default:
      return true;
  }
}

void PlistValue::RequireKind(Kind kind) const {
  if (mKind != kind)
    throw TypeMismatchException(QStringLiteral("Expected %1, found %2")
                                    .arg(QString::fromLatin1(KindName(kind)), TypeDescription()));
}

void PlistValue::RequireContainer() const {
  if (mKind != Kind::Array && mKind != Kind::Dictionary)
    throw TypeMismatchException("Expected an array or a dictionary, found " + TypeDescription());
}

// Append, SetValue and AddValue call this, so the methods that walk mItems can dereference each
// item without a check.
void PlistValue::RequireValue(const PlistRef& value) {
  if (!value) throw NilObjectException("A property list cannot hold a null value");
}

QString PlistValue::StringValue() const {
  RequireKind(Kind::String);
  return mText;
}

bool PlistValue::IsFloatType() const {
  RequireKind(Kind::Number);
  return mIsReal;
}

// 2.9 gives 2 and -2.9 gives -2; NaN gives 0.
qint64 PlistValue::IntegerValue() const {
  RequireKind(Kind::Number);
  if (!mIsReal) return mInteger;
  // Cut toward zero, saturating where the real is beyond the integer's range.
  if (std::isnan(mReal)) return 0;
  // As a double this constant is 2^63, one more than the largest qint64. The comparison must
  // include equality, since casting 2^63 itself is undefined.
  if (mReal >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (mReal <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(mReal);
}

double PlistValue::DoubleValue() const {
  RequireKind(Kind::Number);
  return mReal;
}

bool PlistValue::BooleanValue() const {
  RequireKind(Kind::Boolean);
  return mBool;
}

double PlistValue::AbsoluteTime() const {
  RequireKind(Kind::Date);
  return mReal;
}

QByteArray PlistValue::DataValue() const {
  RequireKind(Kind::Data);
  return mData;
}

QUrl PlistValue::UrlValue() const {
  RequireKind(Kind::Url);
  return mUrl;
}

QUuid PlistValue::UuidValue() const {
  RequireKind(Kind::Uuid);
  return mUuid;
}

qsizetype PlistValue::Count() const {
  RequireContainer();
  return mItems.size();
}

PlistRef PlistValue::At(qsizetype index) const {
  RequireKind(Kind::Array);
  if (index < 0 || index >= mItems.size()) throw OutOfBoundsException("Array index out of range");
  return mItems[index];
}

void PlistValue::Append(PlistRef value) {
  RequireKind(Kind::Array);
  RequireValue(value);
  mItems.append(std::move(value));
}

// Keys stand in the order they were first added, and the same index in ValueAt gives the matching
// value. A Remove shifts the later ones down.
QString PlistValue::KeyAt(qsizetype index) const {
  RequireKind(Kind::Dictionary);
  if (index < 0 || index >= mKeys.size())
    throw OutOfBoundsException("Dictionary index out of range");
  return mKeys[index];
}

PlistRef PlistValue::ValueAt(qsizetype index) const {
  RequireKind(Kind::Dictionary);
  if (index < 0 || index >= mItems.size())
    throw OutOfBoundsException("Dictionary index out of range");
  return mItems[index];
}

// Null means that the key is absent, as a stored value cannot be null. The result is shared:
// changing a container got here changes this dictionary.
PlistRef PlistValue::Lookup(const QString& key) const {
  RequireKind(Kind::Dictionary);
  auto it = mIndex.constFind(key);
  return it == mIndex.constEnd() ? PlistRef() : mItems[*it];
}

void PlistValue::SetValue(const QString& key, PlistRef value) {
  RequireKind(Kind::Dictionary);
  RequireValue(value);
  auto it = mIndex.constFind(key);
  if (it != mIndex.constEnd()) {
    // A known key keeps its place; only the value is replaced.
    mItems[*it] = std::move(value);
    return;
  }
  // The size before the append is the new key's position: with two keys present it is 2. Appending
  // first would make it one too high.
  mIndex.insert(key, mKeys.size());
  mKeys.append(key);
  mItems.append(std::move(value));
}

// The first value wins: a key already present keeps its value and the call returns false.
bool PlistValue::AddValue(const QString& key, PlistRef value) {
  RequireKind(Kind::Dictionary);
  RequireValue(value);
  if (mIndex.contains(key)) return false;
  SetValue(key, std::move(value));
  return true;
}

bool PlistValue::Remove(const QString& key) {
  RequireKind(Kind::Dictionary);
  auto it = mIndex.constFind(key);
  if (it == mIndex.constEnd()) return false;
  // Copied out because the entry is erased before the loop below still needs the position.
  qsizetype index = *it;
  mKeys.removeAt(index);
  mItems.removeAt(index);
  mIndex.erase(it);
  // Closes the gap in the index: with a, b and c at 0, 1 and 2, removing b moves c from 2 to 1.
  // This visits the whole index, so a removal costs time in proportion to the dictionary's size.
  for (auto i = mIndex.begin(); i != mIndex.end(); ++i)
    if (*i > index) --*i;
  return true;
}

PlistRef PlistValue::DeepCopy() const {
  // Copies the references first; the loop then replaces nested containers by copies of their own.
  // Other items stay shared with the original.
  PlistRef copy(new PlistValue(*this));
  for (PlistRef& item : copy->mItems) {
    if (item->Is(Kind::Array) || item->Is(Kind::Dictionary)) item = item->DeepCopy();
  }
  return copy;
}

bool PlistValue::Equals(const PlistValue& other) const {
  if (mKind != other.mKind) return false;
  switch (mKind) {
    case Kind::String:
      return mText == other.mText;
    case Kind::Number:
      // An integer and a real are never equal here, even 1 and 1.0.
      if (mIsReal != other.mIsReal) return false;
      return mIsReal ? SameReal(mReal, other.mReal) : mInteger == other.mInteger;
    case Kind::Boolean:
      return mBool == other.mBool;
    case Kind::Date:
      return mReal == other.mReal;
    case Kind::Data:
      return mData == other.mData;
    case Kind::Url:
      return mUrl == other.mUrl;
    case Kind::Uuid:
      return mUuid == other.mUuid;
    case Kind::Null:
      return true;
    case Kind::Array:
    case Kind::Dictionary:
      // Key order counts: the same pairs added in another order compare unequal. For arrays both
      // key lists are empty, so only the items decide.
      if (mKeys != other.mKeys || mItems.size() != other.mItems.size()) return false;
      for (qsizetype i = 0; i < mItems.size(); ++i)
        if (!mItems[i]->Equals(*other.mItems[i])) return false;
      return true;
  }
  return false;
}
