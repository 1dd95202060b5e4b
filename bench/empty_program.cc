// The yardstick of ketrano-cli's start-up: a C++ program that does nothing, linked like it
// against the C++ runtime.
#include <string>

int main(int argc, char**) {
  return std::string(static_cast<std::size_t>(argc - 1), 'x').size() > 0;
}
