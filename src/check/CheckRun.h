#pragma once
// velmora-check's run, apart from the entry point each platform gives it.

#include <string>
#include <vector>

// Checks every picture and clue file the arguments (those after the
// program's name, in UTF-8) name, printing a verdict for each; returns the
// exit status, the highest of them all.
int RunCheck(const std::vector<std::string>& arguments);
