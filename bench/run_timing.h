/* What both bench timers share: one whole run of a command, its output
 * discarded, and order statistics of the times. */
#ifndef TARNVALE_BENCH_RUN_TIMING_H
#define TARNVALE_BENCH_RUN_TIMING_H

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The wall time of one run of argv, in seconds. */
static double run_seconds(char** argv) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
}

static int compare_doubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* The `percent`-th percentile of `values` (sorted in place). */
static double percentile(double* values, int count, int percent) {
  qsort(values, (size_t)count, sizeof *values, compare_doubles);
  return values[(count - 1) * percent / 100];
}

#endif
