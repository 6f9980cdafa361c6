// Loads one picture the way a conversion run does, through LoadBitmapGrid and
// the platform's graphics calls, and writes what it got: the grid as a binary
// PPM (P6, maxval 255, top row first, red, green, blue per pixel), or the
// single line "refused" when the loader gives false.
//
// The same source is built on both sides: on Linux it runs the program's own
// BMP decoder, on Windows (under Wine) the system's LoadImage and BitBlt. The
// differential test compares the two outputs file for file.
//
//   velmora_grid_dump PICTURE OUTPUT
//
// Exit status: 0 grid written, 2 picture refused, 64 wrong arguments or the
// output cannot be written; a run that ends through FailRun exits with 3.

#include <cstdio>
#include <string>

#include "core/FailRun.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "platform/Platform.h"

namespace {

constexpr int StatusLoaded = 0;
constexpr int StatusRefused = 2;
constexpr int StatusUsage = 64;

std::string Render(const PixelGrid& grid) {
  std::string out = "P6\n" + std::to_string(grid.Width) + " " + std::to_string(grid.Height) + "\n255\n";
  out.reserve(out.size() + grid.Values.size() * 3);
  for (const uint32_t value : grid.Values) {
    out += static_cast<char>((value >> 16) & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
  }
  return out;
}

int Dump(const std::u16string& picture, std::FILE* output) {
  if (output == nullptr) return StatusUsage;
  PixelGrid grid;
  const bool loaded = LoadBitmapGrid(picture, grid);
  const std::string bytes = loaded ? Render(grid) : std::string("refused\n");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
  const bool closed = std::fclose(output) == 0;
  if (!written || !closed) return StatusUsage;
  return loaded ? StatusLoaded : StatusRefused;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  if (argc != 3) return StatusUsage;
  std::u16string picture;
  for (const wchar_t* c = argv[1]; *c != L'\0'; ++c) picture += static_cast<char16_t>(*c);
  return Dump(picture, _wfopen(argv[2], L"wb"));
}
#else
int main(int argc, char** argv) {
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  if (argc != 3) return StatusUsage;
  return Dump(WideFromUtf8(argv[1]), std::fopen(argv[2], "wb"));
}
#endif
