// The built program run as a process, the way a user or a file manager
// starts it: what it prints, its exit status, and what it leaves on disk.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/MakeBmp.h"
#include "support/PageLines.h"
#include "support/RunProgram.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TestData.h"
#include "support/TmpfsMount.h"

namespace {

const std::string NoFileMessage = "ファイルをドラッグしてください\n";
const std::string UnreadableMessage = "BMPファイルが正しく読みこめません\n";

// The worked example: 2 × 3, cells filled / empty, empty / empty, filled / filled.
std::string WorkedExamplePicture() {
  return SimpleBmp24(2, 3, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xF0F0F0, 0x202020, 0x808080});
}

class ConversionRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // A copy of the program in a folder of its own, so the settings file
    // beside it belongs to the test.
    ProgramDir = Folder / "bin";
    Pictures = Folder / "pics";
    std::filesystem::create_directory(ProgramDir);
    std::filesystem::create_directory(Pictures);
    Program = ProgramDir + "/velmora";
    std::filesystem::copy_file(ProgramPath(), Program);
    chmod(Program.c_str(), 0755);
  }

  ProgramRun Run(std::vector<std::string> arguments, const std::string& workingDirectory = "") {
    ProgramLaunch launch;
    launch.Program = Program;
    launch.Arguments = std::move(arguments);
    launch.WorkingDirectory = workingDirectory.empty() ? Pictures : workingDirectory;
    launch.AddressSpaceBytes = AddressSpaceBytes;
    ProgramRun run = RunProgram(launch);
    EXPECT_EQ(run.Signal, 0) << run.StandardError;
    EXPECT_EQ(run.StandardOutput, "");
    return run;
  }

  void WriteSettings(const std::string& bytes) { WriteFileBytes(ProgramDir + "/velmora.ini", bytes); }
  std::string Picture(const std::string& name) const { return Pictures + "/" + name; }

  TempDir Folder;
  std::string ProgramDir, Pictures, Program;
  unsigned long long AddressSpaceBytes = 0;  // the memory a run may map; 0: no limit
};

TEST_F(ConversionRunTest, SuccessWritesExactlyThePageAndSaysNothing) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  const ProgramRun run = Run({Picture("cat.bmp")});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.StandardError, "");
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{"cat.bmp", "cat.html"}));
  EXPECT_EQ(ReadFileBytes(Picture("cat.html")), ReadFileBytes(TestDataDir() + "/pages/worked-example.html"));
}

TEST_F(ConversionRunTest, NoFileEnds) {
  WriteFileBytes(Picture(".hidden.bmp"), WorkedExamplePicture());
  std::filesystem::create_directory(Picture("folder.bmp"));
  const std::vector<std::vector<std::string>> argumentLists = {
      {},                        // no argument at all
      {""},                      // an empty argument
      {Picture("folder.bmp")},   // a directory
      {Picture("missing.bmp")},  // nothing there
      {Picture(".hidden.bmp")},  // a hidden file, although it exists
      {"\"" + Picture(".hidden.bmp") + "\""},
  };
  for (const auto& arguments : argumentLists) {
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.ExitStatus, 1) << testing::PrintToString(arguments);
    EXPECT_EQ(run.StandardError, NoFileMessage);
  }
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{".hidden.bmp", "folder.bmp"}));
}

