// The redaction of reports: a user name (the input's first line), its home
// folder, an e-mail address and IPv4, IPv6 and MAC addresses, each placed in
// the rest of the input between a space and a punctuation mark the input
// chooses, never survive it.
#include <QStringList>

#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "services/BugReporter.h"

LUMETRA_FUZZ_TARGET(redaction) {
  const QString text = FuzzText(data, size);
  const QString user = text.section(QLatin1Char('\n'), 0, 0);
  QString rest = text.section(QLatin1Char('\n'), 1);
  const QString home = QStringLiteral("/home/") + user;
  const QString ends = QStringLiteral(".,:;)> \n");
  QStringList planted{QStringLiteral("10.1.2.3"), QStringLiteral("fe80::1"),
                      QStringLiteral("aa:bb:cc:dd:ee:0f"), QStringLiteral("jane.doe@example.org")};
  // A name that "(removed)" itself holds cannot be told from the placeholder.
  if (!user.trimmed().isEmpty() && !user.contains(QStringLiteral("(removed)")))
    planted << home + QLatin1Char('/') << user;
  QStringList placed;
  for (qsizetype i = 0; i < planted.size(); ++i) {
    const qsizetype at =
        rest.isEmpty() ? 0 : (static_cast<qsizetype>(size) * (i + 1) * 7) % (rest.size() + 1);
    const QChar end = ends.at(static_cast<qsizetype>(size + static_cast<size_t>(i)) % ends.size());
    const QString piece = QLatin1Char(' ') + planted[i] + end + QLatin1Char(' ');
    rest.insert(at, piece);
    placed << piece;
  }
  const QString safe = BugReporter::RemovePrivateValues(rest, {user, home});
  for (const QString& piece : placed)
    FuzzCheck(!safe.contains(piece), "\"" + piece + "\" survives in \"" + safe + "\"");
}
