#include "display/MyCGDisplayReconfigurationEventMBS.h"

#include "base/DebugLog.h"
#include "base/RuntimeException.h"
#include "display/CoreEngine.h"

void MyCGDisplayReconfigurationEventMBS::DisplayReconfiguration(qint64, qint64 flags) {
  // The notice sent before a change begins; the one after it follows.
  if (flags & DisplayChangeFlags::kBeginConfiguration) return;
  try {
    CoreEngine::RequestDisplayRefresh();
  } catch (const std::exception& e) {
    CoreBasicUI::DebugLogTQR(QStringLiteral("Lumetra: display change notification failed: ") +
                             FailureMessage(e));
  }
}