TEST_F(ConversionRunTest, APathWithBlanksTypedWithoutQuotesNamesItsFile) {
  WriteFileBytes(Picture("my  cat pic.bmp"), WorkedExamplePicture());
  // The shell splits the unquoted path; the pieces are joined with single
  // blanks, so a double blank cannot be given this way, but a single can.
  WriteFileBytes(Picture("my cat.bmp"), WorkedExamplePicture());
  const ProgramRun run = Run({Pictures + "/my", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardError;
  EXPECT_TRUE(FileExists(Picture("my cat.html")));
}

TEST_F(ConversionRunTest, ThePageLandsBesideItsPicture) {
  // Only a dot in the file name starts its extension: a dot in a folder
  // name, or no dot at all, never sends the page elsewhere.
  std::filesystem::create_directory(Picture("my.dir"));
  WriteFileBytes(Picture("my.html"), "an unrelated file");
  struct Case {
    std::string Argument;
    std::string Page;  // in the pictures folder
  };
  const Case cases[] = {
      {"cat.old.bmp", "cat.old.html"},
      {"./UPPER.BMP", "UPPER.html"},
      {"noextension", "noextension.html"},
      {Picture("my.dir/picture"), "my.dir/picture.html"},
      {"my.dir/picture2", "my.dir/picture2.html"},
  };
  for (const Case& c : cases) {
    const std::string name = c.Argument.substr(c.Argument.rfind('/') + 1);
    const std::string picture = c.Argument.find("my.dir/") != std::string::npos ? "my.dir/" + name : name;
    WriteFileBytes(Picture(picture), WorkedExamplePicture());
    const ProgramRun run = Run({c.Argument});
    EXPECT_EQ(run.ExitStatus, 0) << c.Argument << ": " << run.StandardError;
    EXPECT_EQ(ReadFileBytes(Picture(c.Page)), ReadFileBytes(TestDataDir() + "/pages/worked-example.html"))
        << c.Argument;
  }
  EXPECT_EQ(ReadFileBytes(Picture("my.html")), "an unrelated file");
  EXPECT_FALSE(FileExists(Picture(".html")));
  EXPECT_EQ(ListFolder(Picture("my.dir")),
            (std::vector<std::string>{"picture", "picture.html", "picture2", "picture2.html"}));
}

TEST_F(ConversionRunTest, APictureNamedLikeItsPageIsNeverReplaced) {
  // The page path names the picture itself: by its name, or through a link
  // at the page path that leads to the picture. The file decides, not the text.
  WriteFileBytes(Picture("self.html"), WorkedExamplePicture());
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  ASSERT_EQ(symlink("cat.bmp", Picture("cat.html").c_str()), 0);
  for (const std::string& argument : {Picture("self.html"), std::string("./self.html"), Picture("cat.bmp")}) {
    const ProgramRun run = Run({argument});
    EXPECT_EQ(run.ExitStatus, 3) << argument;
    EXPECT_EQ(run.StandardError.rfind(
                  "velmora: ページのパスが画像ファイルそのものです (the page path names the picture itself): ", 0),
              0u)
        << run.StandardError;
  }
  EXPECT_EQ(ReadFileBytes(Picture("self.html")), WorkedExamplePicture());
  EXPECT_EQ(ReadFileBytes(Picture("cat.bmp")), WorkedExamplePicture());
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{"cat.bmp", "cat.html", "self.html"}));
}

TEST_F(ConversionRunTest, AReadOnlyPictureConverts) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  chmod(Picture("cat.bmp").c_str(), 0444);
  EXPECT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 0);
  EXPECT_TRUE(FileExists(Picture("cat.html")));
}

// Watches a file for being opened, to show that a run never read it.
struct OpenWatch {
  int Descriptor;
  explicit OpenWatch(const std::string& path) : Descriptor(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(Descriptor, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() { close(Descriptor); }
  bool Opened() const {
    char events[4096];
    return read(Descriptor, events, sizeof events) > 0;
  }
};

TEST_F(ConversionRunTest, AFileThatIsNoPictureGivesTheUnreadableMessageAndNothingElse) {
  WriteSettings("[Settings]\r\nCellSize=20\r\n");
  WriteFileBytes(Picture("notes.bmp"), "These are my notes, not a picture.\n");
  const OpenWatch settingsWatch(ProgramDir + "/velmora.ini");
  const ProgramRun run = Run({Picture("notes.bmp")});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, UnreadableMessage);
  EXPECT_EQ(ListFolder(Pictures), std::vector<std::string>{"notes.bmp"});
  EXPECT_FALSE(settingsWatch.Opened()) << "the settings must not be read";
}

TEST_F(ConversionRunTest, WildcardsFindAFileButTheLiteralNameIsNoPicture) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  const ProgramRun run = Run({Picture("?at.bmp")});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, UnreadableMessage);
  EXPECT_EQ(ListFolder(Pictures), std::vector<std::string>{"cat.bmp"});
}

