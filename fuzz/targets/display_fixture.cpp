// The display-fixture loader on any file: a machine, or a refusal that names
// the fixture. With the modes made when read, a machine reads the same, and
// one refused is refused too, though a text with several faults may be
// refused for another of them (the modes' own come last).
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "MachineDescription.h"

LUMETRA_FUZZ_TARGET(display_fixture) {
  const QByteArray json = FuzzBytes(data, size);
  const QString atOnce = DescribedMachine(json, "fuzz", DisplayFixture::ModeReading::Now);
  const QString whenRead = DescribedMachine(json, "fuzz", DisplayFixture::ModeReading::WhenRead);
  const QString refused = QStringLiteral("refused: ");
  if (!atOnce.startsWith(refused) || !whenRead.startsWith(refused))
    FuzzCheck(atOnce == whenRead, "Modes made when read differ: " + atOnce + " / " + whenRead);
  for (const QString& told : {atOnce, whenRead})
    if (told.startsWith(refused))
      FuzzCheck(told.startsWith(refused + "Display fixture fuzz: "),
                "Refusal without the fixture: " + told);
}
