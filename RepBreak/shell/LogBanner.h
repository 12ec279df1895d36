#pragma once

#include <string>

// The boxes the log shows at launch and at each workout prompt.
namespace LogBanner {

//! "REP-BREAK" in block letters with the motto, in a double-lined box.
std::string launch();
//! "TIME FOR A MICRO-WORKOUT!" in a box.
std::string workout();

}  // namespace LogBanner