TEST_F(ConversionRunTest, APagePathThatIsADirectoryEndsWithTheErrorReport) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  std::filesystem::create_directory(Picture("cat.html"));
  const ProgramRun run = Run({Picture("cat.bmp")});
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError.rfind("velmora: ", 0), 0u) << run.StandardError;
  EXPECT_NE(run.StandardError.find(Picture("cat.html")), std::string::npos) << run.StandardError;
  EXPECT_EQ(std::count(run.StandardError.begin(), run.StandardError.end(), '\n'), 1);
}

TEST_F(ConversionRunTest, AnEarlierPageSurvivesAFailedRun) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  WriteFileBytes(Picture("cat.html"), "earlier page");
  chmod(Picture("cat.html").c_str(), 0444);
  EXPECT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 3);
  EXPECT_EQ(ReadFileBytes(Picture("cat.html")), "earlier page");
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{"cat.bmp", "cat.html"}));
}

// --- Interrupted runs ----------------------------------------------------------

// Bytes the process has written so far, by the kernel's count; none once it
// has ended.
uint64_t BytesWritten(int processId) {
  std::ifstream io("/proc/" + std::to_string(processId) + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

bool HasEnded(int processId) {
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || line.substr(nameEnd + 2, 1) == "Z";
}

// A picture whose page is large enough (about 180 MB) to be stopped while
// it is written.
std::string LargePicture() {
  constexpr int32_t Side = 2000;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(Side) * Side);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i * 7 + i / Side * 13) % 3 == 0 ? 0 : 0xFFFFFF;
  return SimpleBmp24(Side, Side, pixels);
}

