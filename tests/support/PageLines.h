#pragma once
// The lines of a page, each without its CR LF.

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string> PageLines(const std::string& page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(page.substr(start, end - start));
  }
  EXPECT_EQ(start, page.size()) << "the last line must end with CR LF";
  return lines;
}
