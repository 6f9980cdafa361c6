// Checks of the Windows platform side (src/platform/win32) against the real
// Windows API, run under Wine by scripts/test-windows.sh:
//
//   velmora_win32_test SCRATCH-FOLDER [INI-CASES.TSV]
//
// Each check prints a line only when it fails; the last line is the count,
// "N passed, N failed". Page-file failures end the process through FailRun,
// so those checks run this program again as a child with a --child mode.

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/StripExtension.h"
#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/ini/IniCaseTable.h"
#include "platform/win32/CommandLineWin32.h"
#include "platform/win32/WideText.h"

namespace {

int Passed = 0;
int Failed = 0;

std::string Printable(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out;
}

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++Passed;
  } else {
    ++Failed;
    std::printf("FAIL: %s\n", what.c_str());
  }
}

template <typename T>
void CheckEqual(const T& actual, const T& expected, const std::string& what) {
  Check(actual == expected, what + ": got \"" + Printable(actual) + "\", want \"" + Printable(expected) + "\"");
}

std::u16string U16(const std::wstring& wide) { return FromWindowsText(wide); }

std::wstring ScratchFolder;

std::wstring Scratch(const std::wstring& name) { return ScratchFolder + L"\\" + name; }

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Check(false, "cannot create " + Printable(U16(path)));
    return;
  }
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

bool ReadFileBytes(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return true;
}

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

// --- The argument text -----------------------------------------------------------

void TestArgumentText() {
  struct Case {
    std::u16string CommandLine;
    std::u16string Expected;
  };
  const std::vector<Case> cases = {
      {u"", u""},
      {u"velmora.exe", u""},
      {u"velmora.exe   ", u""},
      {u"\"C:\\Program Files\\velmora\\velmora.exe\"", u""},
      {u"\"C:\\Program Files\\velmora\\velmora.exe\" C:\\pics\\cat.bmp", u"C:\\pics\\cat.bmp"},
      {u"C:\\velmora\\velmora.exe C:\\pics\\cat.bmp", u"C:\\pics\\cat.bmp"},
      // Not split, not trimmed, quotes kept.
      {u"velmora.exe C:\\my pics\\cat.bmp", u"C:\\my pics\\cat.bmp"},
      {u"velmora.exe C:\\pics\\cat.bmp  ", u"C:\\pics\\cat.bmp  "},
      {u"velmora.exe \"C:\\my pics\\cat.bmp\"", u"\"C:\\my pics\\cat.bmp\""},
      {u"velmora.exe a  b\tc", u"a  b\tc"},
      // Every blank after the program's name goes, tabs included.
      {u"velmora.exe \t  C:\\cat.bmp", u"C:\\cat.bmp"},
      {u"velmora.exe\tC:\\cat.bmp", u"C:\\cat.bmp"},
      // A quoted name ends at its closing quote, even with no blank after it.
      {u"\"velmora.exe\"C:\\cat.bmp", u"C:\\cat.bmp"},
      {u"\"C:\\a b\\velmora.exe", u""},
      {u"  C:\\cat.bmp", u"C:\\cat.bmp"},
      {u"velmora.exe \u732B.bmp", u"\u732B.bmp"},
  };
  for (const Case& c : cases) {
    CheckEqual(ArgumentTextFromCommandLine(c.CommandLine), c.Expected,
               "argument text of \"" + Printable(c.CommandLine) + "\"");
  }
  // This process was started with a command line of its own.
  CheckEqual(GetArgumentText(), ArgumentTextFromCommandLine(U16(GetCommandLineW())), "GetArgumentText");
}

// --- The existence test ------------------------------------------------------------

