#pragma once

#include <string>

//! Hands the URL to xdg-open, which picks the user's preferred application; false when it could not start.
bool xdgOpen(const std::string& url);
