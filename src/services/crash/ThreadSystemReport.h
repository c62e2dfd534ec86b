#pragma once
// Builds the detailed system profile of a send on a worker thread. It first
// pauses for the form to show its uploading page, then collects; stopping it
// ends the collection at its next step (a tool run ends at its time limit),
// without killing the thread.

#include <QString>

#include "foundation/ThreadTQR.h"

class ThreadSystemReport : public ThreadTQR {
 public:
  ThreadSystemReport();
  ~ThreadSystemReport() override;

  // Written once at the end of the run, when ObtainProfile is set; read by
  // the owner only after the thread has stopped running.
  QString SystemProfileResult;
  // Set by the owner before the start.
  bool ObtainProfile = false;

 protected:
  void Run() override;
};
