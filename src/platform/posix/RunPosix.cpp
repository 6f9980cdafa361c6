// The POSIX side's run: the argument text and the name the program was
// started under, from the arguments the entry point hands over.

#include <string>
#include <vector>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/posix/RunPosix.h"

namespace {

std::vector<std::string> ProgramArguments;
std::string ProgramStartedName;

}  // namespace

void SetProgramArguments(int argc, char** argv) {
  ProgramStartedName.clear();
  if (argc > 0 && argv[0] != nullptr) {
    const std::string name(argv[0]);
    ProgramStartedName = name.substr(name.rfind('/') + 1);
  }
  ProgramArguments.clear();
  for (int i = 1; i < argc; ++i) ProgramArguments.emplace_back(argv[i]);
}

const std::string& StartedName() { return ProgramStartedName; }

std::u16string GetArgumentText() {
  // The shell has already split the command line at blanks; joining the
  // pieces with single blanks gives back a path with blanks that was typed
  // without quotes.
  std::string text;
  for (std::size_t i = 0; i < ProgramArguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += ProgramArguments[i];
  }
  return WideFromUtf8(text);
}
