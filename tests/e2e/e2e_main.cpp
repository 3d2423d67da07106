// The end-to-end tests may only run where the clock is out of reach: inside
// `unshare --user --map-root-user --net`, every clock call is refused and
// 127.0.0.1 is the namespace's own. Refuse to run anywhere else.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// In the first user namespace every user id maps to itself.
bool in_private_user_namespace() {
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0;
  unsigned long outside = 0;
  unsigned long count = 0;
  map >> inside >> outside >> count;
  return map && count != 4294967295UL;
}

bool bring_loopback_up() {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    return false;
  }
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ::ioctl(probe, SIOCSIFFLAGS, &request) == 0;
  ::close(probe);
  return up;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!in_private_user_namespace()) {
    std::fputs(
        "e2e_tests: refusing to run outside a private user namespace; run it as\n"
        "  unshare --user --map-root-user --net --mount e2e_tests\n",
        stderr);
    return 1;
  }
  if (!bring_loopback_up()) {
    std::perror("e2e_tests: bringing lo up");
    return 1;
  }
  return RUN_ALL_TESTS();
}
