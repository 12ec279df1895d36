#pragma once

#include <string_view>

//! Reads the CPU pipeline's output as one number: it must be UTF-8, is trimmed of white space and line
//! breaks at both ends, takes "," for "." and must parse whole, as strtod reads it in the C locale, to a
//! finite value. Anything else is no measurement, 0.0.
double cpuUsageFromOutput(std::string_view bytes);
