// The EDID parser on any blob, and on the same blob with every block's
// checksum made right so the fuzzer reaches past it; every timing it lists is
// one the monitor advertises, and the key and dictionary are made from it.
#include "platform/display/Edid.h"

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "base/RuntimeException.h"

namespace {
void Check(const QByteArray& blob) {
  Edid::Info info;
  try {
    info = Edid::Parse(blob);
  } catch (const InvalidArgumentException&) {
    return;
  }
  for (const Edid::Timing& t : info.timings)
    FuzzCheck(Edid::Advertises(info, t.width, t.height, t.refreshHz, t.interlaced),
              QStringLiteral("A listed timing %1x%2@%3 is not advertised")
                  .arg(t.width)
                  .arg(t.height)
                  .arg(t.refreshHz));
  Edid::InformationDictionary(info, Edid::PrefsKey(info));
}

QByteArray WithChecksums(QByteArray blob) {
  for (qsizetype block = 0; block + 128 <= blob.size(); block += 128) {
    quint8 sum = 0;
    for (qsizetype i = block; i < block + 127; ++i) sum = quint8(sum + quint8(blob[i]));
    blob[block + 127] = char(quint8(256 - sum));
  }
  return blob;
}
}  // namespace

LUMETRA_FUZZ_TARGET(edid) {
  const QByteArray blob = FuzzBytes(data, size);
  Check(blob);
  const QByteArray fixed = WithChecksums(blob);
  if (fixed != blob) Check(fixed);
}
