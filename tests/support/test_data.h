// The files of tests/data. Each one is a fixture made by hand or taken from an independent
// reference; none may be regenerated from the program's own output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The full name of a file of tests/data.
std::string TestDataPath(std::string_view name);

// Its bytes; a missing file throws std::runtime_error.
std::string ReadTestData(std::string_view name);

// Its lines, split at "\n", without a last empty one.
std::vector<std::string> TestDataLines(std::string_view name);

}  // namespace test_support
