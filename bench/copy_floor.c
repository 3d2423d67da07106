/* copy_floor: the floor of a rewrite that looks at every byte, in the
 * working directory: CONFIG.SYS copied to CONFIG.tp1 through two page-aligned
 * blocks of the rewrite's size, reading 256 KiB at a time; for every 16 bytes
 * one test that finds whether any byte is at or below Ctrl-Z, and the place
 * of each such byte; the 16 bytes stored into the output block; whole-block
 * writes; then the rewrite's sync, link to CONFIG.snt, directory sync and
 * rename over CONFIG.SYS. Built with the compiler's portable vector types,
 * as the copy is. Exits 1 on any failure, saying which call failed. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#define BLOCK_SIZE (256 * 1024)
#define STEP 16
#define CTRL_Z 0x1a

typedef unsigned char Bytes __attribute__((vector_size(STEP)));
typedef uint64_t Lanes __attribute__((vector_size(STEP)));

static _Alignas(4096) char input[BLOCK_SIZE];
static _Alignas(4096) char output[BLOCK_SIZE];

static int failed(const char* call) {
  perror(call);
  return 1;
}

static int write_all(int file, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t put = write(file, data, length);
    if (put < 0) {
      return -1;
    }
    data += put;
    length -= (size_t)put;
  }
  return 0;
}

/* The places of the bytes a lane flags, summed, so that each is found. */
static size_t places(uint64_t lane, size_t base) {
  size_t sum = 0;
  for (lane &= 0x8080808080808080U; lane != 0; lane &= lane - 1) {
    sum += base + (size_t)__builtin_ctzll(lane) / 8;
  }
  return sum;
}

int main(void) {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int from = openat(directory, "CONFIG.SYS", O_RDONLY | O_CLOEXEC);
  const int to = openat(directory, "CONFIG.tp1", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (directory < 0 || from < 0 || to < 0) {
    return failed("copy_floor: open");
  }
  const Bytes highest = {CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z,
                         CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z};
  size_t out = 0;
  size_t found = 0;
  for (;;) {
    const ssize_t got = read(from, input, BLOCK_SIZE);
    if (got < 0) {
      return failed("copy_floor: read");
    }
    if (got == 0) {
      break;
    }
    size_t at = 0;
    for (; at + STEP <= (size_t)got; at += STEP) {
      Bytes bytes;
      memcpy(&bytes, input + at, STEP);
      const Lanes special = (Lanes)(bytes <= highest);
      if ((special[0] | special[1]) != 0) {
        found += places(special[0], at) + places(special[1], at + 8);
      }
      memcpy(output + out, &bytes, STEP);
      out += STEP;
      if (out == BLOCK_SIZE) {
        if (write_all(to, output, BLOCK_SIZE) < 0) {
          return failed("copy_floor: write");
        }
        out = 0;
      }
    }
    for (; at < (size_t)got; ++at) {
      found += (unsigned char)input[at] <= CTRL_Z ? at : 0;
      output[out++] = input[at];
      if (out == BLOCK_SIZE) {
        if (write_all(to, output, BLOCK_SIZE) < 0) {
          return failed("copy_floor: write");
        }
        out = 0;
      }
    }
  }
  if (write_all(to, output, out) < 0) {
    return failed("copy_floor: write");
  }
  if (fsync(to) < 0 || close(to) < 0) {
    return failed("copy_floor: fsync");
  }
  if (linkat(directory, "CONFIG.SYS", directory, "CONFIG.snt", 0) < 0) {
    return failed("copy_floor: link");
  }
  if (fsync(directory) < 0) {
    return failed("copy_floor: directory fsync");
  }
  if (renameat(directory, "CONFIG.tp1", directory, "CONFIG.SYS") < 0) {
    return failed("copy_floor: rename");
  }
  /* What was found is used, so that no compiler drops the looking. */
  return found == (size_t)-1 ? 2 : 0;
}
