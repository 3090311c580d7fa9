#pragma once
// The window's icon: the launcher entry's 128 px picture (packaging/icons), built into the
// program as PNG bytes so that no file has to be found for it. CMake writes its definition
// (WindowIcon.cpp in the build folder) from the picture tools/make_icons.py draws.

#include <cstddef>

namespace lumora {

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

}  // namespace lumora
