// The program's thin layer over DOS (int 21h): each function is one DOS call.
#pragma once

#include <cstdint>
#include <optional>

namespace show::dos {

std::optional<uint16_t> open_read_only(const char* name);                       // 3Dh, access mode 0
std::optional<uint16_t> open_read_write(const char* name);                      // 3Dh, access mode 2
std::optional<uint16_t> create_file(const char* name);                          // 3Ch, normal attributes
std::optional<uint32_t> seek(uint16_t handle, uint8_t method, int32_t offset);  // 42h
// 3Fh into segment:offset; the byte count read, or nothing on an error.
std::optional<uint16_t> read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t bytes);
std::optional<uint16_t> write(uint16_t handle, const void* data, uint16_t bytes);  // 40h
std::optional<uint16_t> allocate(uint16_t paragraphs);                             // 48h
uint16_t largest_free_block();                       // 48h asking for more than there is: DOS answers with the largest
bool resize(uint16_t segment, uint16_t paragraphs);  // 4Ah
void put_char(char c);                               // 02h
void print(const char* text);                        // 09h (text without the "$")
[[noreturn]] void terminate(uint8_t status = 0);     // 4Ch

}  // namespace show::dos
