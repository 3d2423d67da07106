/* copy_floor: the floor of a rewrite that looks at every byte, in the
 * working directory: CONFIG.SYS copied to CONFIG.tp1 through two page-aligned
 * blocks of the rewrite's size, reading 256 KiB at a time; for every 16 bytes
 * one test that finds whether any byte is at or below Ctrl-Z, and the place
 * of each such byte; the 16 bytes stored into the output block; whole-block
 * writes; then the rewrite's sync, link to CONFIG.snt, directory sync and
 * rename over CONFIG.SYS. The test is the machine's cheapest (SSE2's byte
 * mask on x86-64, else the compiler's portable vector types). Exits 1 on any
 * failure, saying which call failed. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#define BLOCK_SIZE (256 * 1024)
#define STEP 16
#define CTRL_Z 0x1a

typedef unsigned char Bytes __attribute__((vector_size(STEP)));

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

/* One bit for each of the 16 bytes at or below Ctrl-Z, in the order of
 * their places. */
static unsigned special_bits(const char* in) {
#ifdef __SSE2__
  const __m128i bytes = _mm_loadu_si128((const __m128i*)in);
  return (unsigned)_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(CTRL_Z)), bytes));
#else
  Bytes bytes;
  memcpy(&bytes, in, STEP);
  const Bytes highest = {CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z,
                         CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z, CTRL_Z};
  const Bytes special = (Bytes)(bytes <= highest);
  unsigned bits = 0;
  for (int i = 0; i < STEP; ++i) {
    bits |= (special[i] & 1U) << i;
  }
  return bits;
#endif
}

int main(void) {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int from = openat(directory, "CONFIG.SYS", O_RDONLY | O_CLOEXEC);
  const int to = openat(directory, "CONFIG.tp1", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (directory < 0 || from < 0 || to < 0) {
    return failed("copy_floor: open");
  }
  size_t found = 0;
  for (;;) {
    const ssize_t got = read(from, input, BLOCK_SIZE);
    if (got < 0) {
      return failed("copy_floor: read");
    }
    if (got == 0) {
      break;
    }
    /* One for one, so the output block fills as the input block did: each
     * read's block is one whole-block write (but the last). */
    const char* in = input;
    char* out = output;
    const char* const steps_end = input + ((size_t)got & ~(size_t)(STEP - 1));
    for (; in < steps_end; in += STEP, out += STEP) {
      /* The place of each byte at or below Ctrl-Z, summed so that each is
       * found. */
      for (unsigned bits = special_bits(in); bits != 0; bits &= bits - 1) {
        found += (size_t)(in - input) + (size_t)__builtin_ctz(bits);
      }
      memcpy(out, in, STEP);
    }
    for (; in < input + got; ++in, ++out) {
      found += (unsigned char)*in <= CTRL_Z ? (size_t)(in - input) : 0;
      *out = *in;
    }
    if (write_all(to, output, (size_t)got) < 0) {
      return failed("copy_floor: write");
    }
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
