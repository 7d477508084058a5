// A fresh virtual PC for a test: bound as the program's machine, with what DOS prints captured,
// and a scratch directory as the program's current directory.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"
#include "machine/vga.h"

namespace testing_support {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvadin-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Links the show's three data files from the build in: the module and the two frame streams.
  // The show's data files, hard-linked where the file system allows it and copied elsewhere:
  // the show follows no link out of its directory.
  void link_show_data() const {
    for (const char* name : {"korvadin.000", "korvadin.001", "korvadin.002"}) {
      std::string data = std::string(KORVADIN_DATA_DIR) + "/" + name;
      std::error_code error;
      std::filesystem::create_hard_link(data, file(name), error);
      if (error) std::filesystem::copy_file(data, file(name));
    }
  }

 private:
  std::string path_;
};

struct TestPc {
  explicit TestPc(machine::MachineConfig config = {}) : machine(with_directory(config)) {
    machine::bind_pc(&machine.pc);
    machine.on_output = [this](const char* bytes, size_t count) { output.append(bytes, count); };
  }
  // Runs program code on the machine; returns its exit status (-1 when switched off).
  int run(const std::function<void()>& program) { return machine.run_program(program); }
  double seconds() const { return machine::to_seconds(machine.clock.now()); }

  ScratchDirectory directory;
  machine::Machine machine;
  std::string output;

 private:
  machine::MachineConfig with_directory(machine::MachineConfig config) {
    if (config.dos_directory == ".") config.dos_directory = directory.path();
    if (!config.resampler) config.resampler = host::sinc_resamplers();
    return config;
  }
};

// Runs a command line, returns its exit status and what it wrote to stdout.
inline int run_command(const std::string& command, std::string* stdout_text = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  int status = pclose(pipe);
  if (stdout_text) *stdout_text = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
