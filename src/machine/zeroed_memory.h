// A block of memory that reads as zeros from the start, like the RAM of a machine just switched
// on. It is mapped fresh from the system, whose pages read as zeros and cost nothing until a
// program touches them: the megabytes of a machine's RAM and a card's memory do not make building
// a machine slow, however many machines a run builds (the player's fuzzer builds one per input).
//
// A block given back is kept for the next machine instead of being unmapped, and cleared when
// that machine takes it: clearing a few megabytes that are mapped already costs less than
// unmapping them (which flushes the processor's address caches on every core) and faulting fresh
// pages in again, and a fuzzer building a thousand machines a second spent a third of its time on
// that. A program that builds one machine pays nothing at its exit.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace machine {

class ZeroedMemory {
 public:
  explicit ZeroedMemory(size_t bytes) : bytes_(bytes), data_(take(bytes)) {}
  ~ZeroedMemory() { give_back(data_, bytes_); }
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  size_t size() const { return bytes_; }
  uint8_t& operator[](size_t index) { return data_[index]; }
  const uint8_t& operator[](size_t index) const { return data_[index]; }

 private:
  static constexpr size_t KEPT_BLOCKS = 8;  // a few machines' worth

  struct Kept {
    std::mutex lock;
    std::vector<std::pair<size_t, uint8_t*>> blocks;  // size, block as its last machine left it
  };
  static Kept& kept() {
    static Kept* instance = new Kept;  // never destroyed: blocks may come back during exit
    return *instance;
  }

  static uint8_t* take(size_t bytes) {
    if (uint8_t* block = take_kept(bytes)) {
      std::memset(block, 0, bytes);
      return block;
    }
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<uint8_t*>(pages);
  }

  static uint8_t* take_kept(size_t bytes) {
    Kept& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    for (auto it = k.blocks.begin(); it != k.blocks.end(); ++it) {
      if (it->first != bytes) continue;
      uint8_t* block = it->second;
      k.blocks.erase(it);
      return block;
    }
    return nullptr;
  }

  static void give_back(uint8_t* block, size_t bytes) {
    Kept& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    if (k.blocks.size() < KEPT_BLOCKS) {
      k.blocks.emplace_back(bytes, block);
    } else {
      munmap(block, bytes);
    }
  }

  size_t bytes_;
  uint8_t* data_ = nullptr;
};

}  // namespace machine
