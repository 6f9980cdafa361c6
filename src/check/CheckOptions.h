#pragma once
// velmora-check's command line.

#include <cstdint>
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
  // --keep: a picture of the picture's size whose dark pixels mark the
  // cells the repair must not change.
  std::optional<std::string> KeepMask;
  std::optional<int32_t> MaxChanges;  // --max-changes: the most cells the repair may change
  // --output: where the fair picture goes (one picture only), instead of
  // NAME-fair.bmp beside it.
  std::optional<std::string> OutputPath;
  bool ShowHelp = false;     // --help
  bool ShowVersion = false;  // --version
  // -j, --jobs: how many files are checked at once; unset, as many as the
  // processor has cores.
  std::optional<unsigned> Jobs;
  std::vector<std::string> Pictures;
};

// The largest time limit accepted, in seconds (about 11.5 days).
inline constexpr double MaxTimeLimitSeconds = 1e6;

// The most files checked at once. Each holds its picture and the solver's
// state, so more than there are cores only costs memory.
inline constexpr unsigned MaxJobs = 256;

// The largest --max-changes accepted.
inline constexpr int32_t MaxChangesLimit = 999999999;

// The time for sorting out the cells that go either way, in seconds.
double EitherTimeOf(const CheckOptions& options);

// How many files are checked at once: -j's number, or the processor's
// cores (at least 1, at most MaxJobs).
unsigned JobsOf(const CheckOptions& options);

// Whether a core is free for a second thread on one picture's work (the
// SAT solver's race, the repair's line-logic insurance): one picture is
// checked at a time, on a processor of two cores or more. A batch's own
// threads use the cores.
bool CoreIsFree(const CheckOptions& options);

// Reads the arguments after the program's name. False on a bad command
// line, with the reason in `error`.
bool ParseCheckOptions(std::span<const std::string> arguments, CheckOptions& options, std::string& error);

// The text --help prints.
extern const char CheckUsage[];
