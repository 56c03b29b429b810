/* The least a program that shows a text file's end on an 80x25 screen must
 * do, written apart from the letter to measure it against: read 128 KiB at a
 * time, count the line ends with vectors, keep the last 25 lines of 80
 * columns, and print them at the end. usage: reference FILE */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef uint8_t Lanes __attribute__((vector_size(16)));
enum { kBuffer = 128 * 1024, kRows = 25, kColumns = 80 };
static uint8_t buffer[kBuffer + 32];
static char screen[kRows][kColumns + 1];

int main(int argc, char** argv) {
  int fd = argc > 1 ? open(argv[1], O_RDONLY) : -1;
  if (fd < 0) return 2;
  uint64_t lines = 0;
  int row = 0;
  ssize_t got;
  while ((got = read(fd, buffer, kBuffer)) > 0) {
    memset(buffer + got, 0, 32);
    for (ssize_t at = 0; at < got;) {
      Lanes count = {0};  /* a count per lane, emptied before it can wrap */
      for (int n = 0; n < 255 && at < got; ++n, at += 16) {
        Lanes lanes;
        memcpy(&lanes, buffer + at, 16);
        count -= (Lanes)(lanes == '\n');
      }
      for (int i = 0; i < 16; ++i) lines += count[i];
    }
    /* The last lines of what was read, one per row, each cut at 80 columns. */
    ssize_t start = got, end = got, kept = 0;
    while (start > 0 && kept < kRows) {
      end = start;
      const uint8_t* feed = memrchr(buffer, '\n', (size_t)start);
      start = feed != NULL ? feed - buffer + 1 : 0;
      size_t width = (size_t)(end - start) < kColumns ? (size_t)(end - start) : kColumns;
      memcpy(screen[(row + kRows - 1 - kept) % kRows], buffer + start, width);
      screen[(row + kRows - 1 - kept) % kRows][width] = 0;
      ++kept;
      if (start > 0) --start;
    }
    row = (row + (int)kept) % kRows;
  }
  for (int i = 0; i < kRows; ++i) puts(screen[(row + i) % kRows]);
  printf("%llu lines\n", (unsigned long long)lines);
  return got < 0 ? 1 : 0;
}
