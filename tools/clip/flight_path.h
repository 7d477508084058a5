// The camera's flight over the landscape, frame by frame: in over the sea (frames 0..72), one
// banked circle round the peak (73..145, which ends where it began, so it loops), then away and
// down into a river canyon, and finally up and out (146..328).
#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace clip {

constexpr int CLIP_FRAMES = 329;
constexpr int LOOP_FIRST_FRAME = 73;
constexpr int LOOP_END_FRAME = 146;  // the first frame after the loop: the same view as 73

struct Vec2 {
  double x = 0, y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(double s) const { return {x * s, y * s}; }
  double length() const { return std::hypot(x, y); }
};

// Map units: x east, y north, altitude up, all in the same unit as one heightmap cell.
struct Pose {
  Vec2 at;
  double altitude = 0;
  double heading = 0;     // radians: 0 looks east, pi/2 north
  double horizon = 0.5;   // where the horizon crosses the picture's centre line: 0 top, 1 bottom
  double roll = 0;        // radians: positive banks to the left, as in a left turn
  double brightness = 1;  // below 1 while fading in or out
};

// A point of the track with what the ground below it must allow.
struct TrackSample {
  Vec2 at;
  double altitude;
  double canyon;  // 0..1: how much of a canyon the ground forms around this point
};

class FlightPath {
 public:
  FlightPath();
  Pose pose(double frame) const;
  std::vector<TrackSample> track(double frame_step) const;
  // Lifts the flight wherever the ground below comes too close, smoothly, and by the same
  // amount all round the loop so that it still closes.
  void keep_clear_of(const std::function<double(double x, double y)>& ground_height);
  Vec2 peak() const;
  Vec2 sea_centre() const;

 private:
  Vec2 position(double frame) const;
  double altitude(double frame) const;
  double planned_altitude(double frame) const;
  double canyon(double frame) const;
  Vec2 outro_position(double distance) const;

  std::vector<Vec2> outro_points_;       // the canyon route, densely sampled
  std::vector<double> outro_distance_;   // distance along the route to each point
  double outro_speed_ = 0;               // units per frame once up to speed
  std::vector<double> lowest_altitude_;  // per FLOOR_STEP frames
};

}  // namespace clip