TEST_F(ConversionRunTest, AnInterruptedRunLeavesNothingBehind) {
  // A file system of the test's own, so that the room a run holds is seen
  // exactly.
  const TmpfsMount disk(uint64_t{600} << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason;
  WriteFileBytes(disk / "big.bmp", LargePicture());
  WriteFileBytes(disk / "big.html", "earlier page");
  for (const int signalNumber : {SIGKILL, SIGINT, SIGTERM}) {
    const uint64_t freeBefore = disk.FreeBytes();
    uint64_t freeWhileWriting = 0;
    ProgramLaunch launch;
    launch.Program = Program;
    launch.Arguments = {disk / "big.bmp"};
    launch.WhileRunning = [&](int processId) {
      // Once 4 MB of the page are out, the run is half way.
      while (BytesWritten(processId) < (uint64_t{4} << 20) && !HasEnded(processId)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      freeWhileWriting = disk.FreeBytes();
      kill(processId, signalNumber);
    };
    const ProgramRun run = RunProgram(launch);
    const std::string what = "signal " + std::to_string(signalNumber);
    EXPECT_EQ(run.Signal, signalNumber) << what << ": the run was not stopped half way: " << run.StandardError;
    // The page held its room while it was written, and holds none now.
    EXPECT_LT(freeWhileWriting, freeBefore - (uint64_t{100} << 20)) << what;
    EXPECT_EQ(disk.FreeBytes(), freeBefore) << what;
    EXPECT_EQ(ReadFileBytes(disk / "big.html"), "earlier page") << what;
    EXPECT_EQ(ListFolder(disk.Folder.Path), (std::vector<std::string>{"big.bmp", "big.html"})) << what;
  }
}

TEST_F(ConversionRunTest, AReadOnlyFileSystemIsReportedAsSuch) {
  // With and without an earlier page: both are refused for the file
  // system, not for a permission the user could change.
  const TmpfsMount disk(uint64_t{4} << 20);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason;
  WriteFileBytes(disk / "cat.bmp", WorkedExamplePicture());
  WriteFileBytes(disk / "old.bmp", WorkedExamplePicture());
  WriteFileBytes(disk / "old.html", "earlier page");
  ASSERT_TRUE(disk.MakeReadOnly());
  for (const std::string name : {"cat", "old"}) {
    const ProgramRun run = Run({disk / (name + ".bmp")});
    EXPECT_EQ(run.ExitStatus, 3) << name;
    EXPECT_NE(run.StandardError.find("Read-only file system"), std::string::npos) << name << ": " << run.StandardError;
    EXPECT_EQ(run.StandardError.find("Permission denied"), std::string::npos) << name << ": " << run.StandardError;
  }
  EXPECT_EQ(ReadFileBytes(disk / "old.html"), "earlier page");
  EXPECT_EQ(ListFolder(disk.Folder.Path), (std::vector<std::string>{"cat.bmp", "old.bmp", "old.html"}));
}

// --- Links at the page path ----------------------------------------------------------

// Runs `work` in a child process as the user `user`, with that user's group
// and no other; true when it succeeds.
bool AsUser(const passwd& user, const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool ok = setgroups(0, nullptr) == 0 && setgid(user.pw_gid) == 0 && setuid(user.pw_uid) == 0 && work();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ConversionRunTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "planting a link as another user needs root";
  const passwd* found = getpwnam("nobody");
  if (found == nullptr) GTEST_SKIP() << "no unprivileged user \"nobody\" to plant the link";
  const passwd nobody = *found;
  ASSERT_EQ(chmod(Folder.Path.c_str(), 0755), 0);  // nobody may pass through

  // The kernel's rule: a link in a folder that is sticky and writable by
  // others is followed only when the user running velmora or the folder's
  // owner owns it.
  struct Case {
    std::string Name;
    mode_t FolderMode;
    bool FolderOwnedByNobody;
    bool LinkByNobody;
    bool Followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky shared folder", 01777, false, true, false},
      {"the user's own link in a sticky shared folder", 01777, false, false, true},
      {"another user's link in a shared folder without the sticky bit", 0777, false, true, true},
      {"the folder owner's link in a sticky shared folder", 01777, true, true, true},
  };
  const std::string workedExample = ReadFileBytes(TestDataDir() + "/pages/worked-example.html");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string shared = Folder / ("shared-" + std::to_string(i));
    const std::string victim = Folder / ("victim-" + std::to_string(i) + ".html");
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    if (c.FolderOwnedByNobody) {
      ASSERT_EQ(chown(shared.c_str(), nobody.pw_uid, nobody.pw_gid), 0);
    }
    ASSERT_EQ(chmod(shared.c_str(), c.FolderMode), 0);
    WriteFileBytes(shared + "/cat.bmp", WorkedExamplePicture());
    WriteFileBytes(victim, "the victim's own file");
    const std::string link = shared + "/cat.html";
    const auto plant = [&] { return symlink(victim.c_str(), link.c_str()) == 0; };
    ASSERT_TRUE(c.LinkByNobody ? AsUser(nobody, plant) : plant()) << c.Name;
    struct stat linkStatus {};
    ASSERT_EQ(lstat(link.c_str(), &linkStatus), 0);
    ASSERT_EQ(linkStatus.st_uid, c.LinkByNobody ? nobody.pw_uid : 0u) << c.Name;

    const ProgramRun run = Run({shared + "/cat.bmp"});
    if (c.Followed) {
      EXPECT_EQ(run.ExitStatus, 0) << c.Name << ": " << run.StandardError;
      EXPECT_EQ(ReadFileBytes(victim), workedExample) << c.Name;
    } else {
      EXPECT_EQ(run.ExitStatus, 3) << c.Name;
      EXPECT_EQ(
          run.StandardError,
          "velmora: 他のユーザーが共有フォルダーに置いたリンクはたどりません (will not follow a link that another "
          "user put in a shared folder): " +
              link + "\n")
          << c.Name;
      EXPECT_EQ(ReadFileBytes(victim), "the victim's own file") << c.Name;
    }
    // The link itself stays a link, and nothing else appears beside it.
    EXPECT_EQ(lstat(link.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode)) << c.Name;
    EXPECT_EQ(ListFolder(shared), (std::vector<std::string>{"cat.bmp", "cat.html"})) << c.Name;
  }
}

// --- Settings ---------------------------------------------------------------

TEST_F(ConversionRunTest, SettingsBesideTheProgramShapeThePage) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  WriteSettings(
      "[Settings]\r\n"
      "SplitColChar=\r\n"       // present but empty: a blank, not <BR>
      "EmptyColor=\r\n"         // stays empty
      "FillColor=\x8d\x95\r\n"  // 黒 in code page 932
      "CellSize=\r\n"
      "BorderStyle=border=0 cellpadding=2\r\n");
  ASSERT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 0);
  const std::vector<std::string> lines = PageLines(ReadFileBytes(Picture("cat.html")));
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines[0], "<TABLE border=0 cellpadding=2>");
  EXPECT_EQ(lines[2], "<TD valign=\"bottom\" align=\"center\" width=\"\">1 1</td>");
  EXPECT_EQ(lines[5], "<TR height=\"\"><TD align=\"right\">1</TD>");
  EXPECT_EQ(lines[24], "<TD bgcolor=\"\x8d\x95\">\x81\x40</TD>");
  EXPECT_EQ(lines[25], "<TD bgcolor=\"\">\x81\x40</TD>");
}

