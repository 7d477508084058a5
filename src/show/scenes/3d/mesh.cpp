/*
 * Views the raw mesh buffer as one EngineBuffer without constructing it, so the type must fit and
 * stay trivially copyable.
 */
#include "show/scenes/3d/mesh.h"

#include <new>
#include <type_traits>

#include "show/program/memory_map.h"

namespace show {

static_assert(sizeof(EngineBuffer) <= MESH_BUFFER_BYTES, "the 3D engine outgrew its buffer");
static_assert(std::is_trivially_copyable_v<EngineBuffer> && std::is_standard_layout_v<EngineBuffer>);

EngineBuffer& engine_buffer() { return *std::launder(reinterpret_cast<EngineBuffer*>(mesh_buffer())); }

}  // namespace show
