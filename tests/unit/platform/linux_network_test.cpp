// The real lookup, on names that need no name server: a dotted address
// passes through the resolver unchanged, in each form the C library reads.
#include "platform/linux_network.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

constexpr int ADDRESS_FAMILY_INET = 2;

TEST(LinuxNetwork, ADottedAddressIsItsOwnHostRecord) {
  const struct {
    const char* name;
    std::array<std::uint8_t, 4> address;
  } cases[] = {
      {"127.0.0.1", {127, 0, 0, 1}}, {"10.20.30.40", {10, 20, 30, 40}}, {"127.1", {127, 0, 0, 1}}};
  for (const auto& c : cases) {
    LinuxNetwork network;
    HostRecord host;
    ASSERT_EQ(network.gethostbyname(c.name, host), 0) << c.name;
    EXPECT_EQ(host.address_type, ADDRESS_FAMILY_INET) << c.name;
    EXPECT_EQ(host.first_address, c.address) << c.name;
  }
}

TEST(LinuxNetwork, AnIpv6AddressHasNoIpv4Record) {
  LinuxNetwork network;
  HostRecord host;
  host.address_type = -7;
  EXPECT_EQ(network.gethostbyname("::1", host), NO_SUCH_HOST);
  EXPECT_EQ(host.address_type, -7);
}

}  // namespace
}  // namespace tarnvale
