#include "host/number_text.h"

#include <cstdlib>

namespace host {

bool parse_decimal(const std::string& text, double& value) {
  // Digits with at most one point: the C library would also take hexadecimal, exponents,
  // "inf" and leading blanks.
  bool digits = false, point = false;
  for (char c : text) {
    if (c == '.' && !point)
      point = true;
    else if (c >= '0' && c <= '9')
      digits = true;
    else
      return false;
  }
  if (!digits) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && value >= 0 && value < 1e7;
}

bool parse_unsigned(const std::string& text, int base, unsigned long max, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, base);
  return end && *end == '\0' && value <= max && text[0] != '-';
}

}  // namespace host
