#pragma once

#include <string>

// Random (version 4) UUIDs.
namespace UUID {

//! A new UUID in its standard upper-case string form, 8-4-4-4-12 hexadecimal digits.
std::string random();

}  // namespace UUID
