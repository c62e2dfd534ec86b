#pragma once
// Values derived from the fields of an object, remembered per object together
// with the fields they came from and made afresh when any has changed. For
// the pure derivations the menu asks for thousands of times per build. An
// object whose values a memo keeps calls ObjectMemos::Forget as it goes.
// Values are handed out as copies: the next Get may move or drop every entry
// (a rehash, the start over at the limit), and a caller often asks for
// another object's value while it still uses the first. Main thread only.

#include <QHash>
#include <utility>

namespace ObjectMemos {
// Forgets what every memo remembers. Called when the objects they were made
// for have been replaced by new ones (a rescan of the displays): entries are
// keyed by address, so those of objects that are gone would otherwise stay
// until their memo fills.
void ForgetAll();
// Forgets what every memo remembers for the object at this address, as the
// object goes: some (a display's current mode) are made afresh for every
// look, and their entries would otherwise pile up at every opening of a
// menu or window.
void Forget(const void* object);
}  // namespace ObjectMemos

// Every memo is listed while it exists, for ObjectMemos::ForgetAll.
class ObjectMemoBase {
 public:
  ObjectMemoBase(const ObjectMemoBase&) = delete;
  ObjectMemoBase& operator=(const ObjectMemoBase&) = delete;
  virtual void Clear() = 0;
  virtual void Forget(const void* object) = 0;

 protected:
  ObjectMemoBase();
  ~ObjectMemoBase();
};

template <typename Object, typename Inputs, typename Value>
class ObjectMemo final : public ObjectMemoBase {
 public:
  // `inputs` are all that `make(object)` reads: equal inputs give an equal
  // value, so an address reused by a new object is harmless.
  template <typename Make>
  Value Get(const Object& object, Inputs inputs, Make make) {
    auto found = mEntries.find(&object);
    if (found != mEntries.end() && found->inputs == inputs) return found->value;
    // Objects come and go with every rescan: start over rather than grow
    // without end.
    if (found == mEntries.end() && mEntries.size() >= kLimit) mEntries.clear();
    return mEntries.insert(&object, Entry{std::move(inputs), make(object)})->value;
  }
  void Clear() override { mEntries.clear(); }
  void Forget(const void* object) override { mEntries.remove(static_cast<const Object*>(object)); }

 private:
  static constexpr qsizetype kLimit = 16384;
  struct Entry {
    Inputs inputs;
    Value value;
  };
  QHash<const Object*, Entry> mEntries;
};
