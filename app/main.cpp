#include <cstdio>

#include "app/run.h"
#include "platform/linux_platform.h"

int main(int argc, char** argv) {
  tarnvale::LinuxPlatform platform;
  return tarnvale::run(argc, argv, platform, stdout, stderr);
}
