#include "check/CheckOptions.h"

#include <cmath>
#include <cstdlib>

const char CheckUsage[] =
    "Usage: velmora-check [--time-limit SECONDS] [--non] [--repair [--line]] PICTURE.bmp...\n"
    "\n"
    "Tells whether each picture makes a fair nonogram: whether the puzzle velmora\n"
    "makes of it has exactly one solution. The picture is read as velmora reads\n"
    "it, and the puzzle is solved from its clues alone.\n"
    "\n"
    "Options:\n"
    "  --time-limit SECONDS  time allowed to decide each picture (default 10)\n"
    "  --non                 also write each puzzle beside its picture as a .non\n"
    "                        file (width, height, rows, columns) for other solvers\n"
    "  --repair              for a picture that is not fair, change as few cells as\n"
    "                        it can so that it is, and write NAME-fair.bmp beside it\n"
    "  --line                with --repair: make it a puzzle line logic alone solves\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 every picture is unique (with --repair: fair or repaired); 1\n"
    "some picture is not unique or was not decided in time (with --repair: no fair\n"
    "picture found in time); 2 a picture could not be read, a file could not be\n"
    "written, or the command line is wrong.\n";

namespace {

bool ParseSeconds(const std::string& text, double& seconds) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end != begin + text.size()) return false;
  if (!std::isfinite(value) || value <= 0 || value > MaxTimeLimitSeconds) return false;
  seconds = value;
  return true;
}

}  // namespace

bool ParseCheckOptions(std::span<const std::string> arguments, CheckOptions& options, std::string& error) {
  CheckOptions parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument.compare(0, 1, "-") != 0) {
      parsed.Pictures.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.ShowHelp = true;
    } else if (argument == "--non") {
      parsed.WriteNonFiles = true;
    } else if (argument == "--repair") {
      parsed.Repair = true;
    } else if (argument == "--line") {
      parsed.RepairLineLogic = true;
    } else if (argument == "--time-limit" || argument.rfind("--time-limit=", 0) == 0) {
      std::string value;
      if (argument == "--time-limit") {
        if (i + 1 >= arguments.size()) {
          error = "--time-limit needs a number of seconds";
          return false;
        }
        value = arguments[++i];
      } else {
        value = argument.substr(std::string("--time-limit=").size());
      }
      if (!ParseSeconds(value, parsed.TimeLimitSeconds)) {
        error = "--time-limit takes a number of seconds above 0 and at most 1000000, not \"" + value + "\"";
        return false;
      }
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  if (parsed.RepairLineLogic && !parsed.Repair) {
    error = "--line works with --repair";
    return false;
  }
  if (parsed.Pictures.empty() && !parsed.ShowHelp) {
    error = "no picture given";
    return false;
  }
  options = std::move(parsed);
  return true;
}
