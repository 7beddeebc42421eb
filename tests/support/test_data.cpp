#include "support/test_data.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string TestDataPath(std::string_view name) {
  return std::string(CALC_TEST_DATA) + "/" + std::string(name);
}

std::string ReadTestData(std::string_view name) {
  std::ifstream in(TestDataPath(name), std::ios::binary);
  if (!in) {
    throw std::runtime_error("no test data " + std::string(name));
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TestDataLines(std::string_view name) {
  std::istringstream in(ReadTestData(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace test_support
