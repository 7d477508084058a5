// A module the viewer brings - a dropped or chosen file, or ?song=URL - becomes the show's song:
// converted where the player cannot take it as it is, as korvadin-play does, then judged by the
// rules the native show applies to its song, so that the page refuses what the show cannot play.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/play/module_file.h"
#include "host/show/song_check.h"

namespace {

// 188026 as 188,026, as the show's reasons write their sizes.
std::string grouped(size_t n) {
  std::string digits = std::to_string(n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

}  // namespace

// Called by the page's script with the file it wrote, where the show's song goes, and the player's
// device byte of the card the next run plays on (as korvadin.cfg holds it), or -1 before the
// menus have chosen one. Returns "ok", then a line per notice (e.g. instruments that stay
// silent); or "error" and the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvadin_prepare_song(const char* from_path, const char* to_path,
                                                                  int device_byte) {
  static std::string answer;
  std::vector<uint8_t> bytes;
  host::ModuleFile module;
  std::string reason;
  if (!host::read_file_bytes(from_path, bytes, reason) || !host::prepare_module(bytes, module, reason))
    return (answer = "error\n" + reason).c_str();
  uint8_t device = device_byte < 0 ? host::MENUS_SOUND_BLASTER : uint8_t(device_byte);
  if (auto why = host::why_song_cannot_play(module.image, device)) {
    answer = "error\n" + *why;
    // The sizes named are the converted copy's, which the viewer has never seen.
    if (module.image.size() != bytes.size())
      answer += " (converted for the player from a file of " + grouped(bytes.size()) + " bytes)";
    return answer.c_str();
  }
  FILE* file = fopen(to_path, "wb");
  bool written = file && fwrite(module.image.data(), 1, module.image.size(), file) == module.image.size();
  if (file && fclose(file) != 0) written = false;
  if (!written) return (answer = "error\ncannot keep the song in the page's memory").c_str();
  answer = "ok";
  for (const std::string& notice : module.notices) answer += "\n" + notice;
  return answer.c_str();
}
