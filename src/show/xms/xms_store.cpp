/*
 * Keeps a frame stream in extended memory by calling the XMS driver through its far entry point.
 * Loading checks for the driver, fetches the entry point, allocates, then passes each file block
 * through the transfer buffer; fetching makes the same kind of move with source and destination
 * exchanged. The entry point and handle in xms_store link these steps, so a load has to precede a
 * fetch or free.
 */
#include "show/xms/xms_store.h"

#include <optional>
#include <utility>

#include "show/program/dos_calls.h"
#include "show/program/fatal_exit.h"
#include "show/program/memory_map.h"

namespace show {

XmsStore xms_store;

namespace {

constexpr uint8_t MULTIPLEX_INTERRUPT = 0x2F;
constexpr uint16_t XMS_INSTALLATION_CHECK = 0x4300;
constexpr uint16_t XMS_GET_ENTRY_POINT = 0x4310;
constexpr uint8_t XMS_INSTALLED = 0x80;
constexpr uint8_t XMS_ALLOCATE = 0x09;
constexpr uint8_t XMS_FREE = 0x0A;
constexpr uint8_t XMS_MOVE = 0x0B;
constexpr uint16_t XMS_SUCCESS = 1;
// With handle 0 the driver takes the offset field of the move record as a real-mode far pointer,
// not a byte offset.
constexpr uint16_t CONVENTIONAL_MEMORY_HANDLE = 0;

const char NO_XMS_MESSAGE[] = " No XMS present !!!\n\r";
const char ALLOC_ERROR_MESSAGE[] = " XMS alloc error !\n\r";
const char MOVE_FAILURE_MESSAGE[] = " XMS FAILURE !\n\r";

std::function<void()> stream_load_poll;

// The function number goes in AH; the caller sets the other argument registers beforehand and
// finds further results in r.
uint16_t call_driver(uint8_t function, machine::Registers& r) {
  r.ax = uint16_t(function << 8);
  machine::pc().call_far(xms_store.xms_entry, r);
  return r.ax;
}

// A real-mode far pointer as the move record holds it: offset low, segment high.
uint32_t far_pointer(machine::FarPtr at) { return uint32_t(at.segment) << 16 | at.offset; }

void put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
  put16(at, uint16_t(value));
  put16(at + 2, uint16_t(value >> 16));
}

// Rebuilds xms_move and has the driver run it; false when the driver refuses.
bool move_block(uint32_t length, uint16_t source_handle, uint32_t source_offset, uint16_t destination_handle,
                uint32_t destination_offset) {
  // The fields are packed, with 32-bit values at 0, 6 and 12, so they are written byte by byte,
  // low byte first.
  uint8_t* xms_move = machine::pc().ram(XMS_MOVE_RECORD, 16);
  put32(xms_move + 0, length);
  put16(xms_move + 4, source_handle);
  put32(xms_move + 6, source_offset);
  put16(xms_move + 10, destination_handle);
  put32(xms_move + 12, destination_offset);
  machine::Registers r;
  r.ds = XMS_MOVE_RECORD.segment;
  r.si = XMS_MOVE_RECORD.offset;
  return call_driver(XMS_MOVE, r) == XMS_SUCCESS;
}

// The extended offset of block n, in 32 bits as the record holds it.
uint32_t block_offset(int32_t n, uint16_t block_bytes) { return uint32_t(n) * block_bytes; }

}  // namespace

void set_stream_load_poll(std::function<void()> poll) { stream_load_poll = std::move(poll); }

void xms_require_driver() {
  machine::Registers r;
  r.ax = XMS_INSTALLATION_CHECK;
  machine::pc().interrupt(MULTIPLEX_INTERRUPT, r);
  if (r.al() != XMS_INSTALLED) fatal_exit(NO_XMS_MESSAGE);
}

void xms_get_entry() {
  machine::Registers r;
  r.ax = XMS_GET_ENTRY_POINT;
  machine::pc().interrupt(MULTIPLEX_INTERRUPT, r);
  xms_store.xms_entry = machine::FarPtr{r.es, r.bx};
}

void xms_load_stream(const StreamFile& stream) {
  xms_require_driver();
  xms_get_entry();

  machine::Registers r;
  r.dx = stream.size_kb;
  if (call_driver(XMS_ALLOCATE, r) != XMS_SUCCESS) fatal_exit(ALLOC_ERROR_MESSAGE);
  // This overwrites the only copy of the previous handle, so an earlier block has to be freed
  // before another load.
  xms_store.xms_handle = r.dx;

  std::optional<uint16_t> file_handle = dos::open_read_only(stream.file_name);
  if (!file_handle) {
    name_failure(std::string("cannot open ") + stream.file_name);
    fatal_exit(nullptr);
  }

  for (int32_t n = 0; n < stream.block_count; ++n) {
    // The count read is not looked at: past the end of a short file the buffer keeps what it
    // held, and those blocks are stored as they are.
    dos::read(*file_handle, TRANSFER_BUFFER.segment, TRANSFER_BUFFER.offset, stream.block_bytes);
    // Offsets outgrow 16 bits: block 128 of 8000 bytes starts at 1,024,000.
    if (!move_block(stream.block_bytes, CONVENTIONAL_MEMORY_HANDLE, far_pointer(TRANSFER_BUFFER), xms_store.xms_handle,
                    block_offset(n, stream.block_bytes)))
      fatal_exit(MOVE_FAILURE_MESSAGE);
    // Calling an empty std::function throws, hence the second test.
    if (stream.poll_after_each_block && stream_load_poll) stream_load_poll();
  }
}

// block_bytes has to equal the size used for the load, or the offset would not fall on the start
// of block n. The buffer's previous contents are overwritten.
void xms_fetch_block(int32_t n, uint16_t block_bytes) {
  if (!move_block(block_bytes, xms_store.xms_handle, block_offset(n, block_bytes), CONVENTIONAL_MEMORY_HANDLE,
                  far_pointer(TRANSFER_BUFFER)))
    fatal_exit(MOVE_FAILURE_MESSAGE);
}

void xms_free_block() {
  machine::Registers r;
  r.dx = xms_store.xms_handle;
  // On failure BL holds the driver's error code.
  if (call_driver(XMS_FREE, r) != XMS_SUCCESS) fatal_exit(ALLOC_ERROR_MESSAGE, r.bl());
}

}  // namespace show
