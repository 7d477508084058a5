// Stand-in pictures until the real ones are drawn: a plain gradient per picture.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Exit status 2 means a wrong argument count, 1 a file that could not be opened; the directory
  // must already exist.
  if (argc != 2) return 2;
  const char* names[] = {"logo", "presents", "title", "background"};
  for (int p = 0; p < 4; ++p) {
    std::vector<unsigned char> data(768 + 64000, 0);
    // Palette of greys: shifting 0..255 right by two gives levels 0..63, each shared by four
    // entries.
    for (int i = 0; i < 256; ++i) data[i * 3] = data[i * 3 + 1] = data[i * 3 + 2] = (unsigned char)(i >> 2);
    for (int y = 0; y < 199; ++y)
      for (int x = 0; x < 320; ++x) data[768 + y * 320 + x] = (unsigned char)((x + y * (p + 1)) & 0xFF);
    std::string path = std::string(argv[1]) + "/" + names[p] + ".pic";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 1;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  return 0;
}
