#include "host/number_text.h"

#include <cstdlib>

namespace host {

bool parse_decimal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && value >= 0 && value < 1e7;  // also turns away "nan"
}

bool parse_unsigned(const std::string& text, int base, unsigned long max, unsigned long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoul(text.c_str(), &end, base);
  return end && *end == '\0' && value <= max && text[0] != '-';
}

}  // namespace host
