// The network module's one entry, found by name when the program loads it.
#include "platform/network/module/QtNetworkTransport.h"

extern "C" __attribute__((visibility("default"))) NetworkTransport* lumetra_network_transport() {
  return new QtNetworkTransport();
}
