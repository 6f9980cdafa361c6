#pragma once
// The page's appearance, read once per run from velmora.ini, section
// "Settings", in the program's own directory. Every key is optional.

#include <string>

struct PageSettingsRecord {
  std::u16string SplitRowChar;  // between two numbers of a row clue; " "
  std::u16string SplitColChar;  // between two numbers of a column clue; "<BR>"
  std::u16string EmptyColor;    // bgcolor of an empty solution cell; "#FFFFFF"
  std::u16string FillColor;     // bgcolor of a filled solution cell; "#000000"
  std::u16string CellSize;      // width of column-clue cells, height of rows; "14"
  std::u16string BorderStyle;   // attribute text of each table tag; "border=1"
};

// Empty until LoadSettings runs; written once, then only read.
extern PageSettingsRecord PageSettings;

// The file's name and section.
inline constexpr char16_t SettingsFileName[] = u"velmora.ini";
inline constexpr char16_t SettingsSection[] = u"Settings";

void LoadSettings();

// One key through GetPrivateProfileStringA: its value (at most 1023 bytes in
// the ANSI code page), or the default less its trailing spaces when the key,
// the section or the file is missing.
std::u16string ReadIniString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, const std::u16string& filePath);
