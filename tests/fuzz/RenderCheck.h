#pragma once

// Renders arbitrary bytes as a source file and checks what a user relies on,
// whatever the file holds: the render ends, and either succeeds with a
// well-formed destination or fails with one message and an error id of the
// table, leaving the destination as it was and nothing else in the folder.
// Shared by the fuzz target and by the replay of the corpus in the tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kilnmoor::fuzz {

// Larger sources are not rendered: the fuzzer learns more from many small
// files, and the buffer handling of long files has tests of its own.
constexpr size_t MAX_SOURCE_BYTES = 64 * 1024;

// Renders the bytes as a source file through an effect that passes samples
// through, then through every effect of the catalogue, each at slider
// settings of its own taken from the bytes, some to a new destination and
// some over an earlier file. Returns a description of the first broken
// promise, or an empty string.
std::string CheckRender(const uint8_t* pData, size_t nSize);

} // namespace kilnmoor::fuzz
