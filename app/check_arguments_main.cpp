// check-arguments SETTINGS [ARGUMENT...]: what the service runs before the
// program.
#include <cstdio>

#include "app/check_arguments.h"

namespace {

constexpr int EXIT_USAGE = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: check-arguments SETTINGS [ARGUMENT...]\n", stderr);
    return EXIT_USAGE;
  }
  return tarnvale::check_arguments(argc - 1, argv + 1, stdout);
}
