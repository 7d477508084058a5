// libFuzzer target: any bytes as a command line, split into arguments at each zero byte, given to
// the show's option parser and korvadin-play's. Each either takes the line or refuses it with one
// line that says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/play/options.h"
#include "host/show/options.h"

namespace {

void check_refusal(bool refused, const std::string& error) {
  if (refused && error.empty()) std::abort();  // refused without a word
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  host::ParseResult show = host::parse_show_options(arguments);
  check_refusal(show.outcome == host::ParseOutcome::Error, show.error);
  host::PlayParseResult play = host::parse_play_options(arguments);
  check_refusal(play.outcome == host::PlayParseOutcome::Error, play.error);
  return 0;
}
