/*
 * Synthesizes the song's samples in memory, drums from noise and swept or square oscillators,
 * pitched sounds by summing partials. A pitched instrument first calls exact_rate, which also sets
 * the loop length, then fills a voice with partials and a spectrum function, renders it and hands
 * the wave to make_sample. Looped sounds must have stopped changing by the time their loop starts,
 * while one-shot sounds pass no loop and fade to their end. Noise seeds are fixed per sound.
 */
#include "instruments.h"

#include <cmath>

#include "synth.h"

namespace song {
namespace {

constexpr double DRUM_RATE_HZ = 16000.0;
constexpr double HAT_RATE_HZ = 22050.0;

// Drum samples play at their recorded pitch on middle C.
constexpr int DRUM_OCTAVE = 4;

s3m::Sample kick() {
  const double rate = DRUM_RATE_HZ;
  Wave wave(static_cast<size_t>(0.34 * rate));
  Noise noise(0x4B1C);
  double phase = 0.0;
  for (size_t n = 0; n < wave.size(); ++n) {
    const double t = n / rate;
    // A falling sine: the thump, then a short noise click for the beater.
    const double hz = 47.0 + 115.0 * std::exp(-t / 0.028) + 60.0 * std::exp(-t / 0.004);
    // Summing the phase step by step keeps the sine continuous while its pitch drops from 222 Hz
    // towards 47 Hz.
    phase += 2.0 * PI * hz / rate;
    // The last factor ramps up over 0.8 ms, about 13 samples, so the body starts from silence
    // without a jump.
    const double body = std::sin(phase) * std::exp(-t / 0.2) * std::min(1.0, t / 0.0008);
    const double click = 0.35 * noise.next() * std::exp(-t / 0.0015);
    // The tanh rounds off the peaks and keeps the sum of body and click within -1..1.
    wave[n] = std::tanh(1.6 * (body + click));
  }
  // At 0.34 s the body still has exp(-1.7), about 18%, of its level, so an unfaded end would
  // click.
  fade_out(wave, rate, 0.03);
  return make_sample("kick", wave, rate, DRUM_OCTAVE, false, 0, 0, 64);
}

s3m::Sample snare() {
  const double rate = DRUM_RATE_HZ;
  const size_t length = static_cast<size_t>(0.26 * rate);
  Noise noise(0x5A4E);
  Wave rattle(length);
  for (double& x : rattle) x = noise.next();
  // The noise is filtered before its envelope is applied, so the filters do not smear the sharp
  // onset.
  one_pole_highpass(rattle, 900.0, rate);
  one_pole_lowpass(rattle, 6500.0, rate);
  Wave wave(length);
  double phase = 0.0;
  for (size_t n = 0; n < length; ++n) {
    const double t = n / rate;
    phase += 2.0 * PI * (175.0 + 60.0 * std::exp(-t / 0.01)) / rate;
    // The overtone at 1.86 times the phase is not a harmonic, which makes the tone drum-like
    // rather than a clear note.
    const double tone = (std::sin(phase) + 0.45 * std::sin(1.86 * phase)) * std::exp(-t / 0.04);
    // Two decays overlap: 12 ms for the crack and 75 ms for the tail behind it.
    const double snap = rattle[n] * (0.9 * std::exp(-t / 0.075) + 0.5 * std::exp(-t / 0.012));
    wave[n] = 0.8 * tone + 1.5 * snap;
  }
  fade_out(wave, rate, 0.03);
  return make_sample("snare", wave, rate, DRUM_OCTAVE, false, 0, 0, 64);
}

// The metallic body of the hi-hats: square waves at inharmonic ratios, band-passed high.
Wave metal(size_t length, double rate, uint32_t seed) {
  static const double kRatios[] = {1.0, 1.483, 1.8, 2.546, 2.63, 3.897};
  Noise noise(seed);
  Wave wave(length, 0.0);
  for (double ratio : kRatios) {
    // The fundamentals run from 317 to about 1235 Hz, far below the band-pass at 7800 Hz, so
    // mainly their upper harmonics remain.
    const double hz = 317.0 * ratio;
    double phase = noise.phase();
    for (double& x : wave) {
      phase += 2.0 * PI * hz / rate;
      x += std::sin(phase) >= 0 ? 0.5 : -0.5;
    }
  }
  for (double& x : wave) x += 0.8 * noise.next();
  bandpass(wave, 7800.0, 0.9, rate);
  one_pole_highpass(wave, 5000.0, rate);
  return wave;
}

s3m::Sample hat(const char* name, double seconds, double decay_s, uint32_t seed) {
  const double rate = HAT_RATE_HZ;
  Wave wave = metal(static_cast<size_t>(seconds * rate), rate, seed);
  // The ramp of 0.5 ms is about 11 samples, short enough to keep the hit crisp.
  shape(wave, rate, [decay_s](double t) { return std::exp(-t / decay_s) * std::min(1.0, t / 0.0005); });
  fade_out(wave, rate, 0.01);
  return make_sample(name, wave, rate, DRUM_OCTAVE, false, 0, 0, 64);
}

// A cymbal wash: a bright attack, then a looped stretch of periodic noise that the patterns fade
// with volume slides (crashes, and the riser before the last part).
s3m::Sample crash() {
  const double rate = HAT_RATE_HZ;
  const int attack = static_cast<int>(0.06 * rate);
  const int loop = 3072;
  Wave wave = metal(attack, rate, 0xC4A5);
  Noise noise(0xC4A6);
  Wave body(loop);
  for (double& x : body) x = noise.next();
  circular_highpass(body, 3000.0, rate);
  // The attack already carries the looped noise, aligned to end where the loop begins. With attack
  // 1323, n = 0 reads body[1749] and n = 1322 reads body[3071], so body[0] follows on. Adding 4 *
  // loop keeps the left side of % from going negative.
  for (int n = 0; n < attack; ++n)
    wave[n] = wave[n] * std::exp(-n / rate / 0.02) * 1.6 + body[(n - attack + 4 * loop) % loop] * 0.5;
  // Same 0.5 gain as under the attack, so the level does not step at the join.
  for (double x : body) wave.push_back(0.5 * x);
  return make_sample("crash", wave, rate, DRUM_OCTAVE, true, attack, attack + loop, 64);
}

// A plucked saw bass: the filter closes within a tenth of a second to a round, steady tone.
s3m::Sample bass() {
  const int octave = 2;
  const double pitch = note_hz(octave, 0);
  int loop = 0;
  const double rate = exact_rate(pitch, 11000.0, 1, loop);
  AdditiveVoice voice{rate, loop, {}, nullptr};
  add_saw(voice.partials, pitch, 1.0, 4000.0);
  voice.partials.push_back({pitch, 0.55, 0.0});  // sub weight under the saw
  voice.spectrum = [](double hz, double t) {
    // Falls from 2930 Hz at the start to about 340 Hz at 0.28 s, where the loop can take over.
    const double cutoff = 330.0 + 2600.0 * std::exp(-t / 0.05);
    return lowpass_gain(hz, cutoff, 0.9);
  };
  const double steady_s = 0.28;
  // Rounds up to whole loops, past steady_s. At a rate of 11000 and a loop of 168, 18.3 + 1 is cut
  // to 19 loops, 3192 samples against the 3080 needed.
  const int attack = static_cast<int>(steady_s * rate / loop + 1) * loop;
  Wave wave = render_additive(voice, attack + loop, steady_s);
  shape(wave, rate, [steady_s](double t) {
    // Holding the time at steady_s freezes the envelope, otherwise the level would still sink
    // inside the loop and jump at each repeat.
    const double t_held = std::min(t, steady_s);
    return std::min(1.0, t / 0.002) * (0.72 + 0.28 * std::exp(-t_held / 0.07));
  });
  return make_sample("bass", wave, rate, octave, true, attack, attack + loop, 64);
}

// Three detuned saws with some hollow pulse in them, bright at the attack.
s3m::Sample lead() {
  const int octave = 5;
  const double pitch = note_hz(octave, 0);
  const int cycles = 96;
  int loop = 0;
  const double rate = exact_rate(pitch, 22000.0, cycles, loop);
  AdditiveVoice voice{rate, loop, {}, nullptr};
  Noise phases(0x1EAD);
  const double max_hz = 4400.0;
  add_saw(voice.partials, pitch, 0.55, max_hz, &phases);
  // Over 96 cycles of the root this saw runs through 97 and the next one through 95, so all three
  // meet again after whole cycles. Another detuning would have to keep that.
  add_saw(voice.partials, pitch * (cycles + 1) / cycles, 0.4, max_hz, &phases);
  add_saw(voice.partials, pitch * (cycles - 1) / cycles, 0.4, max_hz, &phases);
  add_pulse(voice.partials, pitch, 0.3, 0.45, max_hz);
  voice.spectrum = [](double hz, double t) { return lowpass_gain(hz, 1900.0 + 2500.0 * std::exp(-t / 0.03), 0.3); };
  const double steady_s = 0.09;
  // No rounding to whole loops is needed: a steady wave that repeats every loop samples joins up
  // wherever the loop starts.
  const int attack = static_cast<int>(steady_s * rate) + 1;
  Wave wave = render_additive(voice, attack + loop, steady_s);
  shape(wave, rate, [steady_s](double t) {
    return std::min(1.0, t / 0.004) * (0.85 + 0.15 * std::exp(-std::min(t, steady_s) / 0.03));
  });
  return make_sample("lead", wave, rate, octave, true, attack, attack + loop, 64);
}

// Soft detuned saws: `intervals` in semitones above the root, each at its weight. The loop is
// long, so the voices beat slowly against each other.
Wave ensemble(double root_hz, double rate, int loop, const std::vector<std::pair<int, double>>& intervals,
              double cutoff_hz, uint32_t seed) {
  AdditiveVoice voice{rate, loop, {}, nullptr};
  Noise phases(seed);
  // The outer voices lie 11 and 9 cents from the centre, so they beat against it at different
  // speeds.
  static const double kDetuneCents[] = {-11.0, 0.0, 9.0};
  for (const auto& [semitones, weight] : intervals) {
    const double hz = root_hz * std::pow(2.0, semitones / 12.0);
    for (double cents : kDetuneCents)
      add_saw(voice.partials, hz * std::pow(2.0, cents / 1200.0), weight, 3000.0, &phases);
  }
  // The gain ignores time, so the sound is steady from the first sample and the callers can loop
  // all of it without an attack.
  voice.spectrum = [cutoff_hz](double hz, double) { return lowpass_gain(hz, cutoff_hz, 0.0); };
  return render_additive(voice, loop, 0.0);
}

s3m::Sample pad(bool minor) {
  const int octave = 4;
  const double pitch = note_hz(octave, 0);
  int loop = 0;
  const double rate = exact_rate(pitch, 11025.0, 196, loop);
  // Semitones above the root: with the fifth at 7, a third of 3 makes the triad minor and 4 major.
  const int third = minor ? 3 : 4;
  const Wave wave =
      ensemble(pitch, rate, loop, {{-12, 0.55}, {0, 0.8}, {third, 0.7}, {7, 0.7}}, 1300.0, minor ? 0x9AD1 : 0x9AD2);
  return make_sample(minor ? "pad minor" : "pad major", wave, rate, octave, true, 0, loop, 64);
}

s3m::Sample strings() {
  const int octave = 5;
  const double pitch = note_hz(octave, 0);
  int loop = 0;
  const double rate = exact_rate(pitch, 12000.0, 240, loop);
  const Wave wave = ensemble(pitch, rate, loop, {{0, 1.0}, {-12, 0.25}}, 2200.0, 0x5781);
  return make_sample("strings", wave, rate, octave, true, 0, loop, 64);
}

// A bright pluck: every harmonic dies away faster than the one below it.
s3m::Sample pluck() {
  const int octave = 5;
  const double pitch = note_hz(octave, 0);
  int loop = 0;
  const double rate = exact_rate(pitch, 16000.0, 1, loop);
  const double seconds = 0.36;
  AdditiveVoice voice{rate, loop, {}, nullptr};
  add_saw(voice.partials, pitch, 1.0, 6000.0);
  add_pulse(voice.partials, pitch, 0.5, 0.5, 6000.0);
  // The decay rate grows with frequency: the root near 523 Hz loses about 9.8 nepers a second, its
  // octave about 15.6.
  voice.spectrum = [](double hz, double t) { return std::exp(-t * (4.0 + hz / 90.0)); };
  Wave wave = render_additive(voice, static_cast<int>(seconds * rate), seconds);
  shape(wave, rate, [](double t) { return std::min(1.0, t / 0.002) * std::exp(-t / 0.16); });
  fade_out(wave, rate, 0.04);
  return make_sample("pluck", wave, rate, octave, false, 0, 0, 64);
}

s3m::Sample chip() {
  const int octave = 5;
  const double pitch = note_hz(octave, 0);
  int loop = 0;
  const double rate = exact_rate(pitch, 16744.0, 1, loop);
  AdditiveVoice voice{rate, loop, {}, nullptr};
  add_pulse(voice.partials, pitch, 0.25, 1.0, 5500.0);
  // One cycle is the whole sample, about 32 points at this rate.
  const Wave wave = render_additive(voice, loop, 0.0);
  return make_sample("chip", wave, rate, octave, true, 0, loop, 64);
}

}  // namespace

std::vector<s3m::Sample> make_instruments() {
  // The order must match the Instrument enum, whose numbers start at 1: pad(true) is eighth
  // because pad_minor is 8. Moving an entry would change what the pattern cells play.
  return {kick(),
          snare(),
          hat("closed hat", 0.07, 0.016, 0x4A71),
          hat("open hat", 0.28, 0.09, 0x4A72),
          crash(),
          bass(),
          lead(),
          pad(true),
          pad(false),
          strings(),
          pluck(),
          chip()};
}

}  // namespace song
