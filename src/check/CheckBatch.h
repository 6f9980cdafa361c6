#pragma once
// velmora-check's batch, several files at once: each file's check runs on
// a thread of its own, up to a given number at a time, and what each
// prints comes out in the order the files were given, exactly as if they
// had been checked one after another. A file's output is printed as soon
// as every file before it is done; the file whose turn it is prints
// straight through, so its verdict is seen the moment it is known.

#include <cstddef>
#include <functional>
#include <vector>

// Checks files 0 to `count` - 1 with `check`, which returns a file's exit
// status, on up to `jobs` threads (the calling thread among them), and
// returns the highest status. File i starts only once the files in
// waitFor[i] (all before i) are done. What `check` prints through
// check/CheckReport.h goes to its file's turn. Where the system gives no
// more threads (a WebAssembly build has none), the calling thread checks
// every file alone, one after another.
int RunBatch(std::size_t count, unsigned jobs, const std::vector<std::vector<std::size_t>>& waitFor,
             const std::function<int(std::size_t)>& check);
