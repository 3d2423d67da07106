/* copytime N ORIGINAL -- A... [-- B... ...]: runs each command N times, in
 * rounds whose order turns by one each time, each run in a working directory
 * just set up as a rewrite finds it: CONFIG.SYS a fresh copy of ORIGINAL
 * (synced), no CONFIG.snt, CONFIG.tp1 or copy. The set-up is not timed.
 * Prints, for each command, the median wall time in milliseconds and the
 * median of its per-round ratios to the first command, with the 10th and
 * 90th percentiles of those ratios as the spread. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "run_timing.h"

#define MOST_COMMANDS 8

static _Alignas(4096) char block[256 * 1024];

static void fresh_directory(const char* original) {
  unlink("CONFIG.SYS");
  unlink("CONFIG.snt");
  unlink("CONFIG.tp1");
  unlink("copy");
  int from = open(original, O_RDONLY);
  int to = open("CONFIG.SYS", O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (from < 0 || to < 0) {
    perror("copytime");
    exit(1);
  }
  for (ssize_t got; (got = read(from, block, sizeof block)) > 0;) {
    if (write(to, block, (size_t)got) != got) {
      perror("copytime: write");
      exit(1);
    }
  }
  fsync(to);
  close(to);
  close(from);
  sync();
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fputs("usage: copytime N ORIGINAL -- A... [-- B... ...]\n", stderr);
    return 2;
  }
  int rounds = atoi(argv[1]);
  const char* original = argv[2];
  char** commands[MOST_COMMANDS];
  int count = 0;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      if (count == MOST_COMMANDS || i + 1 == argc) {
        fputs("copytime: too many commands, or an empty one\n", stderr);
        return 2;
      }
      commands[count++] = argv + i + 1;
    }
  }
  double* times = calloc((size_t)(rounds * count), sizeof *times);
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < count; ++k) {
      int command = (round + k) % count;
      fresh_directory(original);
      times[command * rounds + round] = 1e3 * run_seconds(commands[command]);
    }
  }
  double* ratios = calloc((size_t)rounds, sizeof *ratios);
  double* sorted = calloc((size_t)rounds, sizeof *sorted);
  for (int command = 0; command < count; ++command) {
    for (int round = 0; round < rounds; ++round) {
      ratios[round] = times[command * rounds + round] / times[round];
      sorted[round] = times[command * rounds + round];
    }
    printf("%.1f %.3f %.3f %.3f\n", percentile(sorted, rounds, 50), percentile(ratios, rounds, 50),
           percentile(ratios, rounds, 10), percentile(ratios, rounds, 90));
  }
  return 0;
}
