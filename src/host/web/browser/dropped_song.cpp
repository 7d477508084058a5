// A module the viewer brings - a dropped file, or ?song=URL - becomes the show's song: checked,
// and converted where the player cannot take it as it is, as korvadin-play does.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "host/play/module_file.h"

// Called by the page's script with the file it wrote and where the show's song goes. Returns
// "ok", then a line per notice (e.g. instruments that stay silent); or "error" and the reason.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvadin_prepare_song(const char* from_path, const char* to_path) {
  static std::string answer;
  host::ModuleFile module;
  std::string reason;
  if (!host::read_module_file(from_path, module, reason)) return (answer = "error\n" + reason).c_str();
  FILE* file = fopen(to_path, "wb");
  bool written = file && fwrite(module.image.data(), 1, module.image.size(), file) == module.image.size();
  if (file && fclose(file) != 0) written = false;
  if (!written) return (answer = "error\ncannot keep the song in the page's memory").c_str();
  answer = "ok";
  for (const std::string& notice : module.notices) answer += "\n" + notice;
  return answer.c_str();
}