TEST_F(ConversionRunTest, MissingKeysTakeTheirDefaults) {
  // A row of two runs shows the row separator; SplitRowChar is missing, so
  // its default blank comes from the fallback.
  WriteFileBytes(Picture("row.bmp"), SimpleBmp24(3, 1, {0, 0xFFFFFF, 0}));
  WriteSettings("[Settings]\r\nCellSize=9\r\n[Other]\r\nSplitRowChar=-\r\n");
  ASSERT_EQ(Run({Picture("row.bmp")}).ExitStatus, 0);
  const std::vector<std::string> lines = PageLines(ReadFileBytes(Picture("row.html")));
  EXPECT_EQ(lines[0], "<TABLE border=1>");
  EXPECT_EQ(lines[6], "<TR height=\"9\"><TD align=\"right\">1 1</TD>");
}

TEST_F(ConversionRunTest, AValueOver1023BytesIsCut) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  WriteSettings("[Settings]\r\nBorderStyle=" + std::string(1500, 'b') + "\r\n");
  ASSERT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 0);
  EXPECT_EQ(PageLines(ReadFileBytes(Picture("cat.html")))[0], "<TABLE " + std::string(1023, 'b') + ">");
}

TEST_F(ConversionRunTest, OnlyTheSettingsBesideTheProgramCount) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  // A settings file in the working directory and one beside the picture are
  // not the program's.
  WriteFileBytes(Picture("velmora.ini"), "[Settings]\r\nCellSize=99\r\n");
  const std::string elsewhere = Folder / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  WriteFileBytes(elsewhere + "/velmora.ini", "[Settings]\r\nCellSize=77\r\n");
  WriteSettings("[Settings]\r\nCellSize=31\r\n");
  ASSERT_EQ(Run({Picture("cat.bmp")}, elsewhere).ExitStatus, 0);
  EXPECT_EQ(PageLines(ReadFileBytes(Picture("cat.html")))[2],
            "<TD valign=\"bottom\" align=\"center\" width=\"31\">1<BR>1</td>");
}

TEST_F(ConversionRunTest, StartedThroughALinkTheProgramStillFindsItsOwnSettings) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  WriteSettings("[Settings]\r\nCellSize=31\r\n");
  const std::string link = Folder / "velmora-link";
  ASSERT_EQ(symlink(Program.c_str(), link.c_str()), 0);
  Program = link;
  ASSERT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 0);
  EXPECT_NE(ReadFileBytes(Picture("cat.html")).find("width=\"31\""), std::string::npos);
}

