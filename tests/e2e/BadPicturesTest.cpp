// The malformed pictures kept in tests/data/bmp/bad (fuzz finds, and files
// that once broke something or show a fault a reader can have), replayed
// through the decoder and through the whole program as a process. What each
// must give is listed in expected.tsv beside them, so a new find is added
// with its outcome and its reason, never silently.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "image/bmp/DecodeBmp.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

const std::string UnreadableMessage = "BMPファイルが正しく読みこめません\n";

// One line of expected.tsv.
struct BadPicture {
  std::string File;
  std::string Decoder;  // "Ok WIDTHxHEIGHT" or the refusal's status name
  int ExitStatus = -1;  // velmora's, on a copy of the file
};

std::string TablePath() { return BadBmpDir() + "/expected.tsv"; }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

// The table's rows after its header; a line that does not read fails the test.
std::vector<BadPicture> ReadTable() {
  std::vector<BadPicture> rows;
  std::stringstream table(ReadFileBytes(TablePath()));
  std::string line;
  std::getline(table, line);
  EXPECT_EQ(line, "file\tdecoder\tvelmora\twhat it shows");
  for (int number = 2; std::getline(table, line); ++number) {
    const std::vector<std::string> fields = SplitTabs(line);
    if (fields.size() != 4 || fields[0].empty() || fields[3].empty() || fields[2].size() != 1 ||
        !std::isdigit(static_cast<unsigned char>(fields[2][0]))) {
      ADD_FAILURE() << TablePath() << ":" << number << ": not four fields (file, decoder, status, reason)";
      continue;
    }
    rows.push_back({fields[0], fields[1], fields[2][0] - '0'});
  }
  return rows;
}

std::vector<uint8_t> ReadPicture(const std::string& name) {
  const std::string bytes = ReadFileBytes(BadBmpDir() + "/" + name);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string DescribeDecode(BmpStatus status, const BmpImage& image) {
  if (status != BmpStatus::Ok) return BmpStatusName(status);
  return "Ok " + std::to_string(image.Width) + "x" + std::to_string(image.Height);
}

TEST(BadPicturesTest, EveryFileHasItsLineAndEveryLineItsFile) {
  std::set<std::string> inFolder;
  for (const auto& entry : std::filesystem::directory_iterator(BadBmpDir())) {
    if (entry.path().extension() == ".bmp") inFolder.insert(entry.path().filename().string());
  }
  std::set<std::string> inTable;
  for (const BadPicture& row : ReadTable()) {
    EXPECT_TRUE(inTable.insert(row.File).second) << row.File << " is listed twice";
  }
  EXPECT_FALSE(inFolder.empty());
  EXPECT_EQ(inFolder, inTable);
}

TEST(BadPicturesTest, TheDecoderGivesTheListedResult) {
  for (const BadPicture& row : ReadTable()) {
    const std::vector<uint8_t> file = ReadPicture(row.File);
    BmpImage image;
    image.Width = -7;  // a refusal must leave the image as it was
    const BmpStatus status = DecodeBmp(file, image);
    EXPECT_EQ(DescribeDecode(status, image), row.Decoder) << row.File;
    if (status != BmpStatus::Ok) {
      EXPECT_EQ(image.Width, -7) << row.File;
      EXPECT_TRUE(image.Pixels.empty()) << row.File;
      continue;
    }
    ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height)) << row.File;
    EXPECT_TRUE(std::all_of(image.Pixels.begin(), image.Pixels.end(), [](uint32_t p) { return p <= 0xFFFFFFu; }))
        << row.File << ": a pixel has bits 24-31 set";
  }
}

TEST(BadPicturesTest, TheProgramEndsAsListedAndLeavesOnlyThePage) {
  for (const BadPicture& row : ReadTable()) {
    TempDir folder;
    const std::string picture = folder / row.File;
    const std::string bytes = ReadFileBytes(BadBmpDir() + "/" + row.File);
    WriteFileBytes(picture, bytes);

    ProgramLaunch launch;
    launch.Program = ProgramPath();
    launch.Arguments = {picture};
    launch.WorkingDirectory = folder.Path;
    const ProgramRun run = RunProgram(launch);

    EXPECT_EQ(run.Signal, 0) << row.File << ": " << run.StandardError;
    EXPECT_EQ(run.ExitStatus, row.ExitStatus) << row.File << ": " << run.StandardError;
    EXPECT_EQ(run.StandardOutput, "") << row.File;
    EXPECT_EQ(ReadFileBytes(picture), bytes) << row.File << ": the picture changed";
    const std::string page = row.File.substr(0, row.File.size() - 4) + ".html";
    if (row.ExitStatus == 0) {
      EXPECT_EQ(run.StandardError, "") << row.File;
      EXPECT_EQ(ListFolder(folder.Path), (std::vector<std::string>{row.File, page})) << row.File;
    } else {
      if (row.ExitStatus == 2) {
        EXPECT_EQ(run.StandardError, UnreadableMessage) << row.File;
      }
      EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{row.File}) << row.File;
    }
  }
}

}  // namespace
