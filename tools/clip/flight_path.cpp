#include "flight_path.h"

#include <algorithm>

namespace clip {

namespace {

constexpr double PI = 3.14159265358979323846;

constexpr Vec2 PEAK{512, 512};
constexpr Vec2 SEA_CENTRE{200, 230};
constexpr double ORBIT_RADIUS = 115;
constexpr double ORBIT_ALTITUDE = 215;
constexpr double ORBIT_RATE = 2 * PI / (LOOP_END_FRAME - LOOP_FIRST_FRAME);  // radians per frame
constexpr double ORBIT_START_ANGLE = -PI / 2;                                // due south of the peak
constexpr double ORBIT_LOOK_INWARD = 1.2;                                    // radians towards the peak
constexpr double ORBIT_HORIZON = 0.36;

constexpr Vec2 INTRO_START{100, 220};
constexpr Vec2 INTRO_START_TANGENT{320, 240};  // per intro length: heading north-east
constexpr double SEA_ALTITUDE = 28;

constexpr double CANYON_ALTITUDE = 34;
constexpr double FINAL_ALTITUDE = 125;
constexpr double SPEED_RAMP_FRAMES = 20;
constexpr double ROLL_PER_TURN_RATE = 0.35 / ORBIT_RATE;  // the orbit banks by 0.35 radians
constexpr double MAX_ROLL = 0.5;

// The canyon route after the orbit, from the orbit's start eastwards and round to the west.
const Vec2 CANYON_WAYPOINTS[] = {{600, 440}, {690, 470}, {760, 540}, {790, 630}, {780, 730}, {730, 820},
                                 {650, 880}, {560, 900}, {470, 880}, {380, 850}, {300, 800}, {240, 720}};
constexpr int POINTS_PER_SEGMENT = 64;

// Keeping clear of the ground: the room left below the camera, the ground looked at around
// it, how fast it may climb, and how much the climbs are rounded off.
constexpr double FLOOR_STEP = 0.25;  // frames
constexpr double CLEARANCE = 14;
constexpr double FOOTPRINT_RADIUS = 10;
constexpr double CLIMB_PER_FRAME = 5;
constexpr double SMOOTHING_FRAMES = 2;

double smoothstep(double edge0, double edge1, double x) {
  double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

Vec2 orbit_position(double frame) {
  double angle = ORBIT_START_ANGLE + ORBIT_RATE * (frame - LOOP_FIRST_FRAME);
  return PEAK + Vec2{std::cos(angle), std::sin(angle)} * ORBIT_RADIUS;
}

Vec2 orbit_start() { return orbit_position(LOOP_FIRST_FRAME); }
// Per frame, at the orbit's start: due east.
Vec2 orbit_start_velocity() { return Vec2{ORBIT_RADIUS * ORBIT_RATE, 0}; }

Vec2 hermite(Vec2 p0, Vec2 t0, Vec2 p1, Vec2 t1, double u) {
  double u2 = u * u, u3 = u2 * u;
  return p0 * (2 * u3 - 3 * u2 + 1) + t0 * (u3 - 2 * u2 + u) + p1 * (-2 * u3 + 3 * u2) + t1 * (u3 - u2);
}

double heading_of(Vec2 v) { return std::atan2(v.y, v.x); }
double angle_difference(double a, double b) { return std::remainder(a - b, 2 * PI); }

}  // namespace

FlightPath::FlightPath() {
  // A Catmull-Rom spline through the waypoints that leaves the orbit along its tangent.
  std::vector<Vec2> points{orbit_start() - orbit_start_velocity() * (88 / orbit_start_velocity().length()),
                           orbit_start()};
  for (Vec2 p : CANYON_WAYPOINTS) points.push_back(p);
  points.push_back(points.back() + (points.back() - points[points.size() - 2]));
  outro_points_.push_back(points[1]);
  outro_distance_.push_back(0);
  for (size_t i = 1; i + 2 < points.size(); ++i) {
    Vec2 t0 = (points[i + 1] - points[i - 1]) * 0.5, t1 = (points[i + 2] - points[i]) * 0.5;
    for (int k = 1; k <= POINTS_PER_SEGMENT; ++k) {
      Vec2 p = hermite(points[i], t0, points[i + 1], t1, double(k) / POINTS_PER_SEGMENT);
      outro_distance_.push_back(outro_distance_.back() + (p - outro_points_.back()).length());
      outro_points_.push_back(p);
    }
  }
  // Start at the orbit's speed, speed up, and arrive at the route's end with the last frame.
  double v0 = orbit_start_velocity().length();
  double frames = CLIP_FRAMES - LOOP_END_FRAME;
  outro_speed_ = (outro_distance_.back() - v0 * SPEED_RAMP_FRAMES / 2) / (frames - SPEED_RAMP_FRAMES / 2);
}

Vec2 FlightPath::peak() const { return PEAK; }
Vec2 FlightPath::sea_centre() const { return SEA_CENTRE; }

Vec2 FlightPath::outro_position(double distance) const {
  if (distance <= 0) return outro_points_.front();
  auto after = std::upper_bound(outro_distance_.begin(), outro_distance_.end(), distance);
  if (after == outro_distance_.end()) {
    Vec2 last = outro_points_.back(), before = outro_points_[outro_points_.size() - 2];
    Vec2 direction = (last - before) * (1 / (last - before).length());
    return last + direction * (distance - outro_distance_.back());
  }
  size_t i = size_t(after - outro_distance_.begin());
  double t = (distance - outro_distance_[i - 1]) / (outro_distance_[i] - outro_distance_[i - 1]);
  return outro_points_[i - 1] + (outro_points_[i] - outro_points_[i - 1]) * t;
}

Vec2 FlightPath::position(double frame) const {
  if (frame < LOOP_FIRST_FRAME) {
    double intro_frames = LOOP_FIRST_FRAME;
    return hermite(INTRO_START, INTRO_START_TANGENT * (450 / INTRO_START_TANGENT.length()), orbit_start(),
                   orbit_start_velocity() * intro_frames, frame / intro_frames);
  }
  if (frame < LOOP_END_FRAME) return orbit_position(frame);
  double tau = frame - LOOP_END_FRAME;
  double v0 = orbit_start_velocity().length();
  double ramp = std::min(tau, SPEED_RAMP_FRAMES);
  double distance = v0 * ramp + (outro_speed_ - v0) * ramp * ramp / (2 * SPEED_RAMP_FRAMES) +
                    outro_speed_ * std::max(0.0, tau - SPEED_RAMP_FRAMES);
  return outro_position(distance);
}

double FlightPath::altitude(double frame) const {
  double planned = planned_altitude(frame);
  if (lowest_altitude_.empty()) return planned;
  double i = std::clamp(frame / FLOOR_STEP, 0.0, double(lowest_altitude_.size() - 1));
  size_t below = size_t(i);
  size_t above = std::min(below + 1, lowest_altitude_.size() - 1);
  return std::max(planned, lerp(lowest_altitude_[below], lowest_altitude_[above], i - double(below)));
}

double FlightPath::planned_altitude(double frame) const {
  if (frame < LOOP_FIRST_FRAME) return lerp(SEA_ALTITUDE, ORBIT_ALTITUDE, smoothstep(18, LOOP_FIRST_FRAME, frame));
  if (frame < LOOP_END_FRAME) return ORBIT_ALTITUDE;
  double down = lerp(ORBIT_ALTITUDE, CANYON_ALTITUDE, smoothstep(LOOP_END_FRAME, 192, frame));
  return down + (FINAL_ALTITUDE - CANYON_ALTITUDE) * smoothstep(292, CLIP_FRAMES, frame);
}

double FlightPath::canyon(double frame) const { return smoothstep(160, 190, frame); }

Pose FlightPath::pose(double frame) const {
  Pose pose;
  pose.at = position(frame);
  pose.altitude = altitude(frame);

  // Heading follows the track; in the orbit it is exact, so the loop closes on itself.
  auto track_heading = [&](double t) {
    if (t >= LOOP_FIRST_FRAME && t < LOOP_END_FRAME)
      return ORBIT_START_ANGLE + ORBIT_RATE * (t - LOOP_FIRST_FRAME) + PI / 2;
    return heading_of(position(t + 0.01) - position(t - 0.01));
  };
  double heading = track_heading(frame);
  double turn_rate = (frame >= LOOP_FIRST_FRAME && frame < LOOP_END_FRAME)
                         ? ORBIT_RATE
                         : angle_difference(track_heading(frame + 0.5), track_heading(frame - 0.5));
  // Into and out of the orbit the view swings round to the peak and back, and the bank eases in
  // and out with it.
  double inward = frame < LOOP_FIRST_FRAME ? smoothstep(58, LOOP_FIRST_FRAME, frame)
                  : frame < LOOP_END_FRAME ? 1.0
                                           : 1 - smoothstep(LOOP_END_FRAME, 160, frame);
  pose.heading = heading + ORBIT_LOOK_INWARD * inward;
  pose.roll =
      lerp(std::clamp(turn_rate * ROLL_PER_TURN_RATE, -MAX_ROLL, MAX_ROLL), ORBIT_RATE * ROLL_PER_TURN_RATE, inward);

  if (frame < LOOP_FIRST_FRAME)
    pose.horizon = lerp(0.42, ORBIT_HORIZON, smoothstep(55, LOOP_FIRST_FRAME, frame));
  else if (frame < LOOP_END_FRAME)
    pose.horizon = ORBIT_HORIZON;
  else
    pose.horizon =
        lerp(ORBIT_HORIZON, 0.47, smoothstep(LOOP_END_FRAME, 175, frame)) + 0.33 * smoothstep(300, CLIP_FRAMES, frame);

  pose.brightness = smoothstep(-1, 6, frame) * (1 - smoothstep(314, CLIP_FRAMES - 0.5, frame));
  return pose;
}

void FlightPath::keep_clear_of(const std::function<double(double x, double y)>& ground_height) {
  size_t count = size_t(CLIP_FRAMES / FLOOR_STEP) + 1;
  std::vector<double> needed(count);
  for (size_t i = 0; i < count; ++i) {
    Vec2 at = position(double(i) * FLOOR_STEP);
    double highest = ground_height(at.x, at.y);
    for (int k = 0; k < 16; ++k) {
      double angle = k * 2 * PI / 16;
      highest = std::max(
          highest, ground_height(at.x + FOOTPRINT_RADIUS * std::cos(angle), at.y + FOOTPRINT_RADIUS * std::sin(angle)));
    }
    needed[i] = highest + CLEARANCE;
  }
  // The whole loop flies at one height.
  size_t loop_first = size_t(LOOP_FIRST_FRAME / FLOOR_STEP), loop_end = size_t(LOOP_END_FRAME / FLOOR_STEP);
  double loop_needed = *std::max_element(needed.begin() + loop_first, needed.begin() + loop_end + 1);
  for (size_t i = loop_first; i <= loop_end; ++i) needed[i] = loop_needed;
  // Climb ahead of every obstacle, and come down after it no faster than the climb.
  std::vector<double> envelope(count);
  for (size_t i = 0; i < count; ++i) {
    double lowest = 0;
    for (size_t j = 0; j < count; ++j)
      lowest = std::max(lowest, needed[j] - CLIMB_PER_FRAME * FLOOR_STEP * std::fabs(double(i) - double(j)));
    envelope[i] = lowest;
  }
  // Round the corners off; the envelope's own margin keeps the rounding from cutting in.
  int reach = int(3 * SMOOTHING_FRAMES / FLOOR_STEP);
  lowest_altitude_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    double sum = 0, weights = 0;
    for (int d = -reach; d <= reach; ++d) {
      size_t j = size_t(std::clamp<long>(long(i) + d, 0, long(count) - 1));
      double w = std::exp(-0.5 * std::pow(d * FLOOR_STEP / SMOOTHING_FRAMES, 2));
      sum += w * envelope[j];
      weights += w;
    }
    lowest_altitude_[i] = sum / weights;
  }
  double loop_height =
      *std::max_element(lowest_altitude_.begin() + loop_first, lowest_altitude_.begin() + loop_end + 1);
  for (size_t i = loop_first; i <= loop_end; ++i) lowest_altitude_[i] = loop_height;
}

std::vector<TrackSample> FlightPath::track(double frame_step) const {
  std::vector<TrackSample> samples;
  for (double t = 0; t <= CLIP_FRAMES; t += frame_step) samples.push_back({position(t), altitude(t), canyon(t)});
  return samples;
}

}  // namespace clip
