/*
 * Asks NetworkManager for its State property in one blocking D-Bus call; a missing bus, a failed
 * call or an unreadable value all count as connected.
 */
#include "platform/network/NetworkStatus.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include "platform/ServiceSlot.h"

namespace {
constexpr uint kStateDisconnected = 20;
constexpr uint kStateDisconnecting = 30;
// A hung NetworkManager must not hold the program for long.
constexpr int kReplyTimeoutMs = 2000;
}  // namespace

// An empty function is replaced here, so mBus can be called unchecked; the bus is fetched at each
// question, not at construction.
QtNetworkStatus::QtNetworkStatus(std::function<QDBusConnection()> bus)
    : mBus(bus ? std::move(bus) : [] { return QDBusConnection::systemBus(); }) {}

bool QtNetworkStatus::HasNetworkConnection() {
  const QDBusConnection bus = mBus();
  if (!bus.isConnected()) return true;
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.NetworkManager"),
      QStringLiteral("/org/freedesktop/NetworkManager"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  ask << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("State");
  const QDBusMessage reply = bus.call(ask, QDBus::Block, kReplyTimeoutMs);
  // A timeout arrives as an error message, not a ReplyMessage; the empty check must precede
  // first().
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return true;
  // Get wraps the property in a variant. Any other type unwraps to an invalid QVariant, which
  // leaves known false; 20 gives false, 70 true.
  const QVariant state = reply.arguments().first().value<QDBusVariant>().variant();
  bool known = false;
  const uint value = state.toUInt(&known);
  return !known || (value != kStateDisconnected && value != kStateDisconnecting);
}

namespace Platform {
namespace {
// Returned by reference, so that assigning in SetNetworkStatus changes what networkStatus()
// dereferences.
auto& Current() { return ServiceSlot<NetworkStatus, SimulatedNetworkStatus>(); }
}  // namespace

NetworkStatus& networkStatus() { return *Current(); }
void SetNetworkStatus(std::unique_ptr<NetworkStatus> service) { Current() = std::move(service); }
}  // namespace Platform
