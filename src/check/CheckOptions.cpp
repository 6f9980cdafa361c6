#include "check/CheckOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

#include "check/MessageText.h"

const char CheckUsage[] =
    "Usage: velmora-check [--time-limit SECONDS] [--either-time SECONDS] [--non]\n"
    "                     [--repair [--line] [--keep MASK.bmp] [--max-changes N]\n"
    "                     [--output PATH]] [-j N]\n"
    "                     PICTURE.bmp|PUZZLE.non|PUZZLE.xml...\n"
    "       velmora-check --help | --version\n"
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
    "                        and NAME-fair-changes.bmp, the changed cells marked\n"
    "  --line                with --repair: make it a puzzle line logic alone solves\n"
    "                        (what people who solve on paper call fair)\n"
    "  --keep MASK.bmp       with --repair: never change the cells that are dark in\n"
    "                        MASK.bmp, a picture of the same size\n"
    "  --max-changes N       with --repair: change at most N cells\n"
    "  --output PATH         with --repair and one picture: write the fair picture\n"
    "                        to PATH instead of NAME-fair.bmp (the image of the\n"
    "                        changes goes beside it: out.bmp, out-changes.bmp)\n"
    "  -j, --jobs N          check up to N files at once, from 1 to 256 (default:\n"
    "                        one for each core of the processor); the results\n"
    "                        still come in the order the files are given. Each\n"
    "                        file being checked holds its picture in memory, so\n"
    "                        N at once hold N pictures. Files that would write\n"
    "                        the same file (a picture given twice with --non)\n"
    "                        are checked one after the other\n"
    "  --help                show this text\n"
    "  --version             show velmora-check's version\n"
    "\n"
    "Exit status, the highest of all the files given:\n"
    "  0  every puzzle is unique (with --repair: fair, as it was or as repaired)\n"
    "  1  some puzzle is not unique or was not decided in time (with --repair: no\n"
    "     fair picture was found in time, within --max-changes or keeping --keep's\n"
    "     cells)\n"
    "  2  bad input: a file that cannot be read, a picture velmora cannot read, a\n"
    "     clue file that is not a puzzle (malformed, or a grid without a cell),\n"
    "     clues that have no solution, a --keep mask of another size, a file that\n"
    "     cannot be written, or a wrong command line\n"
    "  3  a puzzle that could not be checked (out of memory, for instance)\n";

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

// A whole number of files from 1 to MaxJobs, in decimal digits alone.
bool ParseJobs(const std::string& text, unsigned& jobs) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value < 1 || value > MaxJobs) return false;
  jobs = static_cast<unsigned>(value);
  return true;
}

// The value of option `name` at arguments[i], given as "NAME VALUE" or
// "NAME=VALUE" (or, for a short option, "NVALUE": -j4); false (with
// `error`, which says what the option `needs`) when it has none.
bool OptionValue(std::span<const std::string> arguments, std::size_t& i, const std::string& name, std::string& value,
                 const char* needs, std::string& error) {
  if (arguments[i] != name) {
    const bool shortOption = name.size() == 2;
    value = arguments[i].substr(shortOption ? 2 : name.size() + 1);
    return true;
  }
  if (i + 1 >= arguments.size()) {
    error = name + " needs " + needs;
    return false;
  }
  value = arguments[++i];
  return true;
}

bool IsOption(const std::string& argument, const std::string& name) {
  return argument == name || argument.rfind(name + "=", 0) == 0;
}

// -j N, -jN, --jobs N, --jobs=N.
bool IsJobsOption(const std::string& argument) { return argument.rfind("-j", 0) == 0 || IsOption(argument, "--jobs"); }

bool ParseJobsOption(std::span<const std::string> arguments, std::size_t& i, CheckOptions& parsed, std::string& error) {
  const std::string name = arguments[i].rfind("-j", 0) == 0 ? "-j" : "--jobs";
  std::string value;
  if (!OptionValue(arguments, i, name, value, "a number of files", error)) return false;
  unsigned jobs = 0;
  if (!ParseJobs(value, jobs)) {
    error = name + " takes a whole number of files to check at once, from 1 to " + std::to_string(MaxJobs) + ", not " +
            QuotedText(value, QuoteLimitBytes);
    return false;
  }
  parsed.Jobs = jobs;
  return true;
}

// A whole number of cells from 0 to MaxChangesLimit, in decimal digits
// alone.
bool ParseMaxChanges(const std::string& text, int32_t& count) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  count = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
  return count <= MaxChangesLimit;
}

