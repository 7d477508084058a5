// Where the program's fixed buffers sit in conventional memory, inside its own DOS block
// (the 6680h paragraphs from the PSP that run_show keeps). Buffers that a device or a DOS or XMS
// service reads or writes by address live here; the rest of the program's state is ordinary
// C++ data.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show {

constexpr uint16_t PROGRAM_PARAGRAPHS = 0x6680;

// 8,000 bytes through which every frame-stream block passes.
constexpr machine::FarPtr TRANSFER_BUFFER{0x1000, 0};
constexpr uint16_t TRANSFER_BUFFER_BYTES = 8000;
// The 16-byte XMS move record, rebuilt before every block move (the driver reads it at DS:SI).
constexpr machine::FarPtr XMS_MOVE_RECORD{0x1000, TRANSFER_BUFFER_BYTES};
// The 3D scene's frame buffer and the fractal scene's bitmap (64,000 bytes used).
constexpr machine::FarPtr WORK_BUFFER{0x2000, 0};
constexpr uint32_t WORK_BUFFER_BYTES = 65536;
// The 3D engine's meshes and tables.
constexpr machine::FarPtr MESH_BUFFER{0x3000, 0};
constexpr uint32_t MESH_BUFFER_BYTES = 32768;
// Data the program hands to DOS by address (file names, "$"-terminated messages).
constexpr machine::FarPtr DOS_SCRATCH{0x3800, 0};
constexpr uint16_t DOS_SCRATCH_BYTES = 1024;

// Direct access for the program's own code.
inline uint8_t* work_buffer() { return machine::pc().ram(WORK_BUFFER, WORK_BUFFER_BYTES); }
inline uint8_t* mesh_buffer() { return machine::pc().ram(MESH_BUFFER, MESH_BUFFER_BYTES); }
inline uint8_t* transfer_buffer() { return machine::pc().ram(TRANSFER_BUFFER, TRANSFER_BUFFER_BYTES); }

}  // namespace show

namespace show {

// The program's segment prefix (where DOS loaded it) and its code segment, where its interrupt
// services and far-callable entries live.
constexpr uint16_t PSP_SEGMENT = 0x0800;
constexpr uint16_t CODE_SEGMENT = 0x0810;

}  // namespace show
