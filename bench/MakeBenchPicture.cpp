// Writes a bench picture: MakeBenchPicture WIDTH HEIGHT BITS FILE.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "BenchPictures.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: MakeBenchPicture WIDTH HEIGHT BITS FILE\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), bits = std::atoi(argv[3]);
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
    std::fprintf(stderr, "bad size or depth\n");
    return 2;
  }
  const std::string bytes = MakeBenchBmp(width, height, bits);
  std::ofstream out(argv[4], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
