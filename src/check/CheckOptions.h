#pragma once
// velmora-check's command line.

#include <optional>
#include <span>
#include <string>
#include <vector>

struct CheckOptions {
  double TimeLimitSeconds = 10;  // for each picture's verdict
  // For a picture that is not unique: the time for sorting out the cells
  // that go either way, after its verdict; unset, a tenth of the time
  // limit; 0, not at all.
  std::optional<double> EitherTimeSeconds;
  bool WriteNonFiles = false;    // --non
  bool Repair = false;           // --repair
  bool RepairLineLogic = false;  // --line: repair to a puzzle line logic solves
  bool ShowHelp = false;         // --help
  bool ShowVersion = false;      // --version
  std::vector<std::string> Pictures;
};

// The largest time limit accepted, in seconds (about 11.5 days).
inline constexpr double MaxTimeLimitSeconds = 1e6;

// The time for sorting out the cells that go either way, in seconds.
double EitherTimeOf(const CheckOptions& options);

// Reads the arguments after the program's name. False on a bad command
// line, with the reason in `error`.
bool ParseCheckOptions(std::span<const std::string> arguments, CheckOptions& options, std::string& error);

// The text --help prints.
extern const char CheckUsage[];
