// Loaded with LD_PRELOAD by window_bench.sh: writes the wall-clock time (ns)
// at which the program's first frame was shown into $KW_FIRST_SWAP_FILE,
// and, when $KW_SWAPS_FILE is set, after every frame shown the number of
// frames shown so far and the time of the last one ("count ns").
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static void write_line(const char* path, const char* format, long long a, long long b) {
  if (path == NULL) return;
  FILE* f = fopen(path, "w");
  if (f == NULL) return;
  fprintf(f, format, a, b);
  fclose(f);
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = NULL;
  static long long shown = 0;
  if (real == NULL) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  const long long t = now_ns();
  if (shown++ == 0) write_line(getenv("KW_FIRST_SWAP_FILE"), "%lld\n", t, 0);
  write_line(getenv("KW_SWAPS_FILE"), "%lld %lld\n", shown, t);
}
