/*
 * Keeps keys and values in two parallel lists, with a hash that leads from a key's normalized text
 * to its position in both. A look-up by key goes through that text, so two keys are equal exactly
 * when their texts are. The three containers have to change together: a new key goes to the end of
 * both lists, and a removal moves later entries and therefore rebuilds the hash.
 */
#include "base/Dictionary.h"

#include "base/RuntimeException.h"

// The prefix keeps the kinds of key apart: the text "1" becomes "s:1", the integer 1 "i:1" and the
// double 1.0 "d:1", three different keys.
QString Dictionary::Normalized(const QVariant& key) {
  switch (key.typeId()) {
    case QMetaType::QString: {
      const QString text = key.toString();
      // Most keys are plain ASCII, where folding is lowering A to Z: done
      // here in the one allocation of the result.
      QString folded(text.size() + 2, Qt::Uninitialized);
      char16_t* out = reinterpret_cast<char16_t*>(folded.data());
      *out++ = u's';
      *out++ = u':';
      for (QChar c : text) {
        const char16_t unit = c.unicode();
        // The first unit outside ASCII abandons the half-filled buffer and folds the whole text
        // anew, under the same prefix.
        if (unit >= 0x80) return QLatin1String("s:") + text.toCaseFolded();
        *out++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
      }
      return folded;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
      return QLatin1String("i:") + QString::number(key.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      // Seventeen significant digits tell any two different doubles apart; fewer could merge
      // neighbouring keys.
      return QLatin1String("d:") + QString::number(key.toDouble(), 'g', 17);
    case QMetaType::Bool:
      return key.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::UnknownType:
      return QStringLiteral("nil");
    default:
      return QString::number(key.typeId()) + QLatin1Char(':') + key.toString();
  }
}

QVariant Dictionary::Key(qsizetype index) const {
  if (index < 0 || index >= mKeys.size())
    throw OutOfBoundsException("Dictionary key index out of range");
  return mKeys[index];
}

QVariant Dictionary::ValueAt(qsizetype index) const {
  if (index < 0 || index >= mValues.size())
    throw OutOfBoundsException("Dictionary value index out of range");
  return mValues[index];
}

bool Dictionary::HasKey(const QVariant& key) const { return mIndex.contains(Normalized(key)); }

QVariant Dictionary::Value(const QVariant& key) const {
  auto it = mIndex.constFind(Normalized(key));
  if (it == mIndex.constEnd()) throw KeyNotFoundException("Key not found: " + key.toString());
  return mValues[*it];
}

QVariant Dictionary::Lookup(const QVariant& key, const QVariant& fallback) const {
  auto it = mIndex.constFind(Normalized(key));
  return it == mIndex.constEnd() ? fallback : mValues[*it];
}

void Dictionary::SetValue(const QVariant& key, const QVariant& value) {
  // Counted before the look-up, so setting an equal value again moves the count too.
  ++mChanges.count;
  QString norm = Normalized(key);
  auto it = mIndex.constFind(norm);
  if (it != mIndex.constEnd()) {
    mValues[*it] = value;
    return;
  }
  // The size before the append is the position the new key is about to take.
  mIndex.insert(norm, mKeys.size());
  mKeys.append(key);
  mValues.append(value);
}

void Dictionary::Remove(const QVariant& key) {
  auto it = mIndex.constFind(Normalized(key));
  if (it == mIndex.constEnd()) throw KeyNotFoundException("Key not found: " + key.toString());
  // Counted only once the key is found: a failed removal changes nothing.
  ++mChanges.count;
  qsizetype index = *it;
  mKeys.removeAt(index);
  mValues.removeAt(index);
  // Removing position 1 of a, b, c moves c from 2 to 1, while the hash still says 2.
  Reindex();
}

void Dictionary::Clear() {
  ++mChanges.count;
  mKeys.clear();
  mValues.clear();
  mIndex.clear();
}

void Dictionary::Reindex() {
  mIndex.clear();
  for (qsizetype i = 0; i < mKeys.size(); ++i) mIndex.insert(Normalized(mKeys[i]), i);
}
