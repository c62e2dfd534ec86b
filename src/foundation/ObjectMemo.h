#pragma once
// Values derived from the fields of an object, remembered per object together
// with the fields they came from and made afresh when any has changed. For
// the pure derivations the menu asks for thousands of times per build.
// Main thread only.

#include <QHash>
#include <utility>

template <typename Object, typename Inputs, typename Value>
class ObjectMemo {
 public:
  // `inputs` are all that `make(object)` reads: equal inputs give an equal
  // value, so an address reused by a new object is harmless.
  template <typename Make>
  const Value& Get(const Object& object, Inputs inputs, Make make) {
    auto found = mEntries.find(&object);
    if (found != mEntries.end() && found->inputs == inputs) return found->value;
    // Objects come and go with every rescan: start over rather than grow
    // without end.
    if (found == mEntries.end() && mEntries.size() >= kLimit) mEntries.clear();
    return mEntries.insert(&object, Entry{std::move(inputs), make(object)})->value;
  }
  void Clear() { mEntries.clear(); }

 private:
  static constexpr qsizetype kLimit = 16384;
  struct Entry {
    Inputs inputs;
    Value value;
  };
  QHash<const Object*, Entry> mEntries;
};
