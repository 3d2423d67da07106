/* copy_loop FROM TO: the floor of a rewrite, a plain loop that reads FROM and
 * writes TO (created new) through one page-aligned block of the rewrite's
 * size, then syncs and closes TO, as the rewrite does with its copy. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#define BLOCK_SIZE (256 * 1024)

static _Alignas(4096) char block[BLOCK_SIZE];

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: copy_loop FROM TO\n", stderr);
    return 2;
  }
  int from = open(argv[1], O_RDONLY | O_CLOEXEC);
  int to = open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (from < 0 || to < 0) {
    perror("copy_loop");
    return 1;
  }
  for (;;) {
    ssize_t got = read(from, block, sizeof block);
    if (got < 0) {
      perror("copy_loop: read");
      return 1;
    }
    if (got == 0) {
      break;
    }
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, block + done, (size_t)(got - done));
      if (put < 0) {
        perror("copy_loop: write");
        return 1;
      }
      done += put;
    }
  }
  if (fsync(to) < 0 || close(to) < 0) {
    perror("copy_loop: fsync");
    return 1;
  }
  return 0;
}
