// Loaded with LD_PRELOAD by window_bench.sh: writes the wall-clock time (ns)
// at which the program's first frame was shown into $KW_FIRST_SWAP_FILE.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = NULL;
  static int done = 0;
  if (real == NULL) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (done) return;
  done = 1;
  const char* path = getenv("KW_FIRST_SWAP_FILE");
  if (path == NULL) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FILE* f = fopen(path, "w");
  if (f == NULL) return;
  fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(f);
}
