#pragma once

// What a program asks of the system between two marks it makes, as strace
// sees it: the program calls close(-1) where the stretch to watch begins and
// close(-2) where it ends.

#include <optional>
#include <string>
#include <vector>

namespace kilnmoor::test {

// Runs strCommandLine (a shell command line) under strace and returns the
// calls made between the marks, less those of a sanitizer's own probes;
// nullopt where strace is not installed. Fails the calling test where the
// command fails or the second mark never comes.
std::optional<std::vector<std::string>> CallsBetweenMarks(const std::string& strCommandLine);

} // namespace kilnmoor::test
