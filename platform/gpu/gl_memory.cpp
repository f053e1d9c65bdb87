// The display memory as the OpenGL driver tells it. Drivers tell it in
// different places: NVIDIA's and AMD's through memory-information extensions
// of the context, Mesa's drivers only through the renderer query of their
// GLX layer (under an X server, XWayland included). An EGL context of Mesa
// (the offscreen driver, a Wayland window) has no query at all.
#include "platform/gpu/gl_internal.h"

#include <dlfcn.h>

#include <cstring>

// Last: the X headers it brings define short macros (None, Bool, Status).
#include <epoxy/glx.h>

namespace hm::platform::gpu {

namespace {

// Megabytes from Mesa's GLX renderer query of the current context; 0 when
// the context is not a GLX one or the query is not offered.
std::uint64_t glx_renderer_megabytes() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return 0;
  // The GLX entry points live in the library the window system loaded for a
  // GLX context; without it loaded the context is an EGL one, and asking for
  // GLX would load a library the program does not otherwise need.
  void* glx = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!glx) return 0;
  dlclose(glx);
  Display* display = glXGetCurrentDisplay();
  if (!display || !glXGetCurrentContext()) return 0;
  if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) return 0;
  unsigned int megabytes = 0;
  if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes)) return 0;
  return megabytes;
}

}  // namespace

std::uint64_t reported_video_memory(std::string* source) {
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9048, &kb);  // total available memory, in KB
    if (kb > 0) {
      if (source) *source = "GL_NVX_gpu_memory_info";
      return static_cast<std::uint64_t>(kb) * 1024;
    }
  }
  if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
    GLint kb[4] = {0, 0, 0, 0};
    glGetIntegerv(0x87FC, kb);  // free texture memory, in KB
    if (kb[0] > 0) {
      if (source) *source = "GL_ATI_meminfo";
      return static_cast<std::uint64_t>(kb[0]) * 1024;
    }
  }
  if (const std::uint64_t megabytes = glx_renderer_megabytes()) {
    if (source) *source = "GLX_MESA_query_renderer";
    return megabytes << 20;
  }
  if (source) {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* driver = SDL_GetCurrentVideoDriver();
    *source = std::string("the driver (") + (renderer ? renderer : "unknown renderer") + ", " +
              (driver ? driver : "no") +
              " video) offers neither GL_NVX_gpu_memory_info, GL_ATI_meminfo nor, for a GLX context, "
              "GLX_MESA_query_renderer";
  }
  return 0;
}

}  // namespace hm::platform::gpu
