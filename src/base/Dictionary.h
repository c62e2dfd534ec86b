#pragma once
// The program's dictionary: variant keys and values, kept in insertion order
// and reachable by index or by key. Text keys match without regard to case,
// as every text look-up of the program does; integer keys match by value
// whatever their width. Held by reference (DictionaryRef), so a null
// reference is "no dictionary".

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <memory>

class Dictionary {
 public:
  qsizetype KeyCount() const { return mKeys.size(); }
  bool IsEmpty() const { return mKeys.isEmpty(); }
  // Raises OutOfBoundsException outside 0 .. KeyCount() - 1.
  QVariant Key(qsizetype index) const;
  QVariant ValueAt(qsizetype index) const;
  QList<QVariant> Keys() const { return mKeys; }
  QList<QVariant> Values() const { return mValues; }

  bool HasKey(const QVariant& key) const;
  // Raises KeyNotFoundException for an absent key.
  QVariant Value(const QVariant& key) const;
  QVariant Lookup(const QVariant& key, const QVariant& fallback) const;
  // An existing equal key keeps its place and its original spelling.
  void SetValue(const QVariant& key, const QVariant& value);
  // Raises KeyNotFoundException for an absent key.
  void Remove(const QVariant& key);
  void Clear();
  // Grows at every change (setting, removing, clearing, assigning), so a
  // reader can keep what it made of the dictionary until the count moves.
  // A copy starts its own count.
  quint64 ChangeCount() const { return mChanges.count; }

 private:
  struct Changes {
    quint64 count = 0;
    Changes() = default;
    Changes(const Changes&) {}
    Changes& operator=(const Changes&) {
      ++count;
      return *this;
    }
  };
  static QString Normalized(const QVariant& key);
  void Reindex();
  QList<QVariant> mKeys;
  QList<QVariant> mValues;
  QHash<QString, qsizetype> mIndex;
  Changes mChanges;
};

using DictionaryRef = std::shared_ptr<Dictionary>;
Q_DECLARE_METATYPE(DictionaryRef)

inline DictionaryRef NewDictionary() { return std::make_shared<Dictionary>(); }

// A dictionary held in a variant, or null when the variant holds none.
inline DictionaryRef DictionaryFrom(const QVariant& value) {
  return value.canConvert<DictionaryRef>() &&
                 value.metaType() == QMetaType::fromType<DictionaryRef>()
             ? value.value<DictionaryRef>()
             : DictionaryRef();
}
inline QVariant ToVariant(const DictionaryRef& dictionary) {
  return QVariant::fromValue(dictionary);
}
