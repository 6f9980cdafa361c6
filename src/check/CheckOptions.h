#pragma once
// velmora-check's command line.

#include <span>
#include <string>
#include <vector>

struct CheckOptions {
  double TimeLimitSeconds = 10;  // for each picture's solving
  bool WriteNonFiles = false;    // --non
  bool Repair = false;           // --repair
  bool RepairLineLogic = false;  // --line: repair to a puzzle line logic solves
  bool ShowHelp = false;         // --help
  std::vector<std::string> Pictures;
};

// The largest time limit accepted, in seconds (about 11.5 days).
inline constexpr double MaxTimeLimitSeconds = 1e6;

// Reads the arguments after the program's name. False on a bad command
// line, with the reason in `error`.
bool ParseCheckOptions(std::span<const std::string> arguments, CheckOptions& options, std::string& error);

// The text --help prints.
extern const char CheckUsage[];
