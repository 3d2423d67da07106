/* pairtime N -- A... -- B...: runs A and B alternately N times each and
 * prints the median wall time of each in microseconds and the median of the
 * per-pair ratios B/A. Standard output and error of the commands are
 * discarded. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "run_timing.h"

int main(int argc, char** argv) {
  if (argc < 6 || strcmp(argv[2], "--") != 0) {
    fputs("usage: pairtime N -- A... -- B...\n", stderr);
    return 2;
  }
  int count = atoi(argv[1]);
  char** first = argv + 3;
  char** second = first;
  while (*second != NULL && strcmp(*second, "--") != 0) {
    ++second;
  }
  if (*second == NULL || count < 1) {
    return 2;
  }
  *second++ = NULL;
  double* a = calloc((size_t)count, sizeof *a);
  double* b = calloc((size_t)count, sizeof *b);
  double* ratio = calloc((size_t)count, sizeof *ratio);
  for (int i = 0; i < count; ++i) {
    a[i] = 1e6 * run_seconds(first);
    b[i] = 1e6 * run_seconds(second);
    ratio[i] = b[i] / a[i];
  }
  printf("%.0f %.0f %.3f\n", percentile(a, count, 50), percentile(b, count, 50),
         percentile(ratio, count, 50));
  return 0;
}
