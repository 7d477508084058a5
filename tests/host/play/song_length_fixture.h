// The song's length two ways: measured by running the sequencer ahead, and rendered by
// korvadin-play to a WAV file.
#pragma once

#include "host/play/module_file.h"
#include "host/play/song_length.h"
#include "play_fixture.h"
#include "support/wav_file.h"

namespace play_test {

inline host::SongLength measure(const s3m::Module& module, const host::PlayOptions& options = {}) {
  host::ModuleFile converted;
  std::string reason;
  EXPECT_TRUE(host::prepare_module(s3m::write(module), converted, reason)) << reason;
  return host::measure_song_length(converted.image, host::device_mix_rate(options),
                                   options.device == host::PlayDevice::Gus);
}

class SongLength : public PlayFixture {
 protected:
  double rendered_seconds(const s3m::Module& module, host::PlayOptions options) {
    options.wav_path = directory.file("song.wav");
    EXPECT_EQ(play(s3m::write(module), options).status, 0);
    return double(testing_support::read_wav(directory.read("song.wav")).frames()) / testing_support::MIXER_RATE_HZ;
  }
};

}  // namespace play_test
