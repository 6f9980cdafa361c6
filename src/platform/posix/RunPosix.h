#pragma once
// The POSIX entry point hands the program's arguments to the platform side
// here, before Main runs.

#include <string>

void SetProgramArguments(int argc, char** argv);

// The name the program was started under: the last part of argv[0], as the
// shell, a file manager or a desktop launcher gave it (a link's own name
// for a program started through a link); empty when there is none.
const std::string& StartedName();
