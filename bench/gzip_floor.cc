// gzip_floor: the least any converter of a compiled glossary must do, for
// benchmarks: read the container's payload once through zlib's gzip
// reader, with a large buffer, and discard it.
//
//   gzip_floor GLOSSARY.qdx
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gzip_floor GLOSSARY.qdx\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  unsigned char offset;
  if (fd < 0 || pread(fd, &offset, 1, 5) != 1 || lseek(fd, offset, SEEK_SET) < 0) {
    std::perror(argv[1]);
    return 1;
  }
  gzFile payload = gzdopen(fd, "rb");
  if (payload == nullptr)
    return 1;
  static unsigned char buffer[1 << 18];
  gzbuffer(payload, sizeof buffer);
  long long total = 0;
  int count;
  while ((count = gzread(payload, buffer, sizeof buffer)) > 0)
    total += count;
  gzclose(payload);
  if (count < 0)
    return 1;
  std::printf("%lld bytes decompressed\n", total);
  return 0;
}