// --keep, --max-changes and --output: false, with `error`, on a bad value.
bool ParseRepairOption(std::span<const std::string> arguments, std::size_t& i, CheckOptions& parsed,
                       std::string& error) {
  std::string value;
  if (IsOption(arguments[i], "--keep")) {
    if (!OptionValue(arguments, i, "--keep", value, "a mask picture", error)) return false;
    parsed.KeepMask = value;
  } else if (IsOption(arguments[i], "--output")) {
    if (!OptionValue(arguments, i, "--output", value, "a path for the fair picture", error)) return false;
    if (value.empty()) {
      error = "--output needs a path for the fair picture";
      return false;
    }
    parsed.OutputPath = value;
  } else {
    if (!OptionValue(arguments, i, "--max-changes", value, "a number of cells", error)) return false;
    int32_t count = 0;
    if (!ParseMaxChanges(value, count)) {
      error = "--max-changes takes a whole number of cells from 0 to " + std::to_string(MaxChangesLimit) + ", not " +
              QuotedText(value, QuoteLimitBytes);
      return false;
    }
    parsed.MaxChanges = count;
  }
  return true;
}

bool IsRepairOption(const std::string& argument) {
  return IsOption(argument, "--keep") || IsOption(argument, "--max-changes") || IsOption(argument, "--output");
}

// The options that go with --repair alone, and --output's one picture.
bool CheckRepairOptions(const CheckOptions& parsed, std::string& error) {
  const std::pair<bool, const char*> needRepair[] = {{parsed.RepairLineLogic, "--line"},
                                                     {parsed.KeepMask.has_value(), "--keep"},
                                                     {parsed.MaxChanges.has_value(), "--max-changes"},
                                                     {parsed.OutputPath.has_value(), "--output"}};
  for (const auto& [given, name] : needRepair) {
    if (given && !parsed.Repair) {
      error = std::string(name) + " works with --repair";
      return false;
    }
  }
  if (parsed.OutputPath && parsed.Pictures.size() > 1) {
    error = "--output names one fair picture: give one picture with it, not " + std::to_string(parsed.Pictures.size());
    return false;
  }
  return true;
}

}  // namespace

double EitherTimeOf(const CheckOptions& options) {
  return options.EitherTimeSeconds ? *options.EitherTimeSeconds : options.TimeLimitSeconds / 10;
}

unsigned JobsOf(const CheckOptions& options) {
  if (options.Jobs) return *options.Jobs;
  return std::clamp(std::thread::hardware_concurrency(), 1u, MaxJobs);
}

bool CoreIsFree(const CheckOptions& options) {
  return (JobsOf(options) == 1 || options.Pictures.size() == 1) && std::thread::hardware_concurrency() >= 2;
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
    } else if (argument == "--version") {
      parsed.ShowVersion = true;
    } else if (argument == "--non") {
      parsed.WriteNonFiles = true;
    } else if (argument == "--repair") {
      parsed.Repair = true;
    } else if (argument == "--line") {
      parsed.RepairLineLogic = true;
    } else if (IsOption(argument, "--time-limit")) {
      std::string value;
      if (!OptionValue(arguments, i, "--time-limit", value, "a number of seconds", error)) return false;
      if (!ParseSeconds(value, parsed.TimeLimitSeconds)) {
        error = "--time-limit takes a number of seconds above 0 and at most 1000000, not " +
                QuotedText(value, QuoteLimitBytes);
        return false;
      }
    } else if (IsOption(argument, "--either-time")) {
      std::string value;
      double seconds = 0;
      if (!OptionValue(arguments, i, "--either-time", value, "a number of seconds", error)) return false;
      if (!ParseSeconds(value, seconds, true)) {
        error = "--either-time takes a number of seconds from 0 to 1000000, not " + QuotedText(value, QuoteLimitBytes);
        return false;
      }
      parsed.EitherTimeSeconds = seconds;
    } else if (IsRepairOption(argument)) {
      if (!ParseRepairOption(arguments, i, parsed, error)) return false;
    } else if (IsJobsOption(argument)) {
      if (!ParseJobsOption(arguments, i, parsed, error)) return false;
    } else {
      error = "unknown option " + ShownName(argument);
      return false;
    }
  }
  if (!CheckRepairOptions(parsed, error)) return false;
  if (parsed.Pictures.empty() && !parsed.ShowHelp && !parsed.ShowVersion) {
    error = "no picture given";
    return false;
  }
  options = std::move(parsed);
  return true;
}
