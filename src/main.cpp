#include <cstdio>

int main() {
  std::puts("KestorWillow: built; the window is not part of this build yet.");
  return 0;
}
