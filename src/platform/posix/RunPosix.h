#pragma once
// The POSIX entry point hands the program's arguments to the platform side
// here, before Main runs.
void SetProgramArguments(int argc, char** argv);
