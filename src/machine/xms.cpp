#include "machine/xms.h"

#include <algorithm>

#include "machine/machine.h"

namespace machine {

namespace {

constexpr uint16_t XMS_VERSION = 0x0200;
constexpr uint16_t DRIVER_REVISION = 0x0300;
constexpr uint32_t BYTES_PER_KB = 1024;
constexpr uint32_t CONVENTIONAL_LIMIT = Machine::MEMORY_BYTES;  // 1 MB plus the HMA
constexpr uint16_t CONVENTIONAL_HANDLE = 0;
constexpr uint32_t MOVE_RECORD_BYTES = 16;

// The 16-byte move record the caller points DS:SI at.
struct MoveRecord {
  uint32_t length;
  uint16_t source_handle;
  uint32_t source_offset;
  uint16_t destination_handle;
  uint32_t destination_offset;
};

uint32_t little_endian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// With handle 0 the offset is a real-mode far pointer: offset in the low word, segment above.
uint32_t conventional_address(uint32_t far_pointer) {
  return FarPtr{uint16_t(far_pointer >> 16), uint16_t(far_pointer)}.linear();
}

}  // namespace

Xms::Xms(Machine& machine, uint32_t free_kb) : machine_(machine), free_kb_(free_kb) {
  Pc& pc = machine_.pc;
  entry_ = pc.install_routine(DRIVER_SEGMENT, [this](Registers& r) { entry(r); });
  previous_multiplex_ = pc.get_vector(MULTIPLEX_INTERRUPT);
  pc.set_vector(MULTIPLEX_INTERRUPT, pc.install_routine(DRIVER_SEGMENT, [this](Registers& r) { multiplex(r); }));
}

std::span<const uint8_t> Xms::block(uint16_t handle) const {
  auto found = blocks_.find(handle);
  if (found == blocks_.end()) return {};
  return found->second;
}

void Xms::multiplex(Registers& r) {
  switch (r.ax) {
    case INSTALLATION_CHECK: r.set_al(INSTALLED); break;
    case GET_ENTRY_POINT:
      r.es = entry_.segment;
      r.bx = entry_.offset;
      break;
    default:
      // Other multiplex clients answer for themselves.
      machine_.call(previous_multiplex_, r, false);
      break;
  }
}

bool Xms::fail(Registers& r, Error error) {
  r.ax = 0;
  r.set_bl(uint8_t(error));
  return false;
}

void Xms::entry(Registers& r) {
  switch (Function(r.ah())) {
    case Function::GetVersion:
      r.ax = XMS_VERSION;
      r.bx = DRIVER_REVISION;
      r.dx = 0;  // no high memory area offered
      return;
    case Function::QueryFreeMemory: {
      // Blocks are not fragmented here, so the largest free block is all that is free.
      uint16_t free = uint16_t(std::min<uint32_t>(free_kb_, 0xFFFF));
      if (free == 0) {
        fail(r, Error::OutOfMemory);
      } else {
        r.ax = free;
        r.set_bl(0);
      }
      r.dx = free;
      return;
    }
    case Function::Allocate:
      if (allocate(r)) r.ax = 1;
      return;
    case Function::Free:
      if (release(r)) r.ax = 1;
      return;
    case Function::Move:
      if (move(r)) r.ax = 1;
      return;
  }
  fail(r, Error::NotImplemented);
}

bool Xms::allocate(Registers& r) {
  uint32_t kb = r.dx;
  if (kb > free_kb_) return fail(r, Error::OutOfMemory);
  if (blocks_.size() >= MAX_HANDLES) return fail(r, Error::OutOfHandles);
  // Handles are never handed out twice, so a stale handle stays invalid after a new allocation.
  static_assert(MAX_HANDLES < 0xFFFF);
  uint16_t handle;
  do {
    handle = ++last_handle_;
  } while (handle == CONVENTIONAL_HANDLE || blocks_.count(handle));
  blocks_[handle].assign(size_t(kb) * BYTES_PER_KB, 0);
  free_kb_ -= kb;
  r.dx = handle;
  return true;
}

bool Xms::release(Registers& r) {
  auto found = blocks_.find(r.dx);
  if (found == blocks_.end()) return fail(r, Error::InvalidHandle);
  free_kb_ += uint32_t(found->second.size() / BYTES_PER_KB);
  blocks_.erase(found);
  return true;
}

bool Xms::move(Registers& r) {
  uint8_t raw[MOVE_RECORD_BYTES];
  for (uint32_t i = 0; i < MOVE_RECORD_BYTES; ++i) raw[i] = machine_.pc.read8(FarPtr{r.ds, uint16_t(r.si + i)});
  MoveRecord record{little_endian(raw, 4), uint16_t(little_endian(raw + 4, 2)), little_endian(raw + 6, 4),
                    uint16_t(little_endian(raw + 10, 2)), little_endian(raw + 12, 4)};

  // Each side is either a block of extended memory or conventional memory at a far pointer.
  struct Side {
    std::vector<uint8_t>* block = nullptr;
    uint32_t offset = 0;
  };
  auto resolve = [&](uint16_t handle, uint32_t offset, Error bad_handle, Error bad_offset, Side& side) {
    if (handle == CONVENTIONAL_HANDLE) {
      side.offset = conventional_address(offset);
      if (side.offset >= CONVENTIONAL_LIMIT) return fail(r, bad_offset);
      if (side.offset + uint64_t(record.length) > CONVENTIONAL_LIMIT) return fail(r, Error::InvalidLength);
      return true;
    }
    auto found = blocks_.find(handle);
    if (found == blocks_.end()) return fail(r, bad_handle);
    side.block = &found->second;
    side.offset = offset;
    if (offset > side.block->size()) return fail(r, bad_offset);
    if (offset + uint64_t(record.length) > side.block->size()) return fail(r, Error::InvalidLength);
    return true;
  };

  // Lengths must be even: the driver moves words.
  if (record.length & 1) return fail(r, Error::InvalidLength);
  Side source, destination;
  if (!resolve(record.source_handle, record.source_offset, Error::InvalidSourceHandle, Error::InvalidSourceOffset,
               source))
    return false;
  if (!resolve(record.destination_handle, record.destination_offset, Error::InvalidDestinationHandle,
               Error::InvalidDestinationOffset, destination))
    return false;

  // Through a staging copy, so overlapping moves in either direction come out right.
  std::vector<uint8_t> bytes(record.length);
  if (source.block) {
    std::copy_n(source.block->data() + source.offset, bytes.size(), bytes.data());
  } else {
    for (uint32_t i = 0; i < record.length; ++i) bytes[i] = machine_.read(source.offset + i);
  }
  if (destination.block) {
    std::copy_n(bytes.data(), bytes.size(), destination.block->data() + destination.offset);
  } else {
    for (uint32_t i = 0; i < record.length; ++i) machine_.write(destination.offset + i, bytes[i]);
  }
  machine_.run_for(Time(record.length) * XMS_BYTE_COST);
  return true;
}

}  // namespace machine