void TestSearchFileExists() {
  const std::wstring folder = Scratch(L"search");
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Made {
    std::wstring Name;
    DWORD Attributes;
  };
  const std::vector<Made> made = {
      {L"plain.bmp", FILE_ATTRIBUTE_NORMAL},       {L"readonly.bmp", FILE_ATTRIBUTE_READONLY},
      {L"archive.bmp", FILE_ATTRIBUTE_ARCHIVE},    {L"hidden.bmp", FILE_ATTRIBUTE_HIDDEN},
      {L"system.bmp", FILE_ATTRIBUTE_SYSTEM},      {L"hidsys.bmp", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {L"only-hidden.xyz", FILE_ATTRIBUTE_HIDDEN}, {L"my cat.bmp", FILE_ATTRIBUTE_NORMAL},
      {L"\u732B.bmp", FILE_ATTRIBUTE_NORMAL},
  };
  for (const Made& m : made) {
    const std::wstring path = folder + L"\\" + m.Name;
    WriteFileBytes(path, "x");
    SetFileAttributesW(path.c_str(), m.Attributes);
    const DWORD got = GetFileAttributesW(path.c_str());
    const DWORD wanted = m.Attributes == FILE_ATTRIBUTE_NORMAL ? 0 : m.Attributes;
    Check(got != INVALID_FILE_ATTRIBUTES && (got & wanted) == wanted,
          "attributes of " + Printable(U16(m.Name)) + " were not set (the test cannot go on without them)");
  }
  CreateDirectoryW((folder + L"\\folder.bmp").c_str(), nullptr);

  const std::u16string base = U16(folder) + u"\\";
  struct Case {
    std::u16string Pattern;
    bool Expected;
  };
  const std::vector<Case> cases = {
      {base + u"plain.bmp", true},
      {base + u"readonly.bmp", true},
      {base + u"archive.bmp", true},
      {base + u"hidden.bmp", false},
      {base + u"system.bmp", false},
      {base + u"hidsys.bmp", false},
      {base + u"folder.bmp", false},
      {base + u"missing.bmp", false},
      {base + u"my cat.bmp", true},
      {base + u"\u732B.bmp", true},
      {base + u"PLAIN.BMP", true},  // the file system ignores case
      {base + u"?lain.bmp", true},
      {base + u"p*.bmp", true},
      {base + u"*.xyz", false},   // the only match is hidden
      {base + u"h*.bmp", false},  // hidden.bmp and hidsys.bmp only
      {base + u"*.bmp", true},    // some match is plain
      {base + u"folder*", false},
      {base + u"\"" + base + u"plain.bmp\"", false},
      {u"\"" + base + u"plain.bmp\"", false},
      {base + u"plain.bmp" + u'\0' + u"x", false},
      {base, false},
      {u"", false},
  };
  for (const Case& c : cases) {
    Check(SearchFileExists(c.Pattern) == c.Expected,
          "SearchFileExists(\"" + Printable(c.Pattern) + "\") should be " + (c.Expected ? "true" : "false"));
  }

  // A relative pattern is taken from the current directory.
  wchar_t previous[MAX_PATH * 4];
  GetCurrentDirectoryW(MAX_PATH * 4, previous);
  SetCurrentDirectoryW(folder.c_str());
  Check(SearchFileExists(u"plain.bmp"), "a relative pattern finds its file");
  Check(!SearchFileExists(u"hidden.bmp"), "a relative pattern does not find a hidden file");
  SetCurrentDirectoryW(previous);

  for (const Made& m : made) SetFileAttributesW((folder + L"\\" + m.Name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// --- Text --------------------------------------------------------------------------

void TestText() {
  Check(GetACP() == 932, "the tests need the ANSI code page 932; it is " + std::to_string(GetACP()));
  struct Case {
    std::u16string Wide;
    std::string Ansi;
  };
  const std::vector<Case> roundTrips = {
      {u"", ""},
      {u"<TABLE border=1>", "<TABLE border=1>"},
      {u"\u3000", "\x81\x40"},
      {u"<TR><TD>\u3000</TD>", "<TR><TD>\x81\x40</TD>"},
      {u"\u30D5\u30A1\u30A4\u30EB", "\x83\x74\x83\x40\x83\x43\x83\x8B"},
      {u"\u9ED2", "\x8D\x95"},
      {u"\uFF76", "\xB6"},  // half-width katakana: one byte
      {u"C:\\pics\\cat.bmp", "C:\\pics\\cat.bmp"},
  };
  for (const Case& c : roundTrips) {
    CheckEqual(ToAnsi(c.Wide), c.Ansi, "ToAnsi(\"" + Printable(c.Wide) + "\")");
    CheckEqual(FromAnsi(c.Ansi), c.Wide, "FromAnsi(\"" + Printable(c.Ansi) + "\")");
  }
  // Characters code page 932 cannot hold become "?", never a look-alike.
  const std::vector<Case> unmappable = {
      {u"caf\u00E9", "caf?"},
      {u"\uD55C", "?"},
      {u"a\u00E9b\u00E8c", "a?b?c"},
  };
  for (const Case& c : unmappable) CheckEqual(ToAnsi(c.Wide), c.Ansi, "ToAnsi(\"" + Printable(c.Wide) + "\")");
  // The settings buffer: 1024 blanks are 1024 bytes of 0x20.
  CheckEqual(ToAnsi(std::u16string(1024, u' ')), std::string(1024, ' '), "ToAnsi of the settings buffer");
  // A NUL is an ordinary character of the conversion.
  CheckEqual(FromAnsi(std::string("ab\0cd", 5)), std::u16string(u"ab\0cd", 5), "FromAnsi keeps a NUL");
}

// --- Settings ----------------------------------------------------------------------

void TestProgramDirectory() {
  wchar_t module[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
  std::wstring expected(module, length);
  expected.resize(expected.rfind(L'\\'));
  CheckEqual(GetProgramDirectory(), U16(expected), "GetProgramDirectory");
  Check(GetPathSeparator() == u'\\', "GetPathSeparator is a backslash");
}

// What GetProfileStringAnsi leaves in a 1024-byte buffer of blanks, before
// the first NUL, and whether the bytes after it are untouched.
std::string ReadProfile(const std::string& section, const std::string& key, const std::string& defaultValue,
                        const std::wstring& path) {
  std::string buffer(1024, ' ');
  GetProfileStringAnsi(section, key, defaultValue, buffer.data(), 1024, U16(path));
  const std::size_t end = buffer.find('\0');
  return end == std::string::npos ? std::string("<no NUL>") : buffer.substr(0, end);
}

void TestProfileStrings() {
  const std::wstring ini = Scratch(L"settings.ini");
  WriteFileBytes(ini,
                 "[Settings]\r\n"
                 "SplitRowChar=,\r\n"
                 "SplitColChar=\r\n"
                 "FillColor=\x8D\x95\r\n"
                 "CellSize = 20 \r\n"
                 "BorderStyle=" +
                     std::string(1500, 'b') + "\r\n");
  struct Case {
    std::string Key;
    std::string Default;
    std::wstring Path;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {"SplitRowChar", " ", ini, ","},
      {"SplitColChar", "<BR>", ini, ""},
      {"FillColor", "#000000", ini, "\x8D\x95"},
      {"CellSize", "14", ini, "20"},
      {"BorderStyle", "border=1", ini, std::string(1023, 'b')},
      {"EmptyColor", "#FFFFFF", ini, "#FFFFFF"},
      // The default loses its trailing blanks.
      {"Missing", "a b  ", ini, "a b"},
      {"SplitColChar", "<BR>", Scratch(L"no-such.ini"), "<BR>"},
  };
  for (const Case& c : cases) {
    CheckEqual(ReadProfile("Settings", c.Key, c.Default, c.Path), c.Expected,
               "profile string " + c.Key + " from " + Printable(U16(c.Path)));
  }
  // A default of blanks only: Windows' documentation says every trailing
  // blank goes, Wine keeps one. Either way LoadSettings ends with " ".
  for (const std::wstring& path : {ini, Scratch(L"no-such.ini")}) {
    const std::string blank = ReadProfile("Settings", "Missing", " ", path);
    Check(blank.empty() || blank == " ",
          "a default of one blank gives \"\" or \" \", not \"" + Printable(blank) + "\"");
  }

  // A settings path that code page 932 can hold, Japanese included, reaches
  // GetPrivateProfileStringA whole.
  const std::wstring japaneseFolder = Scratch(L"\u8A2D\u5B9A");
  CreateDirectoryW(japaneseFolder.c_str(), nullptr);
  WriteFileBytes(japaneseFolder + L"\\velmora.ini", "[Settings]\r\nCellSize=30\r\n");
  CheckEqual(ReadProfile("Settings", "CellSize", "14", japaneseFolder + L"\\velmora.ini"), std::string("30"),
             "profile string from a folder with a Japanese name");
}

// The settings-reader cases (tests/data/ini): each file's bytes
// through the real GetPrivateProfileStringA, against the result recorded
// for Wine.
void TestIniCases(const std::wstring& tsvPath) {
  std::string tsv;
  if (!ReadFileBytes(tsvPath, tsv)) {
    Check(false, "cannot read " + Printable(U16(tsvPath)));
    return;
  }
  const IniCases::LoadResult loaded = IniCases::ParseIniCases(tsv, Printable(U16(tsvPath)), "wine_result");
  if (!loaded.Error.empty()) {
    Check(false, loaded.Error);
    return;
  }
  const std::wstring ini = Scratch(L"case.ini");
  int count = 0;
  for (const IniCases::IniCase& c : loaded.Cases) {
    if (!c.Error.empty()) {
      Check(false, "settings case " + c.Name + ": " + c.Error);
      continue;
    }
    if (!c.Expected) continue;
    if (c.FileBytes) WriteFileBytes(ini, *c.FileBytes);
    CheckEqual(ReadProfile(c.Section, c.Key, c.DefaultValue, c.FileBytes ? ini : Scratch(L"no-such.ini")), *c.Expected,
               "settings case " + c.Name);
    ++count;
  }
  Check(count > 100, "only " + std::to_string(count) + " settings cases were run");
}

void TestDescribeSystemError() {
  const std::u16string notFound = DescribeSystemError(ERROR_FILE_NOT_FOUND);
  Check(notFound.size() > 4 && notFound.substr(notFound.size() - 4) == u" (2)",
        "DescribeSystemError(2) ends with its number: \"" + Printable(notFound) + "\"");
  Check(notFound.find(u'\r') == std::u16string::npos && notFound.find(u'\n') == std::u16string::npos,
        "DescribeSystemError(2) is one line: \"" + Printable(notFound) + "\"");
  const std::u16string denied = DescribeSystemError(ERROR_ACCESS_DENIED);
  Check(denied != notFound && denied.size() > 4, "DescribeSystemError(5) has words of its own");
  CheckEqual(DescribeSystemError(0x2FFFFFFF).substr(0, 4), std::u16string(u"\u30A8\u30E9\u30FC "),
             "an error number the system has no words for");
}

// --- The page file ------------------------------------------------------------------

int RunChild(const std::wstring& mode, const std::wstring& path) {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --child " + mode + L" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

// Starts this program as a child in `mode`; the caller waits for it and
// closes the handles.
bool StartChild(const std::wstring& mode, const std::wstring& path, PROCESS_INFORMATION& process) {
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --child " + mode + L" \"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  process = {};
  return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process) != 0;
}

int ChildMain(const std::wstring& mode, const std::wstring& path) {
  if (mode == L"hold") {
    // Half a page with room reserved for a large one, then a sign that it
    // is so, then nothing until the process is ended from outside.
    PageFile* file = OpenPageFile(U16(path));
    ReservePageBytes(file, uint64_t{64} << 20);
    WritePageBytes(file, "half a page", 11);
    WriteFileBytes(path + L".ready", "ready");
    Sleep(INFINITE);
  }
  if (mode == L"open") {
    PageFile* file = OpenPageFile(U16(path));
    WritePageBytes(file, "new", 3);
    ClosePageFile(file);
    return 0;
  }
  if (mode == L"fail-after-open") {
    PageFile* file = OpenPageFile(U16(path));
    WritePageBytes(file, "half a page", 11);
    FailRun(u"a failure in the middle of the page");
  }
  return 64;
}

bool HasPartialPage(const std::wstring& folder) {
  for (const std::wstring& name : ListFolder(folder)) {
    if (name.rfind(L"velmora-", 0) == 0) return true;
  }
  return false;
}

void TestPageFile() {
  const std::wstring folder = Scratch(L"pages");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring page = folder + L"\\cat.html";

  // A new page appears only when it is closed.
  PageFile* file = OpenPageFile(U16(page));
  WritePageBytes(file, "<TABLE border=1>\r\n", 18);
  Check(GetFileAttributesW(page.c_str()) == INVALID_FILE_ATTRIBUTES, "no page before it is complete");
  Check(HasPartialPage(folder), "the page is written beside its place");
  WritePageBytes(file, "</TABLE><P>\r\n", 13);
  ClosePageFile(file);
  std::string bytes;
  Check(ReadFileBytes(page, bytes) && bytes == "<TABLE border=1>\r\n</TABLE><P>\r\n", "the new page");
  Check(!HasPartialPage(folder), "nothing else is left beside the page");

  // An earlier, longer page is replaced whole.
  WriteFileBytes(page, std::string(5000, 'o'));
  file = OpenPageFile(U16(page));
  WritePageBytes(file, "short", 5);
  ClosePageFile(file);
  Check(ReadFileBytes(page, bytes) && bytes == "short", "an earlier page is replaced, nothing of it left");

  // Room reserved up front, more or less than the page, is never content.
  for (const uint64_t reserved : {uint64_t{1} << 20, uint64_t{2}, uint64_t{1} << 62}) {
    file = OpenPageFile(U16(page));
    ReservePageBytes(file, reserved);
    WritePageBytes(file, "reserved", 8);
    ClosePageFile(file);
    Check(ReadFileBytes(page, bytes) && bytes == "reserved", "a page with reserved room is the bytes written");
  }

  // A page path without a folder is taken from the current directory.
  wchar_t previous[MAX_PATH * 4];
  GetCurrentDirectoryW(MAX_PATH * 4, previous);
  SetCurrentDirectoryW(folder.c_str());
  file = OpenPageFile(u".html");
  WritePageBytes(file, "dot", 3);
  ClosePageFile(file);
  SetCurrentDirectoryW(previous);
  Check(ReadFileBytes(folder + L"\\.html", bytes) && bytes == "dot", "a relative page path");

  // A page name code page 932 cannot hold.
  const std::wstring korean = folder + L"\\\uD55C.html";
  file = OpenPageFile(U16(korean));
  WritePageBytes(file, "k", 1);
  ClosePageFile(file);
  Check(ReadFileBytes(korean, bytes) && bytes == "k", "a page whose name is outside code page 932");

  // Failures end the run with status 3, before anything is written, and
  // leave an earlier page as it was.
  const std::wstring directory = folder + L"\\folder.html";
  CreateDirectoryW(directory.c_str(), nullptr);
  Check(RunChild(L"open", directory) == FailRunExitStatus, "a page path that is a directory ends the run");
  Check((GetFileAttributesW(directory.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0, "the directory is still there");

  const std::wstring readOnly = folder + L"\\readonly.html";
  WriteFileBytes(readOnly, "earlier page");
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  Check(RunChild(L"open", readOnly) == FailRunExitStatus, "a read-only page ends the run");
  Check(ReadFileBytes(readOnly, bytes) && bytes == "earlier page", "the read-only page is unchanged");
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

  const std::wstring missingFolder = folder + L"\\no-such-folder\\cat.html";
  Check(RunChild(L"open", missingFolder) == FailRunExitStatus, "a page in a missing folder ends the run");

  // A failure after the new page was begun removes it.
  const std::wstring kept = folder + L"\\kept.html";
  WriteFileBytes(kept, "earlier page");
  Check(RunChild(L"fail-after-open", kept) == FailRunExitStatus, "a failure while writing ends the run");
  Check(ReadFileBytes(kept, bytes) && bytes == "earlier page", "an earlier page survives a failed run");
  Check(!HasPartialPage(folder), "a failed run removes its partial page");

  Check(RunChild(L"open", folder + L"\\child.html") == 0, "the child mode itself works");
}

// A process ended from outside (End Task, TerminateProcess) while its page
// is half written leaves the earlier page and nothing else.
void TestKilledWhileWriting() {
  const std::wstring folder = Scratch(L"killed");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring page = folder + L"\\cat.html";
  const std::wstring ready = page + L".ready";
  WriteFileBytes(page, "earlier page");
  PROCESS_INFORMATION process;
  if (!StartChild(L"hold", page, process)) {
    Check(false, "the holding child could not be started");
    return;
  }
  bool started = false;
  for (int wait = 0; wait < 600 && !started; ++wait) {
    started = GetFileAttributesW(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!started) Sleep(50);
  }
  Check(started, "the holding child began its page");
  Check(HasPartialPage(folder), "the half-written page is beside the earlier one");
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  DeleteFileW(ready.c_str());
  // Windows deletes the marked file when the killed process's handle closes.
  std::string bytes;
  Check(ReadFileBytes(page, bytes) && bytes == "earlier page", "a killed run leaves the earlier page as it was");
  const std::vector<std::wstring> names = ListFolder(folder);
  Check(names.size() == 1 && names[0] == L"cat.html", "a killed run leaves nothing beside the page");
}

void TestReplaceFileBytes() {
  const std::wstring folder = Scratch(L"replace");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring non = folder + L"\\p.non";
  WriteFileBytes(non, "earlier clues");
  CheckEqual(ReplaceFileBytes(U16(non), "width 1\n"), std::u16string(), "a .non file is replaced");
  std::string bytes;
  Check(ReadFileBytes(non, bytes) && bytes == "width 1\n", "the replaced .non file holds the new clues");
  const std::wstring directory = folder + L"\\q.non";
  CreateDirectoryW(directory.c_str(), nullptr);
  Check(!ReplaceFileBytes(U16(directory), "x").empty(), "a folder in the file's place is a failure");
  const std::vector<std::wstring> names = ListFolder(folder);
  Check(names.size() == 2, "a failed replacement leaves nothing of its own");
}

// --- The page path ------------------------------------------------------------------

void TestPagePath() {
  struct Case {
    std::u16string Argument;
    std::u16string PagePath;
  };
  // The file name follows the last "\\" or "/", or a drive's "C:".
  const Case cases[] = {
      {u"C:\\pics\\cat.bmp", u"C:\\pics\\cat.html"},
      {u"C:\\pics\\CAT.BMP", u"C:\\pics\\CAT.html"},
      {u"C:\\pics\\cat.old.bmp", u"C:\\pics\\cat.old.html"},
      {u"C:\\my.pics\\cat", u"C:\\my.pics\\cat.html"},
      {u"C:/my.pics/cat", u"C:/my.pics/cat.html"},
      {u"C:\\my.pics/cat", u"C:\\my.pics/cat.html"},
      {u"C:\\pics\\cat", u"C:\\pics\\cat.html"},
      {u"cat", u"cat.html"},
      {u"C:cat", u"C:cat.html"},
      {u"C:.bmp", u"C:.html"},
      {u"\\\\server\\share.x\\pic", u"\\\\server\\share.x\\pic.html"},
      {u".bmp", u".html"},
      {u"\u732B.bmp", u"\u732B.html"},
  };
  for (const Case& c : cases) CheckEqual(StripExtension(c.Argument) + u".html", c.PagePath, "page path");
}

void TestIsSameFile() {
  const std::wstring folder = Scratch(L"same");
  CreateDirectoryW(folder.c_str(), nullptr);
  WriteFileBytes(folder + L"\\self.html", "picture");
  WriteFileBytes(folder + L"\\other.html", "picture");
  const std::u16string self = U16(folder + L"\\self.html");
  Check(IsSameFile(self, self), "a file is itself");
  Check(IsSameFile(self, U16(folder + L"\\SELF.HTML")), "whatever the letter case");
  Check(IsSameFile(self, U16(folder + L"/self.html")), "whatever the separator");
  Check(IsSameFile(self, U16(folder + L"\\.\\self.html")), "through a \".\" folder");
  Check(!IsSameFile(self, U16(folder + L"\\other.html")), "two files with the same bytes are two files");
  Check(!IsSameFile(self, U16(folder + L"\\missing.html")), "a missing file is no file");
  Check(!IsSameFile(u"", self), "an empty path is no file");
  // The identity velmora-check's batch compares: the file's, and a
  // folder's named as FOLDER\. or FOLDER/. (which names it whatever its form).
  FileIdentity a, b;
  Check(FindFileIdentity(self, a) && FindFileIdentity(U16(folder + L"\\SELF.HTML"), b) && a == b,
        "one identity whatever the letter case");
  Check(FindFileIdentity(U16(folder + L"\\other.html"), b) && !(a == b), "two files have two identities");
  Check(FindFileIdentity(U16(folder + L"\\."), a) && FindFileIdentity(U16(folder + L"/."), b) && a == b,
        "a folder's identity through \".\"");
  Check(!FindFileIdentity(U16(folder + L"\\missing.html"), a), "a missing file has no identity");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Failures end the process as they do in velmora.exe.
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  if (argc == 4 && std::wstring(argv[1]) == L"--child") return ChildMain(argv[2], argv[3]);
  if (argc < 2 || argc > 3) {
    std::printf("usage: velmora_win32_test SCRATCH-FOLDER [INI-CASES.TSV]\n");
    return 64;
  }
  ScratchFolder = argv[1];
  CreateDirectoryW(ScratchFolder.c_str(), nullptr);

  TestArgumentText();
  TestSearchFileExists();
  TestText();
  TestProgramDirectory();
  TestProfileStrings();
  if (argc == 3) TestIniCases(argv[2]);
  TestDescribeSystemError();
  TestPageFile();
  TestKilledWhileWriting();
  TestReplaceFileBytes();
  TestPagePath();
  TestIsSameFile();

  std::printf("%d passed, %d failed\n", Passed, Failed);
  std::fflush(stdout);
  return Failed == 0 ? 0 : 1;
}
