// Numbers as the command lines write them: the whole text is the number, nothing before or after
// it; each caller checks its own range.
#pragma once

#include <string>

namespace host {

// A decimal figure (digits, at most one point) from 0 up to (not including) ten million.
bool parse_decimal(const std::string& text, double& value);
// A whole number in `base`, at most `max`, with no sign.
bool parse_unsigned(const std::string& text, int base, unsigned long max, unsigned long& value);

}  // namespace host
