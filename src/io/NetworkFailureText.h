#pragma once
// A failed request told in a user's words: what happened and what to try,
// instead of the network library's text.

#include <QString>

class RuntimeException;

namespace NetworkFailureText {
// "Lumetra could not reach <service>: <what happened>. <what to try>", or,
// when the server answered, "Lumetra reached <service>, but <what happened>.
// <what to try>"; the service as the sentence names it ("the update service").
// A request the program could not make for its damaged or changed
// installation says that, and what to do, instead.
QString InWords(const QString& service, const RuntimeException& error);
// Whether the request was not made because the program's network module is
// missing or is not the one built with it.
bool InstallationDamaged(const RuntimeException& error);
// Whether the server was reached and answered, and its answer failed.
bool Answered(const RuntimeException& error);
// The part after the colon: what happened, then what to try.
QString Reason(const RuntimeException& error);
}  // namespace NetworkFailureText
