/*
 * Stores entries as runs, each pointing at one copy of its pattern in a shared vector. Appends go
 * through appendRepeated, which keeps the runs in index order without gaps. Lookup by index or tag
 * searches the runs, while whole-table reads walk them through EveryEntry.
 */
#include "statusmenu/MenuTagTable.h"

#include <algorithm>
#include <ostream>

MenuTagTable::MenuTagTable(const QStringList& entries) { *this = entries; }

MenuTagTable& MenuTagTable::operator=(const QStringList& entries) {
  clear();
  for (const QString& entry : entries) append(entry);
  return *this;
}

void MenuTagTable::append(const QString& entry) { appendRepeated(std::span(&entry, 1), 1); }

void MenuTagTable::appendRepeated(std::span<const QString> pattern, qsizetype times) {
  if (pattern.empty() || times <= 0) return;
  const auto width = qsizetype(pattern.size());
  // The run takes its start and first from the old sizes, so it is recorded before mEntries and
  // mSize grow.
  mRuns.push_back({mSize, times, qsizetype(mEntries.size()), width});
  mEntries.insert(mEntries.end(), pattern.begin(), pattern.end());
  mSize += width * times;
}

void MenuTagTable::clear() {
  mRuns.clear();
  mEntries.clear();
  mSize = 0;
}

const QString& MenuTagTable::at(qsizetype index) const {
  Q_ASSERT(index >= 0 && index < mSize);
  // The last run whose start is at or before the index.
  const auto after = std::upper_bound(mRuns.begin(), mRuns.end(), index,
                                      [](qsizetype i, const Run& run) { return i < run.start; });
  // The first run starts at 0 and no run is empty, so a valid index has a run before `after`.
  const Run& run = *std::prev(after);
  // For a, b repeated three times from start 0, index 3 gives 3 % 2 = 1, which is b.
  return mEntries[size_t(run.first + (index - run.start) % run.width)];
}

QString MenuTagTable::entryOf(qint64 tag) const {
  if (tag < 1 || tag > mSize) return {};
  return at(qsizetype(tag - 1));
}

template <typename Visit>
bool MenuTagTable::EveryEntry(Visit visit) const {
  for (const Run& run : mRuns)
    for (qsizetype time = 0; time < run.times; ++time)
      for (qsizetype k = 0; k < run.width; ++k)
        if (!visit(mEntries[size_t(run.first + k)])) return false;
  return true;
}

QStringList MenuTagTable::toList() const {
  QStringList list;
  list.reserve(mSize);
  EveryEntry([&](const QString& entry) {
    list.append(entry);
    return true;
  });
  return list;
}

bool operator==(const MenuTagTable& table, const QStringList& entries) {
  if (table.size() != entries.size()) return false;
  qsizetype index = 0;
  // The equal sizes keep index++ within entries; the first mismatch ends the walk.
  return table.EveryEntry([&](const QString& entry) { return entry == entries[index++]; });
}

void PrintTo(const MenuTagTable& table, std::ostream* out) {
  *out << '[' << table.toList().join(QStringLiteral(" | ")).toStdString() << ']';
}
