// The network interfaces a profile lists, read from the C library, are those
// Qt's network code reads from the kernel: each interface in order, its
// link-level address and its first IP address with the mask.
#include <gtest/gtest.h>
#include <sched.h>

#include <QNetworkInterface>
#include <cstdlib>
#include <thread>

#include "platform/crashreports/ProfileFacts.h"

namespace {

QStringList AsQtSees() {
  QStringList lines;
  for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    lines << interface.hardwareAddress() + " | " +
                 (entries.isEmpty() ? " | "
                                    : entries.first().ip().toString() + " | " +
                                          entries.first().netmask().toString());
  }
  return lines;
}

QStringList AsProfiled() {
  QStringList lines;
  for (const NetworkInterfaceFacts& facts : LinuxProfileFacts().NetworkInterfaces())
    lines << facts.macAddress + " | " + facts.ipAddress + " | " + facts.subnetMask;
  return lines;
}

TEST(ProfileFactsTest, TheInterfacesOfThisMachineAreQtsInterfaces) {
  const QStringList expected = AsQtSees();
  ASSERT_FALSE(expected.isEmpty()) << "not even a loopback interface";
  EXPECT_EQ(AsProfiled(), expected);
}

// In a private network, interfaces of every kind this system can make: a
// point-to-point link with a peer and no link-level address, interfaces whose first address is IPv6
// (global, then link-local with its scope), one without any address, and one with two IPv4
// addresses.
TEST(ProfileFactsTest, InAPrivateNetworkEveryKindOfInterfaceIsQts) {
  QStringList expected;
  QStringList profiled;
  QString skipped;
  // A namespace is the calling thread's: the commands and both readings run
  // on this one.
  std::thread([&] {
    if (::unshare(CLONE_NEWNET) != 0) {
      skipped = "no private network namespace (needs root)";
      return;
    }
    const char* setup =
        "ip link set lo up && "
        "ip tuntap add dev t0 mode tun && ip addr add 10.9.0.1 peer 10.9.0.2 dev t0 && "
        "ip tuntap add dev p6 mode tap && ip addr add 2001:db8::5/64 dev p6 nodad && "
        "ip tuntap add dev pl mode tap && ip addr add fe80::1234/64 dev pl nodad && "
        "ip tuntap add dev pn mode tap && "
        "ip tuntap add dev p4 mode tap && ip addr add 192.168.77.5/20 brd + dev p4 && "
        "ip addr add 192.168.78.1/24 dev p4";
    if (std::system((std::string(setup) + " 2>/dev/null").c_str()) != 0) {
      skipped = "ip(8) cannot make tun and tap interfaces here";
      return;
    }
    expected = AsQtSees();
    profiled = AsProfiled();
  }).join();
  if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
  ASSERT_EQ(expected.size(), 6) << expected.join('\n').toStdString();
  EXPECT_TRUE(expected[1].contains(" 10.9.0.1 ")) << "Qt gives a link's own address";
  EXPECT_TRUE(expected[3].contains("fe80::1234%pl")) << expected[3].toStdString();
  EXPECT_EQ(profiled, expected);
}

}  // namespace
