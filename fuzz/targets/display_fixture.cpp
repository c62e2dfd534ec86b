// The display-fixture loader on any file: a machine, or a refusal that names
// the fixture.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "base/RuntimeException.h"
#include "platform/display/SimulatedDisplayServices.h"

LUMETRA_FUZZ_TARGET(display_fixture) {
  try {
    const auto services = SimulatedDisplayServices::FromFixture(FuzzBytes(data, size), "fuzz");
    for (DisplayID id : services->AllDisplayIDs()) services->Display(id);
  } catch (const InvalidArgumentException& e) {
    FuzzCheck(e.Message().startsWith("Display fixture fuzz: "),
              "Refusal without the fixture: " + e.Message());
  }
}
