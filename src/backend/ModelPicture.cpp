#include "backend/ModelPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/RenderShaders.h"

namespace lumora::rendering {

GLuint paintPicture(const Programs& programs, const Mesh& m, int pixels) {
  // Drawn at twice the size and averaged down on the CPU, four samples a pixel, where the driver
  // takes a frame that large: the same smoothing as multisampling, through the passes every
  // frame already uses (a multisampled one would have the driver compile shaders of its own
  // just for the pictures).
  GLint maxSize = 0, maxRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  const int scale = 2 * pixels <= std::min(maxSize, maxRenderbuffer) ? 2 : 1, drawn = pixels * scale;
  auto target = makeTarget(drawn, drawn, 0);
  if (!target)
    throw std::runtime_error("OpenGL cannot make a picture of " + std::to_string(pixels) + "x" +
                             std::to_string(pixels));
  glBindFramebuffer(GL_FRAMEBUFFER, target->fbo);
  glViewport(0, 0, drawn, drawn);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Vec3 centre = (m.low + m.high) * 0.5f, half = (m.high - m.low) * 0.5f;
  float radius = half.length();
  if (m.vertices > 0 && radius > 1e-6f) {
    // From the front left (the model faces +z, its left is -x), a little above; far enough
    // back that every corner of its bounds stands inside the margin.
    constexpr float kFieldOfView = 30, kMargin = 0.08f;
    Axes axes = lookAlong(-Vec3{-0.55f, 0.42f, 0.72f});
    float inside = std::tan(kFieldOfView * std::numbers::pi_v<float> / 360) * (1 - 2 * kMargin);
    float distance = 0;
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 v{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z};
      float x = std::fabs(dot(axes.right, v)), y = std::fabs(dot(axes.up, v)), z = dot(axes.forward, v);
      distance = std::max(distance, z + std::max(x, y) / inside);
    }
    Vec3 eye = centre - axes.forward * distance;
    float nearClip = std::max(distance - radius * 1.01f, distance * 0.01f), farClip = distance + radius * 1.01f;
    Mat4 viewProjection = multiply(perspective(kFieldOfView, 1, nearClip, farClip), viewMatrix(eye, axes));

    Instance one = instanceFor(Vec3::zero(), Quat::identity(), Vec3::one(), Vec3::one(), 0);
    m.upload(&one, 1);
    Lighting l;
    l.toward = Vec3{-0.3f, 0.8f, 0.52f}.normalized();  // the faces seen: top, then front, then left side
    l.eye = eye;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(programs.model);
    setMat4(programs.model, "uViewProjection", viewProjection);
    setLighting(programs.model, l);
    glBindVertexArray(m.vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, m.vertices, 1);
  }

  // The frame holds colour × coverage over a clear background: averaged, then straight alpha for
  // the UI.
  std::vector<std::uint8_t> drawnPixels = target->read();
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * pixels * 4);
  const auto side = static_cast<std::size_t>(drawn), step = static_cast<std::size_t>(scale);
  for (int y = 0; y < pixels; ++y) {
    for (int x = 0; x < pixels; ++x) {
      unsigned sum[4] = {};
      for (std::size_t sy = 0; sy < step; ++sy) {
        for (std::size_t sx = 0; sx < step; ++sx) {
          const std::size_t at =
              ((static_cast<std::size_t>(y) * step + sy) * side + static_cast<std::size_t>(x) * step + sx) * 4;
          for (std::size_t c = 0; c < 4; ++c) sum[c] += drawnPixels[at + c];
        }
      }
      const unsigned n = static_cast<unsigned>(scale * scale), a = (sum[3] + n / 2) / n;
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * pixels + x) * 4];
      for (std::size_t c = 0; c < 3; ++c)
        out[c] = a ? static_cast<std::uint8_t>(std::min(255u, (sum[c] * 255u + sum[3] / 2) / std::max(sum[3], 1u))) : 0;
      out[3] = static_cast<std::uint8_t>(a);
    }
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels, pixels, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return texture;
}

}  // namespace lumora::rendering
