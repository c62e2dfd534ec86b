#pragma once
// Freed heap goes back to the system once the program has been quiet for a
// moment. glibc keeps what a start-up or a rebuild of the display list frees
// inside its heap for reuse, and a tray program idles for hours between uses.
// Main thread only.

#include <functional>

namespace HeapTrim {
// Trims a second after the last request, so that a burst of requests trims
// once, after the work that made them.
void RequestSoon();
// What a trim does: Xlib lets go of its notes of Qt's requests, then glibc's
// malloc_trim, unless a test puts its own.
std::function<void()>& Trimmer();
}  // namespace HeapTrim
