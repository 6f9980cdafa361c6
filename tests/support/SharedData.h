#pragma once
// Where the tests find their data.

#include <string>

// The folder with the public test data kept outside the repository
// (bmpsuite/, ini-cases.tsv). Tests that need it fail when it is missing.
inline std::string SharedDataDir() { return VELMORA_SHARED_DIR; }

// The repository's own fixtures, tests/data.
inline std::string TestDataDir() { return VELMORA_TEST_DATA_DIR; }

// The example pictures the project ships.
inline std::string ExamplesDir() { return TestDataDir() + "/../../examples"; }

// The built program.
inline std::string ProgramPath() { return VELMORA_PROGRAM; }
