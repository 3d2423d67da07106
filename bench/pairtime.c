/* pairtime N -- A... -- B...: runs A and B alternately N times each and
 * prints the median wall time of each in microseconds and the median of the
 * per-pair ratios B/A. Standard output and error of the commands are
 * discarded. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double run_once(char** argv) {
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
  return (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static int compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, compare);
  return values[count / 2];
}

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
    a[i] = run_once(first);
    b[i] = run_once(second);
    ratio[i] = b[i] / a[i];
  }
  printf("%.0f %.0f %.3f\n", median(a, count), median(b, count), median(ratio, count));
  return 0;
}
