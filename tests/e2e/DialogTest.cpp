// The program run as a process the way the desktop entry starts it, under
// the name velmora-desktop, or with VELMORA_DIALOGS=1: the messages and the
// error report then also appear in a dialog box. Stand-ins for zenity and
// kdialog, on a PATH of the test's own, record the arguments they were
// started with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/MakeBmp.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

const std::string NoFileText = "ファイルをドラッグしてください";
const std::string UnreadableText = "BMPファイルが正しく読みこめません";

// Sets an environment variable of the test process for one scope; the
// program inherits the test's environment.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value) : Name(std::move(name)) {
    if (const char* old = std::getenv(Name.c_str())) Old = old;
    Set(value);
  }
  ~ScopedVariable() { Set(Old); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(Name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(Name.c_str());
    }
  }
  std::string Name;
  std::optional<std::string> Old;
};

class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    Tools = Folder / "tools";
    Pictures = Folder / "pics";
    Records = Folder / "records";
    std::filesystem::create_directory(Tools);
    std::filesystem::create_directory(Pictures);
    std::filesystem::create_directory(Records);
  }

  // A stand-in for a dialog tool: it writes each argument followed by a NUL,
  // prints on both of its outputs (which must not reach the program's), and
  // marks its end last, so a record with its end mark shows that the program
  // waited for the box to close. Only shell built-ins: PATH holds nothing
  // else.
  // With `busy`, it counts for a while before it ends, as a user takes a
  // while to click: a program that did not wait would be gone long before.
  void InstallFake(const std::string& name, const std::string& folder = "", bool busy = false) {
    const std::string record = Records + "/" + name;
    const std::string path = (folder.empty() ? Tools : folder) + "/" + name;
    WriteFileBytes(path,
                   "#!/bin/sh\n"
                   "printf '%s\\0' \"$@\" > '" +
                       record +
                       ".args'\n"
                       "echo 'output of the dialog tool'\n"
                       "echo 'errors of the dialog tool' >&2\n" +
                       std::string(busy ? "i=0; while [ $i -lt 50000 ]; do i=$((i + 1)); done\n" : "") +
                       "printf closed > '" + record + ".closed'\n");
    chmod(path.c_str(), 0755);
  }

  // The arguments a stand-in received, or nothing if it never ran.
  std::optional<std::vector<std::string>> Recorded(const std::string& name) const {
    const std::string record = Records + "/" + name;
    if (!FileExists(record + ".args")) return std::nullopt;
    EXPECT_EQ(ReadFileBytes(record + ".closed"), "closed") << name << " had not finished";
    const std::string bytes = ReadFileBytes(record + ".args");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(bytes.substr(start, end - start));
    }
    EXPECT_EQ(start, bytes.size()) << "a record ends with a NUL";
    return arguments;
  }

  // Runs the program (the built one unless a test sets Program) from the
  // pictures folder with PATH, the dialog switch and the desktop's name as
  // given, under the name StartedName (empty: the program's path).
  ProgramRun Run(const std::vector<std::string>& arguments, const std::optional<std::string>& dialogs,
                 const std::optional<std::string>& path = std::nullopt,
                 const std::optional<std::string>& desktop = std::nullopt) {
    const ScopedVariable pathVariable("PATH", path ? path : Tools);
    const ScopedVariable dialogVariable("VELMORA_DIALOGS", dialogs);
    const ScopedVariable desktopVariable("XDG_CURRENT_DESKTOP", desktop);
    ProgramLaunch launch;
    launch.Program = Program;
    launch.StartedName = StartedName;
    launch.Arguments = arguments;
    launch.WorkingDirectory = Pictures;
    ProgramRun run = RunProgram(launch);
    EXPECT_EQ(run.Signal, 0) << run.StandardError;
    EXPECT_EQ(run.StandardOutput, "");
    return run;
  }

  std::string Picture(const std::string& name) const { return Pictures + "/" + name; }

  TempDir Folder;
  std::string Tools, Pictures, Records;
  std::string Program = ProgramPath();
  std::string StartedName;
};

