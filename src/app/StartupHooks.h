#pragma once
// The start-up's wiring of the lower parts to the higher ones: every hook and
// listener through which the foundation, the shell, the engine and the status
// menu reach windows and services above them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace Startup {
// Installs them all, replacing whatever was installed before.
void InstallHooks();
// The platform's tool runs (the system's crash records, its log): the
// program's tool runner with an argument list and a time limit; the standard
// output of a run that ended with status 0, else nothing.
std::optional<QByteArray> RunPlatformTool(const QString& tool, const QStringList& arguments,
                                          int timeLimitMs);
}  // namespace Startup
