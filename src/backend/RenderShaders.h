#pragma once
// The renderer's shader programs, compiled together when the renderer is made, and the few
// helpers that set their uniforms. Only the renderer's own files include this.
//
// Vertex attributes of the model programs: position, normal and colour per vertex (0..2), then
// per instance the model matrix (3..6), the normal matrix (7..9), the tint (10) and the glow (11).

#include <epoxy/gl.h>

#include <cstddef>

#include "backend/RenderMath.h"
#include "engine/math/Vec3.h"

namespace lumora::rendering {

struct Programs {
  GLuint model = 0;      ///< lit, fogged, glowing models; no shadows
  GLuint shadowed = 0;   ///< the same, with shadows from the shadow map on texture unit 1
  GLuint depth = 0;      ///< models into the shadow map
  GLuint billboard = 0;  ///< particle bursts and halos: camera-facing quads, flat or soft
  GLuint snow = 0;       ///< falling snow, every flake placed by the vertex shader
  GLuint smooth = 0;     ///< edges smoothed over a whole drawn frame (texture unit 0)

  /// Compiles and links every program. Throws std::runtime_error when OpenGL refuses one.
  Programs();
  Programs(const Programs&) = delete;
  Programs& operator=(const Programs&) = delete;
  ~Programs();

 private:
  void release();
};

/// The texture unit the shadow map is read from (unit 0 is left to the UI).
constexpr int kShadowUnit = 1;

inline void setVec3(GLuint program, const char* name, const Vec3& v) {
  glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
/// A byte offset into the bound buffer, in the pointer OpenGL's vertex attributes take it as.
inline const void* bufferOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): OpenGL's own form
}
inline void setMat4(GLuint program, const char* name, const Mat4& m) {
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.data());
}

}  // namespace lumora::rendering
