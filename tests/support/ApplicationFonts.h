#pragma once
// Runs a test's body at several application font sizes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <initializer_list>

// Calls `body` once with the application font at each size in points (0: the
// font as it was), under a trace naming the size; the font is as it was
// afterwards, also when an assertion ended a call.
template <typename Body>
void AtEachApplicationFont(std::initializer_list<int> points, Body body) {
  struct Restore {
    QFont saved = QApplication::font();
    ~Restore() { QApplication::setFont(saved); }
  } restore;
  for (const int size : points) {
    QFont font = restore.saved;
    if (size) font.setPointSize(size);
    QApplication::setFont(font);
    SCOPED_TRACE(testing::Message() << font.pointSize() << " pt");
    body(font);
  }
}
