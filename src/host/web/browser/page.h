// The line between the show's C++ and the web page's script. Each function says who calls it
// and when; the script's side is in page/korvadin-page.js (Module.page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::page {

// main, before its run: sleeps until the page starts the run (after the viewer's click, or when
// a new song or the sound setup restarts the show in a fresh copy of the module); returns that
// run's command-line arguments.
std::vector<std::string> wait_for_run();
// main, after a run: its exit status, and the reason when its arguments were refused.
void run_ended(int status, const std::string& error);

// The front end, every few milliseconds of show time: the show time reached.
void show_time(double seconds);
// The front end, as often: the sound made meanwhile, interleaved stereo at the host mixer's
// rate, for the page's audio worklet.
void play_sound(const int16_t* frames, size_t count);
// Whether the worklet already holds as much sound as it aims to (or, without audio, the wall
// clock is that far behind the show).
bool sound_ahead();
// Sleeps, giving the browser its thread, until sound_ahead() is false again.
void wait_for_sound_room();
// Gives the browser its thread for a moment and carries on (the virtual clock's runs).
void yield();

// The front end, when the program has written a file (korvadin.cfg, from the setup menus): its
// path in the page's file system, so the page can keep it in the browser's storage.
void file_written(const std::string& path);

// The front end, at a retrace: whether the page would draw a picture now (none is waiting for
// the next animation frame), so that the screen is scanned out only when someone looks.
bool picture_wanted();
// The front end, at a retrace whose picture changed: RGBA pixels, rows from the top. The page
// reads them when it next draws, so they stay in place until the next picture or run_ended().
void show_picture(const uint8_t* rgba, int width, int height);

// The front end, with every stretch of sound: key bytes typed since the last call, and whether
// the page wants the run to end (the viewer dropped a song or asked for the sound setup).
std::vector<uint8_t> take_key_bytes();
bool stop_requested();
// main, before each run: forgets keys and requests meant for the one before.
void forget_input();

}  // namespace host::page