// An installed velmora's settings file is a link beside the program to the
// file in the system's settings folder (/usr/libexec/velmora/velmora.ini to
// /etc/velmora/velmora.ini for a package; a relative link under a prefix
// of one's own): the link is followed.
TEST_F(ConversionRunTest, ASettingsFileLinkedFromElsewhereIsRead) {
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  const std::string etc = Folder / "etc";
  std::filesystem::create_directories(etc + "/velmora");
  WriteFileBytes(etc + "/velmora/velmora.ini", "[Settings]\r\nCellSize=31\r\n");
  for (const std::string& target : {etc + "/velmora/velmora.ini", std::string("../etc/velmora/velmora.ini")}) {
    std::filesystem::remove(ProgramDir + "/velmora.ini");
    std::filesystem::create_symlink(target, ProgramDir + "/velmora.ini");
    ASSERT_EQ(Run({Picture("cat.bmp")}).ExitStatus, 0) << target;
    EXPECT_EQ(PageLines(ReadFileBytes(Picture("cat.html")))[2],
              "<TD valign=\"bottom\" align=\"center\" width=\"31\">1<BR>1</td>")
        << target;
  }
}

TEST_F(ConversionRunTest, ASettingsFileThatIsNoRegularFileCountsAsNone) {
  // A named pipe that nothing writes to would keep a reader waiting for
  // ever: the run must end (the launch's watchdog kills a run that hangs,
  // which the test reports) with the default page. A link that leads
  // nowhere is what an installed velmora has once its user removed the
  // settings file the link leads to.
  WriteFileBytes(Picture("cat.bmp"), WorkedExamplePicture());
  const std::string settings = ProgramDir + "/velmora.ini";
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"a named pipe", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0644), 0); }},
      {"a folder", [&] { std::filesystem::create_directory(settings); }},
      {"a link that leads nowhere", [&] { std::filesystem::create_symlink(Folder / "etc/velmora.ini", settings); }},
      {"a link to a folder",
       [&] {
         std::filesystem::create_directories(Folder / "etc/folder.ini");
         std::filesystem::create_symlink(Folder / "etc/folder.ini", settings);
       }},
  };
  for (const auto& [name, make] : cases) {
    std::filesystem::remove(settings);
    make();
    const ProgramRun run = Run({Picture("cat.bmp")});
    EXPECT_EQ(run.ExitStatus, 0) << name << ": " << run.StandardError;
    EXPECT_EQ(ReadFileBytes(Picture("cat.html")), ReadFileBytes(TestDataDir() + "/pages/worked-example.html")) << name;
  }
}

// --- Bad files ------------------------------------------------------------------

TEST_F(ConversionRunTest, BadPicturesNeverCrashAndNeverLeaveAPartialPage) {
  const std::string good = SimpleBmp24(4, 4, std::vector<uint32_t>(16, 0x102030));
  std::string absurd = good;
  absurd[18] = '\xFF', absurd[19] = '\xFF', absurd[20] = '\xFF', absurd[21] = '\x7F';  // width 2^31 - 1
  std::string hugeHeight = good;
  hugeHeight[22] = '\x00', hugeHeight[23] = '\x00', hugeHeight[24] = '\x00', hugeHeight[25] = '\x80';  // INT32_MIN
  // Each file is either refused (exit status 2, the message, no page) or
  // converted whole (0, silence, a page), as the Windows loader does it.
  struct Case {
    std::string Name;
    std::string Bytes;
    int ExitStatus;
  };
  const Case cases[] = {
      {"zero-byte", "", 2},
      {"magic-only", "BM", 2},
      {"cut-in-header", good.substr(0, 30), 2},
      {"cut-in-pixels", good.substr(0, good.size() - 20), 0},
      {"absurd-width", absurd, 2},
      {"int32-min-height", hugeHeight, 2},
      {"palette-index-past-palette", SimpleBmp8(2, 2, {0, 1, 200, 255}, {0xFFFFFF, 0x000000}), 0},
  };
  for (const Case& c : cases) {
    const std::string path = Picture(c.Name + ".bmp");
    WriteFileBytes(path, c.Bytes);
    const ProgramRun run = Run({path});
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << c.Name << ": " << run.StandardError;
    if (run.ExitStatus == 2) {
      EXPECT_EQ(run.StandardError, UnreadableMessage) << c.Name;
      EXPECT_FALSE(FileExists(Picture(c.Name + ".html"))) << c.Name;
    } else {
      EXPECT_EQ(run.StandardError, "") << c.Name;
      EXPECT_TRUE(FileExists(Picture(c.Name + ".html"))) << c.Name;
    }
  }
  // The pixels past a two-entry palette are black: the page exists and is whole.
  const std::string page = ReadFileBytes(Picture("palette-index-past-palette.html"));
  EXPECT_EQ(PageLines(page).size(), 2u * (4 + 2 + 2 * 4));
}

