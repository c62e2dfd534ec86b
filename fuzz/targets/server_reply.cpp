// A server's reply as the report-failure box shows it: words without markup,
// one space between them, no control characters, and no longer than the
// limit and its "…", on any reply.
#include "FuzzInput.h"
#include "FuzzTarget.h"
#include "io/ServerReplyText.h"

LUMETRA_FUZZ_TARGET(server_reply) {
  const QString reply = FuzzText(data, size);
  for (const qsizetype limit : {qsizetype(1), qsizetype(40), ServerReplyText::kShownLimit}) {
    const QString words = ServerReplyText::Words(reply, limit);
    FuzzCheck(words.size() <= limit + 1, "The words run past the limit: " + words.left(80));
    FuzzCheck(!words.startsWith(u' ') && !words.endsWith(u' ') && !words.contains(u"  "),
              "The words have extra spaces: " + words.left(80));
    for (const QChar c : words)
      FuzzCheck(c.category() != QChar::Other_Control && !(c.isSpace() && c != u' '),
                "The words keep a control character or a line break: " + words.left(80));
  }
}
