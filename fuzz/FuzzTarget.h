#pragma once
// A fuzz target: a function fed arbitrary bytes that returns normally for
// every input the code under test handles soundly. A property that does not
// hold (a round trip that changes the value) raises FuzzFailure; sanitizer
// reports and unexpected exceptions end the run as they are.
//
// One file in fuzz/targets/ per target, named like the target. libFuzzer runs
// one target per executable (fuzz_<name>); the normal test build links every
// target and replays the inputs kept under fuzz/corpus/<name>/ and
// fuzz/crashes/<name>/.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class QString;
class QByteArray;

using FuzzFunction = void (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;
  FuzzFunction run;
};

class FuzzFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Raises FuzzFailure with the message when the condition does not hold.
void FuzzCheck(bool condition, const char* message);
void FuzzCheck(bool condition, const std::string& message);
void FuzzCheck(bool condition, const QString& message);

// The targets linked into this executable, in registration order.
const std::vector<FuzzTarget>& FuzzTargets();

struct FuzzRegistration {
  FuzzRegistration(const char* name, FuzzFunction run);
};

// LUMETRA_FUZZ_TARGET(name) { ...uses data and size... }
#define LUMETRA_FUZZ_TARGET(name)                                                    \
  static void FuzzTarget_##name(const uint8_t* data, size_t size);                   \
  static const FuzzRegistration kFuzzRegistration_##name(#name, &FuzzTarget_##name); \
  static void FuzzTarget_##name(const uint8_t* data, size_t size)
