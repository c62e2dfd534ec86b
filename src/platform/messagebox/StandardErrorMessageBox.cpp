/*
 * Writes the text and a line break to standard error in the local encoding, then flushes.
 */
#include "platform/messagebox/StandardErrorMessageBox.h"

#include <cstdio>

void StandardErrorMessageBox::Show(const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}
