#include "support/TmpfsMount.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

TmpfsMount::TmpfsMount(uint64_t sizeBytes) {
  const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
  if (mount("tmpfs", Folder.Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    IsMounted = true;
  } else {
    Reason = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "); this test needs the right to mount";
  }
}

TmpfsMount::~TmpfsMount() {
  if (IsMounted) umount2(Folder.Path.c_str(), MNT_DETACH);
}

uint64_t TmpfsMount::FreeBytes() const {
  struct statvfs status {};
  if (statvfs(Folder.Path.c_str(), &status) != 0) throw std::runtime_error("statvfs failed");
  return static_cast<uint64_t>(status.f_bfree) * status.f_frsize;
}

void TmpfsMount::Fill(const std::string& name) const {
  const int descriptor = open((Folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) throw std::runtime_error("cannot create the filler file");
  const std::string block(4096, 'f');
  while (write(descriptor, block.data(), block.size()) > 0) {
  }
  // The last, partly filled page: single bytes until none fits.
  while (write(descriptor, "f", 1) > 0) {
  }
  close(descriptor);
}

bool TmpfsMount::MakeReadOnly() const {
  return mount(nullptr, Folder.Path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
