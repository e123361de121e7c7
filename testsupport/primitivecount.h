// The number of primitives (triangles for triangle lists) that a piece of drawing sends to
// OpenGL in the current context, counted by the driver itself: what a painter really draws.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

// -1 when the context has no queries.
template <typename Draw>
long tsCountPrimitives(Draw draw) {
  auto gen = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
  auto del = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
  auto begin = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
  auto end = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
  auto get =
      reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
  if (!gen || !del || !begin || !end || !get) return -1;
  GLuint query = 0;
  gen(1, &query);
  begin(GL_PRIMITIVES_GENERATED, query);
  draw();
  end(GL_PRIMITIVES_GENERATED);
  GLuint n = 0;
  get(query, GL_QUERY_RESULT, &n);
  del(1, &query);
  return static_cast<long>(n);
}
