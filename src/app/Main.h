#pragma once
// One conversion run: the path on the command line becomes its puzzle page.

// How a run ended; the process exit status.
enum RunEnd : int {
  RunSucceeded = 0,
  RunNoFile = 1,      // empty argument, or no file found for it
  RunUnreadable = 2,  // the picture cannot be read
  // 3: any other failure, through FailRun
};

int Main();
