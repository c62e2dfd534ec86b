#pragma once
// A display's mode list that may be read from the system only when first
// asked for: a display can have hundreds of modes, and the display list is
// read before the tray icon shows, when nothing needs them yet. Reads as a
// QList; assigning a list replaces a read still to come. Main thread only.

#include <QList>
#include <functional>
#include <utility>

#include "display/CGDisplayModeTQR.h"

class DisplayModeList {
 public:
  using List = QList<CGDisplayModeRef>;
  using Reader = std::function<List()>;

  DisplayModeList() = default;
  // The list `reader` gives, read at the first look at it.
  static DisplayModeList ReadWhenAsked(Reader reader) {
    DisplayModeList list;
    list.mReader = std::move(reader);
    return list;
  }
  DisplayModeList& operator=(List modes) {
    mReader = nullptr;
    mModes = std::move(modes);
    return *this;
  }

  bool IsRead() const { return !mReader; }
  const List& Modes() const {
    Read();
    return mModes;
  }
  List& Modes() {
    Read();
    return mModes;
  }
  operator const List&() const { return Modes(); }

  List::const_iterator begin() const { return Modes().cbegin(); }
  List::const_iterator end() const { return Modes().cend(); }
  qsizetype size() const { return Modes().size(); }
  bool isEmpty() const { return Modes().isEmpty(); }
  const CGDisplayModeRef& at(qsizetype i) const { return Modes().at(i); }
  const CGDisplayModeRef& operator[](qsizetype i) const { return Modes()[i]; }
  CGDisplayModeRef& operator[](qsizetype i) { return Modes()[i]; }
  const CGDisplayModeRef& first() const { return Modes().first(); }
  const CGDisplayModeRef& last() const { return Modes().last(); }
  CGDisplayModeRef value(qsizetype i) const { return Modes().value(i); }
  void append(CGDisplayModeRef mode) { Modes().append(std::move(mode)); }
  void removeAt(qsizetype i) { Modes().removeAt(i); }
  void reserve(qsizetype n) { Modes().reserve(n); }

 private:
  // The reader goes before it runs: one that raises leaves an empty list
  // rather than being asked again at every look.
  void Read() const {
    if (!mReader) return;
    const Reader reader = std::exchange(mReader, nullptr);
    mModes = reader();
  }

  mutable Reader mReader;
  mutable List mModes;
};
