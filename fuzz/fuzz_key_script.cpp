// libFuzzer target: any bytes as a --keys script. A script is parsed or refused with a reason;
// what it accepts is a time that can be waited for and a key the keyboard can send.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/session/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto actions = host::parse_key_script(script, error);
  if (!actions) {
    if (error.empty()) std::abort();  // refused without a word
    return 0;
  }
  for (const host::KeyAction& action : *actions) {
    if (!std::isfinite(action.seconds) || action.seconds < 0) std::abort();
    if (host::scan_bytes(action.key, action.press).empty()) std::abort();
  }
  return 0;
}
