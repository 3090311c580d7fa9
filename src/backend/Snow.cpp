#include "backend/Snow.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "backend/RenderShaders.h"

namespace lumora::rendering {

namespace {

constexpr Vec3 kBox{28, 16, 28};                // the snowfall round the camera, units
constexpr float kAhead = 10;                    // the box's centre in front of the eye, units
constexpr double kFall[3] = {0.35, -1.2, 0.2};  // drift with the wind and fall, units a second
constexpr double kSwayPeriod = 7;               // seconds of one sway

/// x mod m in 0..m.
double wrap(double x, double m) {
  double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

}  // namespace

Snow::Snow() {
  std::vector<float> seeds;
  seeds.reserve(std::size_t{kFlakes} * 4);
  for (std::uint32_t i = 0; i < kFlakes; ++i) {
    for (std::uint32_t c = 0; c < 4; ++c) seeds.push_back(hash01(0x5E0F1A7Eu, i * 4 + c));
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &seeds_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, seeds_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(seeds.size() * sizeof(float)), seeds.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glBindVertexArray(0);
}

Snow::~Snow() {
  glDeleteBuffers(1, &seeds_);
  glDeleteVertexArrays(1, &vao_);
}

void Snow::draw(GLuint program, const View& v, double time) const {
  Vec3 low = v.eye + v.forward * kAhead - kBox * 0.5f;
  // The whole fall so far, less the box's corner, wrapped to the box: the shader adds each
  // flake's own place and wraps again.
  const float size[3] = {kBox.x, kBox.y, kBox.z}, corner[3] = {low.x, low.y, low.z};
  float offset[3];
  for (int c = 0; c < 3; ++c) offset[c] = static_cast<float>(wrap(time * kFall[c] - corner[c], size[c]));
  glUseProgram(program);
  setMat4(program, "uView", v.view);
  setMat4(program, "uProjection", v.projection);
  setVec3(program, "uBoxMin", low);
  setVec3(program, "uBoxSize", kBox);
  setVec3(program, "uOffset", {offset[0], offset[1], offset[2]});
  glUniform1f(glGetUniformLocation(program, "uSway"),
              static_cast<float>(2 * std::numbers::pi * wrap(time, kSwayPeriod) / kSwayPeriod));
  glUniform1f(glGetUniformLocation(program, "uPixel"), v.pixel);
  // One point a flake, sized by the vertex shader: a quarter of the vertices four corners
  // would cost, and on a software renderer each vertex is shaded on the drawing thread.
  glEnable(GL_PROGRAM_POINT_SIZE);
  glBindVertexArray(vao_);
  glDrawArrays(GL_POINTS, 0, kFlakes);
  glBindVertexArray(0);
  glDisable(GL_PROGRAM_POINT_SIZE);
}

}  // namespace lumora::rendering
