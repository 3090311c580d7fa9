// The floor the game's frames are measured against: the game's own window (lumora::Window, at
// the Display's default 1280 × 720 or at WxH) that only clears and presents, frame after frame, as
// fast as it can, writing the same --frame-times file as `lumora` (FrameTimes, src/program/Windowed.h).
//
//   empty_window FILE FRAMES [WxH]
//
// The first line on stdout names the GL renderer and version and the drawable size, so a run
// says what it measured.

#include <epoxy/gl.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "backend/Window.h"
#include "engine/display/Display.h"
#include "program/Windowed.h"

int main(int argc, char** argv) {
  using lumora::FrameTimes;
  long frames = 0;
  int width = 1280, height = 720;
  if (argc == 3 || argc == 4) {
    std::string n = argv[2];
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), frames);
    if (ec != std::errc() || end != n.data() + n.size()) frames = 0;
    char x = 0, extra = 0;
    if (argc == 4 && (std::sscanf(argv[3], "%d%c%d%c", &width, &x, &height, &extra) != 3 || x != 'x')) width = 0;
  }
  if (frames < 1 || width < 1 || height < 1) {
    std::cerr << "usage: empty_window FILE FRAMES [WxH] (FRAMES a whole number >= 1)\n";
    return 2;
  }
  FrameTimes times(argv[1]);
  if (!times.good()) {
    std::cerr << "empty_window: " << argv[1] << ": cannot be written\n";
    return 1;
  }
  try {
    lumora::Display display;
    display.setResolution(width, height, false);  // before the window opens, as the game's --window
    lumora::Window window(display, "Lumora empty window");
    std::cout << "GL renderer: " << glGetString(GL_RENDERER) << ", " << glGetString(GL_VERSION) << "; drawable "
              << window.drawableWidth() << " × " << window.drawableHeight() << std::endl;
    glClearColor(0.6f, 0.7f, 0.85f, 1);
    for (long i = 0; i < frames; ++i) {
      double start = FrameTimes::now();
      if (window.poll(nullptr, display).quit) break;
      window.apply(display);
      glViewport(0, 0, window.drawableWidth(), window.drawableHeight());
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      window.swap();
      glFinish();
      times.presented(start);
    }
  } catch (const lumora::WindowError& e) {
    std::cerr << "empty_window: " << e.what() << "\n";
    return 1;
  }
  if (!times.finish()) {
    std::cerr << "empty_window: " << argv[1] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
