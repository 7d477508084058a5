// A block of memory that reads as zeros from the start, like the RAM of a machine just switched
// on. It is mapped fresh from the system, whose pages read as zeros and cost nothing until a
// program touches them: the megabytes of a machine's RAM and a card's memory do not make building
// a machine slow, however many machines a run builds (the player's fuzzer builds one per input).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace machine {

class ZeroedMemory {
 public:
  explicit ZeroedMemory(size_t bytes) : bytes_(bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(pages);
  }
  ~ZeroedMemory() { munmap(data_, bytes_); }
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  size_t size() const { return bytes_; }
  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }

 private:
  size_t bytes_;
  uint8_t* data_ = nullptr;
};

}  // namespace machine
