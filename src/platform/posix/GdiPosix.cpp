// The graphics calls of the bitmap loader and the DIB surface, emulated on
// POSIX. Only the kinds of object the program uses are here: a picture
// loaded from a BMP file by the program's own decoder, memory device
// contexts, DIB sections, and a copying blit into a 32-bit DIB section (of
// any part of the picture, as the Windows call allows, though the program
// always copies the whole of it).
//
// Handles are checked against the live objects, so a stale or foreign
// handle does nothing, as the Windows calls do with an invalid handle.
// velmora-check loads pictures on several threads at once: the record of
// live objects, and which bitmap each device context holds, are kept under
// one lock; the work on an object (decoding into a surface) is done outside
// it, by the one thread that uses that object.

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/Utf.h"
#include "image/bmp/DecodeBmp.h"
#include "platform/Gdi.h"
#include "platform/posix/GdiPosix.h"

namespace {

enum class ObjectKind { LoadedPicture, DibSection, MemoryDc, StockBitmap };

struct GdiEntity {
  ObjectKind Kind;
  explicit GdiEntity(ObjectKind kind) : Kind(kind) {}
  virtual ~GdiEntity() = default;
};

// A checked BMP file, read rather than mapped: a file that another program
// shortens while it is read gives a short read (missing pixels are zero),
// where a mapping would end the process with SIGBUS. Loading reads only the
// headers and the colour table; the blit reads the pixel data a band at a
// time and decodes it straight into the surface, so the picture is held in
// memory once, in 32 bits.
struct LoadedPicture : GdiEntity {
  int Descriptor = -1;
  std::vector<uint8_t> Head;  // the file's first bytes, with every header
  std::size_t FileSize = 0;
  BmpSummary Summary;
  LoadedPicture() : GdiEntity(ObjectKind::LoadedPicture) {}
  ~LoadedPicture() override {
    if (Descriptor >= 0) close(Descriptor);
  }
};

// Pixel memory of Height rows of Stride bytes, bottom row first.
struct DibSection : GdiEntity {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  std::size_t Stride = 0;
  uint8_t* Memory = nullptr;
  DibSection() : GdiEntity(ObjectKind::DibSection) {}
  ~DibSection() override { std::free(Memory); }
};

// Asks the kernel for all the pages of a new surface at once: a picture's
// surface is written through from end to end by the blit straight after,
// and one call that fills in every page costs about two thirds of taking
// them a page fault at a time. Only whole pages inside the block are asked
// for; a kernel without the call leaves them to the faults.
void PopulatePages(uint8_t* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (pageSize == 0 || (pageSize & (pageSize - 1)) != 0) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + pageSize - 1) & ~(pageSize - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(pageSize - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)bytes;
#endif
}

// The 1 × 1 bitmap every new memory device context starts with.
struct StockBitmap : GdiEntity {
  StockBitmap() : GdiEntity(ObjectKind::StockBitmap) {}
};

struct MemoryDc : GdiEntity {
  GdiEntity* Selected;
  explicit MemoryDc(GdiEntity* stock) : GdiEntity(ObjectKind::MemoryDc), Selected(stock) {}
};

StockBitmap TheStockBitmap;
std::mutex ObjectsLock;  // over LiveObjects and every MemoryDc's Selected
std::unordered_set<GdiEntity*> LiveObjects;

// The object of `handle`, or null for a handle of no live object. Called
// with ObjectsLock held, as LiveAs is.
GdiEntity* Live(void* handle) {
  auto* entity = static_cast<GdiEntity*>(handle);
  if (entity == &TheStockBitmap) return entity;
  return LiveObjects.count(entity) != 0 ? entity : nullptr;
}

template <typename T>
T* LiveAs(void* handle, ObjectKind kind) {
  GdiEntity* entity = Live(handle);
  return entity != nullptr && entity->Kind == kind ? static_cast<T*>(entity) : nullptr;
}

// Records a new object and hands out its handle. Like the Windows calls,
// which give null when there is no memory for an object, the emulation
// never throws: a caller that goes on after a failure (velmora-check,
// after one picture) must not find objects half made.
template <typename T>
T* Register(std::unique_ptr<T> entity) {
  if (entity == nullptr) return nullptr;
  try {
    const std::lock_guard<std::mutex> hold(ObjectsLock);
    LiveObjects.insert(entity.get());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return entity.release();
}

// The most of a file the decoder can ever need: the pixels of a picture
// whose 32-bit surface stays within 2^31 - 1 bytes, after headers and a
// colour table. Bytes past this point are never read.
constexpr std::size_t MaxPictureFileBytes = (std::size_t{1} << 31) + (std::size_t{1} << 20);

// Reads up to `length` bytes at `offset` into `buffer`; fewer where the
// file ends. False when reading failed.
bool ReadAt(int descriptor, std::size_t offset, uint8_t* buffer, std::size_t length, std::size_t& done) {
  done = 0;
  while (done < length) {
    const ssize_t got = pread(descriptor, buffer + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;  // a file shortened since it was loaded: the rest is missing
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool OpenPicture(const std::string& path, LoadedPicture& picture) {
  // Without O_NONBLOCK, opening a named pipe would wait for a writer that
  // never comes; anything but a regular file is refused just below.
  picture.Descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (picture.Descriptor < 0) return false;
  struct stat status;
  if (fstat(picture.Descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) return false;
  const std::size_t fileSize = std::min(static_cast<std::size_t>(status.st_size), MaxPictureFileBytes);
  picture.FileSize = fileSize;
  picture.Head.resize(std::min(fileSize, BmpHeadBytes));
  std::size_t got = 0;
  if (!ReadAt(picture.Descriptor, 0, picture.Head.data(), picture.Head.size(), got)) return false;
  picture.Head.resize(got);
  return SummarizeBmp(picture.Head, fileSize, picture.Summary) == BmpStatus::Ok;
}

// Decodes the whole picture into `target`, reading its pixel data through
// one buffer as the decoder asks for it. False when the file could not be
// read; the target then holds part of the picture.
bool DecodePicture(const LoadedPicture& picture, BmpTarget target) {
  std::vector<uint8_t> buffer;
  bool readable = true;
  const BmpSummary& summary = picture.Summary;
  const BmpStatus status =
      DecodeBmpInBands(picture.Head, picture.FileSize, target, [&](std::size_t offset, std::size_t length) {
        const std::size_t wanted = offset < summary.PixelBytes ? std::min(length, summary.PixelBytes - offset) : 0;
        if (buffer.size() < wanted) buffer.resize(wanted);
        std::size_t got = 0;
        if (readable && !ReadAt(picture.Descriptor, summary.PixelOffset + offset, buffer.data(), wanted, got)) {
          readable = false;
        }
        return std::span<const uint8_t>(buffer.data(), readable ? got : 0);
      });
  return status == BmpStatus::Ok && readable;
}

// Decodes `picture` into a 32-bit DIB section (rows bottom first) at
// (x, y), clipped to both. The whole picture at the origin, as the loader
// blits it, is decoded in place; any other blit goes through a decoded copy.
bool BlitInto(DibSection& dest, int32_t x, int32_t y, int32_t width, int32_t height, const LoadedPicture& picture,
              int32_t sourceX, int32_t sourceY) {
  const BmpSummary& summary = picture.Summary;
  const bool wholePicture = x == 0 && y == 0 && sourceX == 0 && sourceY == 0 && width >= summary.Width &&
                            height >= summary.Height && dest.Width == summary.Width && dest.Height == summary.Height;
  if (wholePicture) {
    // Picture row 0 is the surface's last memory row.
    auto* bottomRowFirst = reinterpret_cast<uint32_t*>(dest.Memory);
    const auto rowStep = static_cast<std::ptrdiff_t>(dest.Stride / 4);
    return DecodePicture(picture, BmpTarget{bottomRowFirst + (dest.Height - 1) * rowStep, -rowStep});
  }
  BmpImage source;
  source.Width = summary.Width;
  source.Height = summary.Height;
  source.Pixels.resize(static_cast<std::size_t>(summary.Width) * static_cast<std::size_t>(summary.Height));
  if (!DecodePicture(picture, BmpTarget{source.Pixels.data(), summary.Width})) return false;

  // Work in 64 bits: the clip bounds are sums of caller values.
  const int64_t left = std::max({int64_t{0}, int64_t{x}, int64_t{x} - sourceX});
  const int64_t top = std::max({int64_t{0}, int64_t{y}, int64_t{y} - sourceY});
  const int64_t right = std::min({int64_t{x} + width, int64_t{dest.Width}, int64_t{x} - sourceX + source.Width});
  const int64_t bottom = std::min({int64_t{y} + height, int64_t{dest.Height}, int64_t{y} - sourceY + source.Height});
  if (left >= right || top >= bottom) return true;
  const std::size_t count = static_cast<std::size_t>(right - left);
  for (int64_t row = top; row < bottom; ++row) {
    const std::size_t sourceRow = static_cast<std::size_t>(row - y + sourceY);
    const std::size_t sourceColumn = static_cast<std::size_t>(left - x + sourceX);
    const uint32_t* from = source.Pixels.data() + sourceRow * static_cast<std::size_t>(source.Width) + sourceColumn;
    uint8_t* to = dest.Memory + static_cast<std::size_t>(dest.Height - 1 - row) * dest.Stride +
                  static_cast<std::size_t>(left) * 4;
    std::memcpy(to, from, count * 4);
  }
  return true;
}

}  // namespace

GdiBitmap GdiLoadImage(const std::u16string& path) {
  std::unique_ptr<LoadedPicture> picture(new (std::nothrow) LoadedPicture);
  try {
    if (picture == nullptr || !OpenPicture(Utf8FromWide(path), *picture)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;  // no memory for the path or the headers
  }
  return Register(std::move(picture));
}

int32_t GdiGetObject(GdiBitmap bitmap, GdiBitmapRecord& record) {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  GdiEntity* entity = Live(bitmap);
  if (entity == nullptr) return 0;
  if (entity->Kind == ObjectKind::LoadedPicture) {
    const auto* picture = static_cast<LoadedPicture*>(entity);
    record.Width = picture->Summary.Width;
    record.Height = picture->Summary.Height;
  } else if (entity->Kind == ObjectKind::DibSection) {
    const auto* dib = static_cast<DibSection*>(entity);
    record.Width = dib->Width;
    record.Height = dib->Height;
  } else {
    return 0;
  }
  return 32;  // the size of BITMAP, as GetObjectA reports it
}

GdiDc GdiCreateCompatibleDc(GdiDc) {
  return Register(std::unique_ptr<MemoryDc>(new (std::nothrow) MemoryDc(&TheStockBitmap)));
}

GdiObject GdiSelectObject(GdiDc dc, GdiObject object) {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  auto* context = LiveAs<MemoryDc>(dc, ObjectKind::MemoryDc);
  GdiEntity* entity = Live(object);
  if (context == nullptr || entity == nullptr || entity->Kind == ObjectKind::MemoryDc) return nullptr;
  GdiEntity* previous = context->Selected;
  context->Selected = entity;
  return previous;
}

GdiBitmap GdiCreateDibSection(GdiDc, const GdiBitmapInfo& info, void** bits) {
  *bits = nullptr;
  // Bottom-up BI_RGB surfaces of the usual depths; a blit can fill only a
  // 32-bit one, which is the only kind the program makes.
  const int32_t depth = info.BitCount;
  const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  if (!knownDepth || info.Compression != 0 || info.Width <= 0 || info.Height <= 0) return nullptr;
  const int64_t stride = (int64_t{info.Width} * depth + 31) / 32 * 4;
  const int64_t bytes = stride * info.Height;
  if (bytes > INT32_MAX) return nullptr;
  std::unique_ptr<DibSection> dib(new (std::nothrow) DibSection);
  if (dib == nullptr) return nullptr;
  dib->Memory = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(bytes), 1));
  if (dib->Memory == nullptr) return nullptr;
  PopulatePages(dib->Memory, static_cast<std::size_t>(bytes));
  dib->Width = info.Width;
  dib->Height = info.Height;
  dib->BitCount = depth;
  dib->Stride = static_cast<std::size_t>(stride);
  uint8_t* const memory = dib->Memory;
  GdiBitmap handle = Register(std::move(dib));
  if (handle != nullptr) *bits = memory;
  return handle;
}

namespace {

// The surface and the picture a blit from `source` into `dest` joins, or
// false when the blit cannot be made.
bool FindBlitObjects(GdiDc dest, GdiDc source, DibSection*& surface, LoadedPicture*& picture) {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  auto* destDc = LiveAs<MemoryDc>(dest, ObjectKind::MemoryDc);
  auto* sourceDc = LiveAs<MemoryDc>(source, ObjectKind::MemoryDc);
  if (destDc == nullptr || sourceDc == nullptr) return false;
  if (destDc->Selected->Kind != ObjectKind::DibSection || sourceDc->Selected->Kind != ObjectKind::LoadedPicture ||
      static_cast<DibSection*>(destDc->Selected)->BitCount != 32) {
    return false;
  }
  surface = static_cast<DibSection*>(destDc->Selected);
  picture = static_cast<LoadedPicture*>(sourceDc->Selected);
  return true;
}

}  // namespace

bool GdiBitBlt(GdiDc dest, int32_t x, int32_t y, int32_t width, int32_t height, GdiDc source, int32_t sourceX,
               int32_t sourceY) {
  DibSection* surface = nullptr;
  LoadedPicture* picture = nullptr;
  if (width <= 0 || height <= 0 || !FindBlitObjects(dest, source, surface, picture)) return false;
  try {
    return BlitInto(*surface, x, y, width, height, *picture, sourceX, sourceY);
  } catch (const std::bad_alloc&) {
    // No memory for the read buffer or a partial blit's copy: the surface
    // may hold part of the picture, and the blit says it failed.
    return false;
  }
}

namespace {

// Takes the object of `object` off the record of live objects and hands it
// back for deleting, or null when it is not to be deleted.
GdiEntity* TakeDeletedObject(GdiObject object) {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  GdiEntity* entity = Live(object);
  if (entity == nullptr || entity == &TheStockBitmap || entity->Kind == ObjectKind::MemoryDc) return nullptr;
  // An object still selected into a device context is not deleted, as on
  // Windows; the program always selects it out first.
  for (GdiEntity* other : LiveObjects) {
    if (other->Kind == ObjectKind::MemoryDc && static_cast<MemoryDc*>(other)->Selected == entity) return nullptr;
  }
  LiveObjects.erase(entity);
  return entity;
}

MemoryDc* TakeDeletedDc(GdiDc dc) {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  auto* context = LiveAs<MemoryDc>(dc, ObjectKind::MemoryDc);
  if (context != nullptr) LiveObjects.erase(context);
  return context;
}

}  // namespace

// The memory goes back outside the lock.
void GdiDeleteObject(GdiObject object) { delete TakeDeletedObject(object); }

void GdiDeleteDc(GdiDc dc) { delete TakeDeletedDc(dc); }

std::size_t GdiLiveObjectCount() {
  const std::lock_guard<std::mutex> hold(ObjectsLock);
  return LiveObjects.size();
}
