#pragma once
// Where the tests find their data: everything lives in the repository.

#include <string>

// The repository's test data, tests/data.
inline std::string TestDataDir() { return VELMORA_TEST_DATA_DIR; }

// The public BMP suite with Windows' results for each file.
inline std::string BmpSuiteDir() { return TestDataDir() + "/bmpsuite"; }

// The settings-reader cases.
inline std::string IniCasesPath() { return TestDataDir() + "/ini/ini-cases.tsv"; }

// Malformed pictures that once broke something, or show a fault a reader
// can have, each with what must happen to it.
inline std::string BadBmpDir() { return TestDataDir() + "/bmp/bad"; }

// The example pictures the project ships.
inline std::string ExamplesDir() { return TestDataDir() + "/../../examples"; }

// The built program.
inline std::string ProgramPath() { return VELMORA_PROGRAM; }
