#include "app/StripExtension.h"

#include "platform/Platform.h"

std::u16string StripExtension(const std::u16string& text) {
  // Only a "." in the file name starts an extension: one in a folder's name
  // would put the page in another folder, or on another file.
  const std::size_t nameStart = FindFileNameStart(text);
  const std::size_t dot = text.rfind(u'.');
  if (dot == std::u16string::npos || dot < nameStart) return text;
  return text.substr(0, dot);
}