using Arguments = std::vector<std::string>;

Arguments ZenityMessage(const std::string& text) {
  return {"--info", "--title=velmora", "--no-markup", "--text=" + text};
}
Arguments ZenityReport(const std::string& text) {
  return {"--error", "--title=velmora", "--no-markup", "--text=" + text};
}
Arguments KdialogMessage(const std::string& text) { return {"--title", "velmora", "--msgbox", text}; }
Arguments KdialogReport(const std::string& text) { return {"--title", "velmora", "--error", text}; }

std::string GoodPicture() { return SimpleBmp24(2, 1, {0x000000, 0xFFFFFF}); }

// --- From a terminal: standard error only ---------------------------------------

TEST_F(DialogTest, FromATerminalNoDialogIsStarted) {
  InstallFake("zenity");
  InstallFake("kdialog");
  // Unset, and set to anything but 1, is the terminal's way.
  for (const std::optional<std::string>& dialogs :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("0"),
        std::optional<std::string>("yes")}) {
    const ProgramRun run = Run({}, dialogs);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.StandardError, NoFileText + "\n");
  }
  EXPECT_FALSE(Recorded("zenity"));
  EXPECT_FALSE(Recorded("kdialog"));
  EXPECT_EQ(ListFolder(Pictures), std::vector<std::string>{});
}

TEST_F(DialogTest, FromATerminalTheErrorReportGoesToStandardErrorOnly) {
  InstallFake("zenity");
  WriteFileBytes(Picture("cat.bmp"), GoodPicture());
  std::filesystem::create_directory(Picture("cat.html"));
  const ProgramRun run = Run({Picture("cat.bmp")}, std::nullopt);
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError.rfind("velmora: ", 0), 0u) << run.StandardError;
  EXPECT_FALSE(Recorded("zenity"));
}

// --- From the desktop: a dialog as well ---------------------------------------------

TEST_F(DialogTest, TheNoFileMessageAppearsInZenity) {
  InstallFake("zenity");
  const ProgramRun run = Run({}, "1");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, NoFileText + "\n") << "standard error keeps the text, and nothing of the tool's";
  EXPECT_EQ(Recorded("zenity"), ZenityMessage(NoFileText));
}

TEST_F(DialogTest, TheUnreadableMessageAppearsInZenity) {
  InstallFake("zenity");
  WriteFileBytes(Picture("notes.bmp"), "These are my notes, not a picture.\n");
  const ProgramRun run = Run({Picture("notes.bmp")}, "1");
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, UnreadableText + "\n");
  EXPECT_EQ(Recorded("zenity"), ZenityMessage(UnreadableText));
  EXPECT_EQ(ListFolder(Pictures), std::vector<std::string>{"notes.bmp"});
}

TEST_F(DialogTest, TheProgramEndsOnlyOnceTheBoxIsClosed) {
  InstallFake("zenity", "", true);
  const ProgramRun run = Run({}, "1");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(ReadFileBytes(Records + "/zenity.closed"), "closed");
}

TEST_F(DialogTest, ASuccessfulRunShowsNoDialog) {
  InstallFake("zenity");
  InstallFake("kdialog");
  WriteFileBytes(Picture("cat.bmp"), GoodPicture());
  const ProgramRun run = Run({Picture("cat.bmp")}, "1");
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.StandardError, "");
  EXPECT_FALSE(Recorded("zenity"));
  EXPECT_FALSE(Recorded("kdialog"));
  EXPECT_TRUE(FileExists(Picture("cat.html")));
}

