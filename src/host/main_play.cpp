// korvadin-play: plays any S3M module through the show's own player (being built).
#include <cstdio>

int main() {
  fprintf(stderr, "korvadin-play: not built yet\n");
  return 1;
}
