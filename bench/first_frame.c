/* Preloaded into the game and into LÖVE by startup.sh: both present their frames through
 * SDL_GL_SwapWindow. After the first swap returns and GL has finished drawing, the wall clock
 * (CLOCK_REALTIME, nanoseconds) goes to the file named by FIRST_FRAME_FILE; nothing else
 * changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

void SDL_GL_SwapWindow(void* window) {
  static int presented = 0;
  static void (*swap)(void*) = 0;
  if (!swap) swap = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  swap(window);
  if (presented++) return;
  void* (*proc)(const char*) = (void* (*)(const char*))dlsym(RTLD_DEFAULT, "SDL_GL_GetProcAddress");
  void (*finish)(void) = proc ? (void (*)(void))proc("glFinish") : 0;
  if (finish) finish();
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* name = getenv("FIRST_FRAME_FILE");
  FILE* file = name ? fopen(name, "w") : 0;
  if (!file) return;
  fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(file);
}
