// An XMS driver: extended memory handed out in handle-numbered blocks and reached only through
// block moves. Found through the multiplex interrupt (int 2Fh, AX = 4300h / 4310h) and called
// far at its entry point with the function number in AH; AX = 1 on success, else AX = 0 and
// BL = error code.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "machine/pc.h"

namespace machine {

class Machine;

class Xms {
 public:
  // The driver's resident code, in low memory below the program as a loaded device driver sits.
  static constexpr uint16_t DRIVER_SEGMENT = 0x0600;
  static constexpr uint8_t MULTIPLEX_INTERRUPT = 0x2F;
  static constexpr uint16_t INSTALLATION_CHECK = 0x4300;
  static constexpr uint16_t GET_ENTRY_POINT = 0x4310;
  static constexpr uint8_t INSTALLED = 0x80;
  static constexpr uint16_t MAX_HANDLES = 32;

  enum class Function : uint8_t {
    GetVersion = 0x00,
    QueryFreeMemory = 0x08,
    Allocate = 0x09,
    Free = 0x0A,
    Move = 0x0B,
  };

  enum class Error : uint8_t {
    NotImplemented = 0x80,
    OutOfMemory = 0xA0,
    OutOfHandles = 0xA1,
    InvalidHandle = 0xA2,
    InvalidSourceHandle = 0xA3,
    InvalidSourceOffset = 0xA4,
    InvalidDestinationHandle = 0xA5,
    InvalidDestinationOffset = 0xA6,
    InvalidLength = 0xA7,
  };

  // Hooks int 2Fh and makes `free_kb` kilobytes of extended memory available.
  Xms(Machine& machine, uint32_t free_kb);

  FarPtr entry_point() const { return entry_; }
  uint32_t free_kb() const { return free_kb_; }
  size_t handles_in_use() const { return blocks_.size(); }
  // The bytes of an allocated block (empty for an unknown handle), for tests and tools.
  std::span<const uint8_t> block(uint16_t handle) const;

 private:
  void multiplex(Registers& r);
  void entry(Registers& r);
  bool allocate(Registers& r);
  bool release(Registers& r);
  bool move(Registers& r);
  static bool fail(Registers& r, Error error);

  Machine& machine_;
  FarPtr entry_;
  FarPtr previous_multiplex_;
  uint32_t free_kb_;
  uint16_t last_handle_ = 0;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
};

}  // namespace machine
