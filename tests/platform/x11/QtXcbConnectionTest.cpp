// The tests of Qt's own X connection, run in a program of their own
// (qt_xcb/) against a private Xorg server: the unit tests' application
// shows offscreen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "support/XorgDummyServer.h"

namespace {

TEST(QtXcbConnectionTest, TheRootChangeGateHoldsWhatQtReadsTheScreensFor) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  QProcess tests;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), server.DisplayName());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  tests.setProcessEnvironment(environment);
  tests.setProcessChannelMode(QProcess::MergedChannels);
  tests.start(QStringLiteral(LUMETRA_QT_XCB_TESTS), {QStringLiteral("--gtest_brief=1")});
  ASSERT_TRUE(tests.waitForFinished(120000)) << "the tests did not end";
  EXPECT_EQ(tests.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tests.exitCode(), 0) << tests.readAll().toStdString();
}

}  // namespace
