/* A native module for end-to-end tests: grab(path) writes the picture the game drew last (the
   back buffer, which the off-screen driver keeps after the swap) to a binary PPM file, top row
   first. Called from loop_wrap, it sees the frame drawn just before that call. */
#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>

#include "lauxlib.h"
#include "lua.h"

static int grab(lua_State *L) {
  const char *path = luaL_checkstring(L, 1);
  GLint viewport[4];
  int width, height, y;
  unsigned char *pixels;
  FILE *file;
  glGetIntegerv(GL_VIEWPORT, viewport);
  width = viewport[2];
  height = viewport[3];
  pixels = malloc((size_t)width * height * 3);
  if (!pixels) return luaL_error(L, "grab: out of memory");
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  file = fopen(path, "wb");
  if (!file) {
    free(pixels);
    return luaL_error(L, "grab: cannot write %s", path);
  }
  fprintf(file, "P6\n%d %d\n255\n", width, height);
  for (y = height - 1; y >= 0; y--) fwrite(pixels + (size_t)y * width * 3, 1, (size_t)width * 3, file);
  fclose(file);
  free(pixels);
  return 0;
}

int luaopen_grab(lua_State *L) {
  lua_pushcfunction(L, grab);
  return 1;
}
