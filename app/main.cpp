#include <cstdio>

#include "app/run.h"
#include "platform/linux_platform.h"

// The environment comes as main's third argument, as Linux passes it.
int main(int argc, char** argv, char** environment) {
  tarnvale::LinuxPlatform platform(environment);
  return tarnvale::run(argc, argv, platform.parts(), stdout, stderr);
}