TEST_F(ConversionRunTest, TheBundledExamplesConvert) {
  for (const std::string name : {"heart", "cat"}) {
    std::filesystem::copy_file(ExamplesDir() + "/" + name + ".bmp", Picture(name + ".bmp"));
    const ProgramRun run = Run({Picture(name + ".bmp")});
    EXPECT_EQ(run.ExitStatus, 0) << name << run.StandardError;
    EXPECT_TRUE(FileExists(Picture(name + ".html"))) << name;
  }
}

// --- Memory ---------------------------------------------------------------------

TEST_F(ConversionRunTest, AnRleStreamFarLongerThanItsPictureTakesNoMoreMemory) {
  if (UnderAddressSanitizer || UnderThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer maps more address space than the limit allows";
  }
  // A 1 × 1 picture whose 256 MB stream is all moves that go nowhere, then
  // its one black pixel. The run may map 32 MB, an eighth of the stream.
  const std::size_t moves = (std::size_t{256} << 20) / 4;
  const std::vector<uint8_t> tail = {1, 1, 0, 1};
  BmpDescription picture;
  picture.BitCount = 8;
  picture.Compression = 1;  // BI_RLE8
  picture.Palette = {0xFFFFFF, 0x000000};
  picture.SizeImage = static_cast<uint32_t>(moves * 4 + tail.size());
  const std::vector<uint8_t> head = MakeBmp(picture);
  {
    std::ofstream file(Picture("dot.bmp"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const std::string someMoves = [] {
      std::string bytes;
      for (int i = 0; i < (1 << 18); ++i) bytes.append({'\0', '\2', '\0', '\0'});
      return bytes;
    }();
    for (std::size_t written = 0; written < moves; written += someMoves.size() / 4) file << someMoves;
    file.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(file.good());
  }
  AddressSpaceBytes = std::size_t{32} << 20;
  const ProgramRun run = Run({Picture("dot.bmp")});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardError;
  const std::vector<std::string> lines = PageLines(ReadFileBytes(Picture("dot.html")));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[2], "<TD valign=\"bottom\" align=\"center\" width=\"14\">1</td>");
  EXPECT_EQ(lines[13], "<TD bgcolor=\"#000000\">\x81\x40</TD>");
}

TEST_F(ConversionRunTest, APicture2To26PixelsWideIsNoOverflow) {
  if (UnderAddressSanitizer || UnderThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer maps more address space than the limit allows";
  }
  // A row of a 32-bit surface 2^26 pixels wide has 2^31 bits but only
  // 256 MB: the picture is within the limit and must not end with an
  // overflow. Its page would take about 11 GB, so the run is given 640 MB:
  // the picture, its surface and its cells fit, its 2^26 column clues do
  // not, and the run ends for want of memory, leaving nothing behind.
  WriteFileBytes(Picture("wide.bmp"), SimpleBmp1(1 << 26, 1, [](int32_t) -> uint8_t { return 0x5A; }));
  AddressSpaceBytes = std::size_t{640} << 20;
  const ProgramRun run = Run({Picture("wide.bmp")});
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError, "velmora: メモリ不足 (out of memory)\n");
  EXPECT_EQ(ListFolder(Pictures), std::vector<std::string>{"wide.bmp"});
}

}  // namespace
