#pragma once
// One place that knows every module's way back to its state at launch, so a
// test fixture starts each test as a new process would, whatever modules
// exist. A module registers its reset once, where it defines it.

#include <functional>

namespace ResetRegistry {
// Returns true, so a module can register from a namespace-scope constant.
bool Register(const char* module, std::function<void()> reset);
// Every registered module back to its launch state, then the scheduler: the
// system clock with nothing pending.
void ResetAll();
}  // namespace ResetRegistry
