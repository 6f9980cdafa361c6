#include "app/StripExtension.h"

std::u16string StripExtension(const std::u16string& text) {
  const std::size_t dot = text.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : text.substr(0, dot);
}