// A file name full of shell syntax and markup reaches the dialog as it is,
// and no shell ever sees it: nothing named x or y appears.
TEST_F(DialogTest, TheErrorReportReachesTheDialogUnchanged) {
  InstallFake("zenity");
  const std::string stem = "$(touch x);<b>&amp;`touch y`'\"\\n";
  WriteFileBytes(Picture(stem + ".bmp"), GoodPicture());
  std::filesystem::create_directory(Picture(stem + ".html"));

  const ProgramRun run = Run({Picture(stem + ".bmp")}, "1");
  EXPECT_EQ(run.ExitStatus, 3);
  ASSERT_EQ(run.StandardError.rfind("velmora: ", 0), 0u) << run.StandardError;
  ASSERT_EQ(run.StandardError.back(), '\n');
  const std::string report = run.StandardError.substr(9, run.StandardError.size() - 10);
  EXPECT_NE(report.find(Picture(stem + ".html")), std::string::npos) << report;
  EXPECT_EQ(Recorded("zenity"), ZenityReport(report));
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{stem + ".bmp", stem + ".html"}));
  EXPECT_FALSE(FileExists(Folder / "x"));
  EXPECT_FALSE(FileExists(Records + "/x"));
}

TEST_F(DialogTest, KdialogWhenZenityIsMissing) {
  InstallFake("kdialog");
  ProgramRun run = Run({}, "1");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, NoFileText + "\n");
  EXPECT_EQ(Recorded("kdialog"), KdialogMessage(NoFileText));

  const std::string stem = "$(touch x);<b>";
  WriteFileBytes(Picture(stem + ".bmp"), GoodPicture());
  std::filesystem::create_directory(Picture(stem + ".html"));
  run = Run({Picture(stem + ".bmp")}, "1");
  EXPECT_EQ(run.ExitStatus, 3);
  ASSERT_GT(run.StandardError.size(), 10u);
  const std::string report = run.StandardError.substr(9, run.StandardError.size() - 10);
  EXPECT_EQ(Recorded("kdialog"), KdialogReport(report));
  EXPECT_EQ(ListFolder(Pictures), (std::vector<std::string>{stem + ".bmp", stem + ".html"}));
}

TEST_F(DialogTest, ZenityComesFirstExceptInAKdeSession) {
  InstallFake("zenity");
  InstallFake("kdialog");
  Run({}, "1", std::nullopt, "ubuntu:GNOME");
  EXPECT_EQ(Recorded("zenity"), ZenityMessage(NoFileText));
  EXPECT_FALSE(Recorded("kdialog"));

  std::filesystem::remove(Records + "/zenity.args");
  Run({}, "1", std::nullopt, "KDE");
  EXPECT_EQ(Recorded("kdialog"), KdialogMessage(NoFileText));
  EXPECT_FALSE(Recorded("zenity"));
}

TEST_F(DialogTest, AToolThatCannotRunIsPassedOver) {
  InstallFake("zenity");
  InstallFake("kdialog");
  chmod((Tools + "/zenity").c_str(), 0644);
  Run({}, "1");
  EXPECT_FALSE(Recorded("zenity"));
  EXPECT_EQ(Recorded("kdialog"), KdialogMessage(NoFileText));
}

TEST_F(DialogTest, ToolsAreLookedUpAlongPathInOrder) {
  const std::string later = Folder / "later";
  std::filesystem::create_directory(later);
  InstallFake("zenity", later);
  const ProgramRun run = Run({}, "1", "/nonexistent-folder:" + Tools + ":" + later);
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(Recorded("zenity"), ZenityMessage(NoFileText));
}

// --- The desktop entry's name -------------------------------------------------------

// Under its second name the program asks for dialogs by itself, whatever the
// variable says; only the last part of the name counts, and only that exact
// name. The names come as a file manager gives them (a bare name found on
// PATH) and as a shell gives them for a link (its path).
TEST_F(DialogTest, TheDesktopNameAloneAsksForDialogs) {
  InstallFake("zenity");
  struct Case {
    std::string Name;  // argv[0]
    std::optional<std::string> Dialogs;
    bool Box;
  };
  const std::string names = Folder / "names";
  const Case cases[] = {
      {"velmora-desktop", std::nullopt, true},
      {"velmora-desktop", "0", true},
      {names + "/velmora-desktop", std::nullopt, true},
      {"./velmora-desktop", std::nullopt, true},
      {"velmora", std::nullopt, false},
      {names + "/velmora", std::nullopt, false},
      {names + "/velmora-desktop/velmora", std::nullopt, false},
      {"velmora-desktop.old", std::nullopt, false},
      {"my-velmora-desktop", std::nullopt, false},
      {"Velmora-Desktop", std::nullopt, false},
      {"velmora-desktop ", std::nullopt, false},
      {"velmora", "1", true},
  };
  for (const Case& c : cases) {
    StartedName = c.Name;
    std::filesystem::remove(Records + "/zenity.args");
    const ProgramRun run = Run({}, c.Dialogs);
    EXPECT_EQ(run.ExitStatus, 1) << c.Name;
    EXPECT_EQ(run.StandardError, NoFileText + "\n") << c.Name;
    if (c.Box) {
      EXPECT_EQ(Recorded("zenity"), ZenityMessage(NoFileText)) << c.Name;
    } else {
      EXPECT_FALSE(Recorded("zenity")) << c.Name;
    }
  }
}

