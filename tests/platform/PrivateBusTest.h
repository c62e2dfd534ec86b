#pragma once
// A message bus of a test's own: a dbus-daemon started for it, and a thread
// on which stand-in services answer while the code under test blocks the
// main one. Skipped where dbus-daemon is not installed.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

class PrivateBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    mDaemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(mDaemon.waitForReadyRead(10000)) << mDaemon.readAllStandardError().constData();
    mAddress = QString::fromUtf8(mDaemon.readLine().trimmed());
    mServiceThread.start();
  }
  void TearDown() override {
    for (const QString& name : mServiceConnections) QDBusConnection::disconnectFromBus(name);
    for (QObject* service : mServices) service->deleteLater();
    mServiceThread.quit();
    mServiceThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("asker"));
    mDaemon.kill();
    mDaemon.waitForFinished();
  }

  // Puts the stand-in on the service thread and on the bus, under its
  // well-known name at path, on a connection of its own.
  void Serve(QObject* service, const QString& name, const QString& path,
             QDBusConnection::RegisterOptions options) {
    mServices << service;
    service->moveToThread(&mServiceThread);
    const QString connection = QStringLiteral("service-") + name;
    mServiceConnections << connection;
    QDBusConnection bus = QDBusConnection::connectToBus(mAddress, connection);
    ASSERT_TRUE(bus.registerService(name));
    ASSERT_TRUE(bus.registerObject(path, service, options));
  }

  // The connection of the code under test.
  QDBusConnection Asker() const {
    return QDBusConnection::connectToBus(mAddress, QStringLiteral("asker"));
  }

 private:
  QProcess mDaemon;
  QString mAddress;
  QThread mServiceThread;
  QList<QObject*> mServices;
  QStringList mServiceConnections;
};
