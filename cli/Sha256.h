#pragma once

// SHA-256 (FIPS 180-4), for the check that a preset sounds the same on
// every host: the digest of a rendered file, as sha256sum prints it.

#include <cstddef>
#include <cstdint>
#include <string>

// The digest of nSize bytes at pData in 64 lowercase hexadecimal digits.
std::string Sha256Hex(const uint8_t* pData, size_t nSize);