// As the desktop entry starts it: velmora-desktop, a link to the program on
// PATH, started by its bare name with the dropped file and no variable set.
// The settings are still those beside the program the link leads to.
TEST_F(DialogTest, StartedByTheDesktopEntryTheMessagesAndTheReportAppear) {
  InstallFake("zenity");
  const std::string programs = Folder / "programs";
  std::filesystem::create_directory(programs);
  std::filesystem::copy_file(ProgramPath(), programs + "/velmora");
  chmod((programs + "/velmora").c_str(), 0755);
  WriteFileBytes(programs + "/velmora.ini", "[Settings]\r\nCellSize=31\r\n");
  std::filesystem::create_symlink(programs + "/velmora", Tools + "/velmora-desktop");
  Program = Tools + "/velmora-desktop";
  StartedName = "velmora-desktop";

  WriteFileBytes(Picture("notes.bmp"), "not a picture");
  ProgramRun run = Run({Picture("notes.bmp")}, std::nullopt);
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, UnreadableText + "\n");
  EXPECT_EQ(Recorded("zenity"), ZenityMessage(UnreadableText));

  std::filesystem::remove(Records + "/zenity.args");
  WriteFileBytes(Picture("cat.bmp"), GoodPicture());
  run = Run({Picture("cat.bmp")}, std::nullopt);
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.StandardError, "");
  EXPECT_FALSE(Recorded("zenity"));
  EXPECT_NE(ReadFileBytes(Picture("cat.html")).find("width=\"31\""), std::string::npos);

  std::filesystem::remove(Picture("cat.html"));
  std::filesystem::create_directory(Picture("cat.html"));
  run = Run({Picture("cat.bmp")}, std::nullopt);
  EXPECT_EQ(run.ExitStatus, 3);
  ASSERT_EQ(run.StandardError.rfind("velmora: ", 0), 0u) << run.StandardError;
  const std::string report = run.StandardError.substr(9, run.StandardError.size() - 10);
  EXPECT_EQ(Recorded("zenity"), ZenityReport(report));
}

// --- From the desktop, but no dialog tool ------------------------------------------

TEST_F(DialogTest, WithoutADialogToolTheTextGoesToStandardError) {
  ProgramRun run = Run({}, "1");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, NoFileText + "\n");

  WriteFileBytes(Picture("notes.bmp"), "not a picture");
  run = Run({Picture("notes.bmp")}, "1");
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, UnreadableText + "\n");

  run = Run({}, "1", "");
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, NoFileText + "\n");
}

// Empty and relative PATH entries name the current folder; a "zenity" in the
// folder of the picture is never started.
TEST_F(DialogTest, AToolInTheCurrentFolderIsNeverStarted) {
  InstallFake("zenity", Pictures);
  InstallFake("kdialog", Pictures);
  for (const char* path : {"", ":", ".", "./", "../pics", ":.:"}) {
    const ProgramRun run = Run({}, "1", path);
    EXPECT_EQ(run.ExitStatus, 1) << path;
    EXPECT_EQ(run.StandardError, NoFileText + "\n") << path;
  }
  EXPECT_FALSE(Recorded("zenity"));
  EXPECT_FALSE(Recorded("kdialog"));
}

}  // namespace
