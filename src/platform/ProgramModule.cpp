#include "platform/ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

namespace ProgramModule {

QString ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  // A replaced executable reads "<path> (deleted)": its folder is still right.
  return QFileInfo(QFile::decodeName(QByteArray(path, length))).path();
}

void* Entry(const QString& folder, const char* file, const char* entry, QString* why) {
  if (!QDir::isAbsolutePath(folder)) {
    *why = QStringLiteral("the program's folder is not known");
    return nullptr;
  }
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(file));
  // Every symbol is bound now: a module that does not fit fails here, not
  // at some later call. Its symbols stay its own.
  void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    *why = QString::fromLocal8Bit(::dlerror());
    return nullptr;
  }
  void* function = ::dlsym(module, entry);
  if (!function) *why = QString::fromLocal8Bit(path) + QStringLiteral(" has no ") + entry;
  return function;
}

}  // namespace ProgramModule
