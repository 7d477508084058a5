// A fresh virtual PC for a test: bound as the program's machine, with what DOS prints captured,
// and a scratch directory as the program's current directory.
#pragma once

#include <functional>
#include <string>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"
#include "machine/vga.h"
#include "support/programs.h"
#include "support/scratch_directory.h"

namespace testing_support {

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

}  // namespace testing_support
