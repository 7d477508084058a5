// One frame of the 3D object scene on this machine: background copy, transform, sort, raster and
// the copy to display memory, at a clock reading that puts the object in the middle of the screen.
#include <benchmark/benchmark.h>

#include <numeric>

#include "machine/machine.h"
#include "machine/pc.h"
#include "show/display/vga_primitives.h"
#include "show/scenes/3d/mesh.h"
#include "show/scenes/3d/models.h"
#include "show/scenes/3d/rasteriser.h"
#include "show/scenes/3d/transform.h"

namespace {

void BM_ObjectSceneFrame(benchmark::State& state) {
  machine::Machine machine;
  machine::bind_pc(&machine.pc);
  show::set_video_mode(show::MODE_CHAINED256);
  show::build_lathe_mesh(int(state.range(0)));
  show::compute_vertex_normals();
  std::iota(std::begin(show::engine_buffer().face_order), std::end(show::engine_buffer().face_order), uint16_t(0));
  int32_t tick = 100;
  for (auto _ : state) {
    show::angle_x = uint8_t(tick);
    show::angle_y = uint8_t(tick + 16);
    show::angle_z = uint8_t(tick + 80);
    show::object_x = 160;
    show::copy_background();
    show::build_rotation();
    show::shade_vertices();
    show::project_vertices();
    show::sort_faces();
    show::draw_faces();
    show::present_frame();
    ++tick;
  }
  state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  machine::bind_pc(nullptr);
}
BENCHMARK(BM_ObjectSceneFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
