#pragma once

#include <string>

// Number texts that never depend on the process locale: a point is always the decimal separator.
namespace NumberText {

//! The shortest text that reads back as the same double, always with a fractional part: 3.0, 1.5.
std::string shortest(double value);

//! printf's "%<width>.<precision>f" in the C locale.
std::string fixed(double value, int precision, int width = 0);

//! The value truncated toward zero, in decimal: 12.7 gives "12".
std::string truncated(double value);

}  // namespace NumberText
