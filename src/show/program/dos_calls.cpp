/*
 * Turns file, memory and text requests into register loads around interrupt 21h. Names, texts and
 * data to write are first copied into one shared scratch area, so each copy replaces the one
 * before; read instead has DOS fill memory the caller names. A set carry flag means failure and
 * becomes an empty optional or false, and the error code in AX is dropped.
 */
#include "show/program/dos_calls.h"

#include <cstring>

#include "machine/pc.h"
#include "show/program/memory_map.h"

namespace show::dos {

namespace {

using machine::Registers;

Registers call(Registers r) {
  machine::pc().interrupt(0x21, r);
  return r;
}

// DOS takes names and "$"-terminated texts by address: they go through a scratch area of the
// program's data segment.
void put_in_scratch(const void* data, size_t bytes) {
  // The cap keeps an oversized copy from running past the scratch area into whatever lies behind
  // it.
  if (bytes > DOS_SCRATCH_BYTES) bytes = DOS_SCRATCH_BYTES;
  machine::pc().copy_in(DOS_SCRATCH, data, bytes);
}

// Serves both open (3Dh), which takes the access mode in AL, and create (3Ch), which takes the
// file attributes in CX. Opening with mode 2 gives AX = 3D02h and CX = 0.
std::optional<uint16_t> open_named(uint8_t function, const char* name, uint16_t cx_or_al) {
  put_in_scratch(name, std::strlen(name) + 1);
  Registers r;
  r.ax = uint16_t(function << 8 | (function == 0x3D ? cx_or_al : 0));
  r.cx = function == 0x3C ? cx_or_al : 0;
  r.ds = DOS_SCRATCH.segment;
  r.dx = DOS_SCRATCH.offset;
  r = call(r);
  if (r.carry) return std::nullopt;
  return r.ax;
}

}  // namespace

std::optional<uint16_t> open_read_only(const char* name) { return open_named(0x3D, name, 0); }
std::optional<uint16_t> open_read_write(const char* name) { return open_named(0x3D, name, 2); }
std::optional<uint16_t> create_file(const char* name) { return open_named(0x3C, name, 0); }

std::optional<uint32_t> seek(uint16_t handle, uint8_t method, int32_t offset) {
  Registers r;
  r.ax = uint16_t(0x4200 | method);
  r.bx = handle;
  // The signed offset travels as two halves, high in CX and low in DX: -2 becomes FFFFh and FFFEh.
  // The new position comes back the same way in DX:AX.
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(offset);
  r = call(r);
  if (r.carry) return std::nullopt;
  return (uint32_t(r.dx) << 16) | r.ax;
}

std::optional<uint16_t> read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t bytes) {
  Registers r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = bytes;
  r.ds = segment;
  r.dx = offset;
  r = call(r);
  if (r.carry) return std::nullopt;
  // The count may be below the request when the file ends first, so success does not mean a full
  // buffer.
  return r.ax;
}

std::optional<uint16_t> write(uint16_t handle, const void* data, uint16_t bytes) {
  put_in_scratch(data, bytes);
  Registers r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = bytes;
  r.ds = DOS_SCRATCH.segment;
  r.dx = DOS_SCRATCH.offset;
  r = call(r);
  if (r.carry) return std::nullopt;
  return r.ax;
}

std::optional<uint16_t> allocate(uint16_t paragraphs) {
  Registers r;
  r.ax = 0x4800;
  r.bx = paragraphs;
  r = call(r);
  if (r.carry) return std::nullopt;
  return r.ax;
}

uint16_t largest_free_block() {
  Registers r;
  r.ax = 0x4800;
  r.bx = 0xFFFF;
  // The request is meant to fail, so carry is ignored: the answer is in BX.
  return call(r).bx;
}

bool resize(uint16_t segment, uint16_t paragraphs) {
  Registers r;
  r.ax = 0x4A00;
  r.bx = paragraphs;
  r.es = segment;
  return !call(r).carry;
}

void put_char(char c) {
  Registers r;
  r.ax = 0x0200;
  r.dx = uint8_t(c);
  call(r);
}

void print(const char* text) {
  size_t length = std::strlen(text);
  // Leaves room for the "$": a text of 1,024 characters or more is cut to 1,023, and the mark
  // lands on the last scratch byte.
  if (length + 1 > DOS_SCRATCH_BYTES) length = DOS_SCRATCH_BYTES - 1;
  put_in_scratch(text, length);
  machine::pc().write8(machine::FarPtr{DOS_SCRATCH.segment, uint16_t(DOS_SCRATCH.offset + length)}, '$');
  Registers r;
  r.ax = 0x0900;
  r.ds = DOS_SCRATCH.segment;
  r.dx = DOS_SCRATCH.offset;
  call(r);
}

void terminate(uint8_t status) {
  Registers r;
  r.ax = uint16_t(0x4C00 | status);
  call(r);
  // The throw also keeps the [[noreturn]] promise, since falling off the end here would be
  // undefined behaviour.
  throw machine::ProcessExit{status};  // not reached: DOS does not return from 4Ch
}

}  // namespace show::dos
