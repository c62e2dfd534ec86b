#pragma once
// The display actions of the status menu by tag: entry n - 1 is "uid/code"
// for the item of tag n. Every mode of a display reserves the same few
// entries, thousands per build, so the table keeps runs (a pattern of
// entries repeated) instead of a text per tag: an append costs the same for
// one mode or four hundred, and a lookup searches the runs.

#include <QString>
#include <QStringList>
#include <iosfwd>
#include <span>
#include <vector>

class MenuTagTable {
 public:
  MenuTagTable() = default;
  explicit MenuTagTable(const QStringList& entries);
  MenuTagTable& operator=(const QStringList& entries);

  void append(const QString& entry);
  // `pattern` `times` times over; nothing for an empty pattern.
  void appendRepeated(std::span<const QString> pattern, qsizetype times);

  qsizetype size() const { return mSize; }
  bool isEmpty() const { return mSize == 0; }
  void clear();

  // The entry at `index` (from 0), which must be in the table.
  const QString& at(qsizetype index) const;
  const QString& operator[](qsizetype index) const { return at(index); }
  // The entry of the item of `tag` (from 1); null for a tag outside the table.
  QString entryOf(qint64 tag) const;

  // Every entry, in tag order.
  QStringList toList() const;
  operator QStringList() const { return toList(); }

  friend bool operator==(const MenuTagTable& table, const QStringList& entries);
  friend void PrintTo(const MenuTagTable& table, std::ostream* out);

 private:
  // Entries [start, start + width × times) repeat mEntries[first, first + width).
  struct Run {
    qsizetype start;
    qsizetype times;
    qsizetype first;
    qsizetype width;
  };
  template <typename Visit>
  bool EveryEntry(Visit visit) const;

  std::vector<Run> mRuns;
  std::vector<QString> mEntries;
  qsizetype mSize = 0;
};
