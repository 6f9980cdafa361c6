// Calls of the POSIX side's files that the C library of Debian's emscripten
// (3.1.6) lacks, made from those it has.

#include <errno.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstddef>

// getrandom (Linux 3.17, glibc 2.25; in emscripten's C library only from
// 3.1.13 on), for FilesPosix.cpp's hidden file names: getentropy's bytes,
// which come from the browser's crypto.getRandomValues, 256 at most a call.
extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) {
  (void)flags;  // never blocks, so GRND_NONBLOCK changes nothing
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const std::size_t part = length - done < 256 ? length - done : 256;
    if (getentropy(bytes + done, part) != 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += part;
  }
  return static_cast<ssize_t>(done);
}
