// What a whole virtual PC costs to build and take down: the player's fuzzer builds one for
// every input it tries, so this bounds how many inputs a second it can run.
#include <benchmark/benchmark.h>

#include "host/audio/sinc_resampler.h"
#include "machine/machine.h"

namespace {

void BM_BuildMachine(benchmark::State& state) {
  machine::MachineConfig config;
  config.resampler = host::sinc_resamplers();
  for (auto _ : state) {
    machine::Machine machine(config);
    benchmark::DoNotOptimize(&machine);
  }
}
BENCHMARK(BM_BuildMachine)->Unit(benchmark::kMicrosecond);

}  // namespace
