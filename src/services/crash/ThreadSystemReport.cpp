#include "services/crash/ThreadSystemReport.h"

#include "services/BugReporter.h"

ThreadSystemReport::ThreadSystemReport() {
  // Object trees can only be walked here, on the main thread.
  BugReporter::NoteLiveObjects();
}

ThreadSystemReport::~ThreadSystemReport() { StopAndWait(); }

void ThreadSystemReport::Run() {
  RequestGUIUpdate(true);
  if (!ObtainProfile) return;
  const QString profile = BugReporter::GetSystemProfile(true, true, [this] {
    if (StopRequested()) throw ThreadEndException();
  });
  SystemProfileResult = profile;
}
