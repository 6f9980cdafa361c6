#include "settings/PageSettings.h"

#include "platform/Platform.h"

PageSettingsRecord PageSettings;

namespace {

constexpr int32_t ProfileBufferSize = 1024;

std::u16string SettingsPath() {
  std::u16string path = GetProgramDirectory();
  const char16_t separator = GetPathSeparator();
  if (path.empty() || path.back() != separator) path += separator;
  return path + SettingsFileName;
}

}  // namespace

std::u16string ReadIniString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& defaultValue, const std::u16string& filePath) {
  // The buffer starts as blanks, and the whole of it comes back through the
  // code page; only the text before the first NUL counts.
  std::string buffer = ToAnsi(std::u16string(ProfileBufferSize, u' '));
  GetProfileStringAnsi(ToAnsi(section), ToAnsi(key), ToAnsi(defaultValue), buffer.data(), ProfileBufferSize, filePath);
  const std::u16string text = FromAnsi(buffer);
  const std::size_t end = text.find(u'\0');
  return end == std::u16string::npos ? std::u16string() : text.substr(0, end);
}

void LoadSettings() {
  const std::u16string path = SettingsPath();
  const auto read = [&](const char16_t* key, const char16_t* defaultValue) {
    return ReadIniString(SettingsSection, key, defaultValue, path);
  };

  // The default " " comes back empty (its trailing blank is stripped), so a
  // missing SplitRowChar gets its blank from the fallback. SplitColChar falls
  // back to " " too, not to its default: only a present, empty key gets there.
  PageSettings.SplitRowChar = read(u"SplitRowChar", u" ");
  if (PageSettings.SplitRowChar.empty()) PageSettings.SplitRowChar.assign(1, u' ');
  PageSettings.SplitColChar = read(u"SplitColChar", u"<BR>");
  if (PageSettings.SplitColChar.empty()) PageSettings.SplitColChar.assign(1, u' ');
  PageSettings.EmptyColor = read(u"EmptyColor", u"#FFFFFF");
  PageSettings.FillColor = read(u"FillColor", u"#000000");
  PageSettings.CellSize = read(u"CellSize", u"14");
  PageSettings.BorderStyle = read(u"BorderStyle", u"border=1");
}
