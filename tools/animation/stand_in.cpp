// Stand-in data file until the real generator exists: zero blocks.
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool animation = true;
  std::vector<unsigned char> data(animation ? 129 * 8000 : 329 * 6912, 0);
  FILE* f = fopen(argv[1], "wb");
  if (!f) return 1;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
  return 0;
}
