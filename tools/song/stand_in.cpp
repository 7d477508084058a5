// Stand-in song until the real one is composed: the smallest valid S3M module (one order, one
// empty pattern, no instruments).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<uint8_t> m(0x60 + 2, 0);
  std::memcpy(m.data(), "korvadin", 8);
  m[0x1C] = 0x1A;
  m[0x1D] = 16;
  m[0x20] = 2;      // orders
  m[0x22] = 0;      // instruments
  m[0x24] = 1;      // patterns
  m[0x28] = 0x20;   // tracker version
  m[0x29] = 0x13;
  m[0x2A] = 2;      // unsigned samples
  std::memcpy(&m[0x2C], "SCRM", 4);
  m[0x30] = 64;     // global volume
  m[0x31] = 6;      // speed
  m[0x32] = 125;    // tempo
  m[0x33] = 0xB0;   // master volume, stereo
  for (int c = 0; c < 32; ++c) m[0x40 + c] = c < 2 ? uint8_t(c * 8) : 0xFF;
  m[0x60] = 0;     // order 0: pattern 0
  m[0x61] = 0xFF;  // end of the song
  size_t parapointer_at = m.size();
  m.resize(m.size() + 2, 0);
  while (m.size() % 16) m.push_back(0);
  uint16_t para = uint16_t(m.size() / 16);
  m[parapointer_at] = uint8_t(para), m[parapointer_at + 1] = uint8_t(para >> 8);
  // The packed pattern: its length, then 64 empty rows.
  std::vector<uint8_t> pattern(2 + 64, 0);
  pattern[0] = uint8_t(pattern.size());
  m.insert(m.end(), pattern.begin(), pattern.end());
  while (m.size() < 68) m.push_back(0);
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 1;
  fwrite(m.data(), 1, m.size(), f);
  fclose(f);
  return 0;
}
