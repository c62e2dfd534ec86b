#pragma once
// What a launcher leaves of the signals passes through exec: an ignored
// SIGCHLD makes the kernel reap the program's children before it can learn
// how they ended (every tool "crashes" and its output is lost), and a mask
// keeps back the signals the program answers (the end of the session would
// not quit it). The program undoes both first in main, before any thread:
// a thread takes the mask of the one that makes it.

namespace InheritedSignals {
// SIGCHLD to its default, and the signals the program handles unblocked on
// the calling thread: the termination signals and the fatal ones of the
// crash capture. An ignored hang-up (nohup) stays ignored.
void Reset();
}  // namespace InheritedSignals
