#include "check/CheckOptions.h"

#include <cmath>
#include <cstdlib>

const char CheckUsage[] =
    "Usage: velmora-check [--time-limit SECONDS] [--either-time SECONDS] [--non]\n"
    "                     [--repair [--line]] PICTURE.bmp|PUZZLE.non|PUZZLE.xml...\n"
    "\n"
    "Tells whether each picture makes a fair nonogram: whether the puzzle velmora\n"
    "makes of it has exactly one solution. The picture is read as velmora reads\n"
    "it, and the puzzle is solved from its clues alone. A puzzle can also be given\n"
    "as clues: a .non file, or a webpbn XML file (.xml).\n"
    "\n"
    "Options:\n"
    "  --time-limit SECONDS  time allowed to decide each picture (default 10)\n"
    "  --either-time SECONDS time allowed, after a NOT unique verdict, to find the\n"
    "                        cells that go either way (default a tenth of the time\n"
    "                        limit; 0 skips it)\n"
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

bool ParseSeconds(const std::string& text, double& seconds, bool zeroAllowed = false) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end != begin + text.size()) return false;
  if (!std::isfinite(value) || value < 0 || (value == 0 && !zeroAllowed) || value > MaxTimeLimitSeconds) return false;
  seconds = value;
  return true;
}

// The value of option `name` at arguments[i], given as "NAME VALUE" or
// "NAME=VALUE"; false (with `error`) when it has none.
bool OptionValue(std::span<const std::string> arguments, std::size_t& i, const std::string& name, std::string& value,
                 std::string& error) {
  if (arguments[i] != name) {
    value = arguments[i].substr(name.size() + 1);
    return true;
  }
  if (i + 1 >= arguments.size()) {
    error = name + " needs a number of seconds";
    return false;
  }
  value = arguments[++i];
  return true;
}

bool IsOption(const std::string& argument, const std::string& name) {
  return argument == name || argument.rfind(name + "=", 0) == 0;
}

}  // namespace

double EitherTimeOf(const CheckOptions& options) {
  return options.EitherTimeSeconds ? *options.EitherTimeSeconds : options.TimeLimitSeconds / 10;
}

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
    } else if (IsOption(argument, "--time-limit")) {
      std::string value;
      if (!OptionValue(arguments, i, "--time-limit", value, error)) return false;
      if (!ParseSeconds(value, parsed.TimeLimitSeconds)) {
        error = "--time-limit takes a number of seconds above 0 and at most 1000000, not \"" + value + "\"";
        return false;
      }
    } else if (IsOption(argument, "--either-time")) {
      std::string value;
      double seconds = 0;
      if (!OptionValue(arguments, i, "--either-time", value, error)) return false;
      if (!ParseSeconds(value, seconds, true)) {
        error = "--either-time takes a number of seconds from 0 to 1000000, not \"" + value + "\"";
        return false;
      }
      parsed.EitherTimeSeconds = seconds;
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
