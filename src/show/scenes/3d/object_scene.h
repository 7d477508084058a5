// The 3D object scene: three shaded solids of revolution cross the screen from left to right over
// the background picture, turning about all three axes on the timer's clock. Right Shift, Left
// Shift and Ctrl tilt the object while held; Escape ends the scene.
#pragma once

#include <cstdint>

namespace show {

constexpr int16_t OBJECT_END_X = 430;        // the origin's column at which an object's pass ends
constexpr int32_t OBJECT_START_TICK = -110;  // tick_count when the next object starts
constexpr int16_t FIRST_FRAME_OBJECT_X = -120;

// Which of the three solids is shown; back to 0 when the third one has crossed the screen.
extern int object_index;

// Expects tick_count set (the caller gives it −100) and the timer service running; sets mode 13h
// itself. Returns on Escape or after the third object, leaving its last frame and palette shown.
// It is start_object_scene, then draw_object_frame and advance_object_scene in turn.
void run_object_scene();

// The scene one frame at a time, for run_object_scene and for looking at its frames one by one.
// Builds the current object, sets mode 13h and the scene's palette, and places the object for the
// first frame: all angles 0, column FIRST_FRAME_OBJECT_X.
void start_object_scene();
// The background picture, the object over it, the finished frame to the screen.
void draw_object_frame();
// The object alone at the current angles and column, over what the work buffer holds.
void draw_object();
// Takes the next frame's angles and column from the clock and the held Shift and Ctrl keys; when
// the column reaches OBJECT_END_X, moves on to the next object. Returns false once the third
// object has crossed.
bool advance_object_scene();

}  // namespace show
