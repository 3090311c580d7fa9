#include "backend/RenderShaders.h"

#include <stdexcept>
#include <string>

namespace lumora::rendering {

namespace {

const char* kModelVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec3 iTint;
layout(location = 11) in float iGlow;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vColor;
out float vGlow;
void main() {
  vec4 world = iModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = iNormal * aNormal;
  vColor = aColor * iTint;
  vGlow = clamp(iGlow, 0.0, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// A glowing part shows its own colour: no shading, no shadow, no fog. Shadows: the sun's share of
// the light is one filtered look into the shadow map (a 2 × 2 comparison, which the driver
// blends: an edge about a texel soft), fading out before the end of the stretch the map covers.
// The point is pushed a little off its surface along the normal, more where the light grazes
// it: with the map holding the far sides of the solids this keeps lit surfaces free of acne
// without lifting shadows off the objects that cast them.
const char* kModelFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vColor;
in float vGlow;
uniform vec3 uTowardLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform float uWhiten;  // 0..1: how far the colours go toward white (a ghost); 0 for solid models
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;  // world to the map: x, y and depth 0..1
uniform vec3 uShadow;        // one texel of the map in world units; where shadows start and end fading out
float sunShare(vec3 n, float facing, float distance) {
  if (facing <= 0.0 || distance >= uShadow.z || vGlow >= 1.0) return 1.0;
  vec3 p = vWorld + n * (uShadow.x * (0.75 + 1.5 * (1.0 - facing)));
  vec3 c = (uShadowMatrix * vec4(p, 1.0)).xyz;
  if (c.z >= 1.0 || any(lessThan(c.xy, vec2(0.0))) || any(greaterThan(c.xy, vec2(1.0)))) return 1.0;
  return mix(texture(uShadowMap, c), 1.0, smoothstep(uShadow.y, uShadow.z, distance));
}
#endif
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float facing = dot(n, uTowardLight);
  float distance = length(vWorld - uEye);
  float direct = max(facing, 0.0);
#ifdef SHADOWS
  direct *= sunShare(n, facing, distance);
#endif
  vec3 base = mix(vColor, vec3(1.0), uWhiten);
  vec3 lit = base * (uAmbient + uLightColor * direct);
  float fog = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
  fragColor = vec4(mix(mix(lit, uFogColor, fog), base, vGlow), 1.0);
}
)";

const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * (iModel * vec4(aPosition, 1.0)); }
)";

const char* kDepthFragment = R"(
void main() {}
)";

// Particles are flat squares (soft 0); halos are soft round spots (soft 1), added to the frame.
// Each is two triangles making a square that faces the eye, or (uPoints) one point as large as
// that square is on the screen at its depth.
const char* kBillboardVertex = R"(
layout(location = 0) in vec3 aPosition;  // a corner; a point's centre
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aCorner;  // x, y: -1..1 across the quad (a point: x half its side); z: softness 0..1
uniform mat4 uViewProjection;
uniform float uPixel;  // world size of one pixel one unit in front of the eye
uniform bool uPoints;
out vec4 vColor;
out vec3 vCorner;
void main() {
  vColor = aColor;
  vCorner = aCorner;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  if (uPoints) gl_PointSize = 2.0 * aCorner.x / (uPixel * gl_Position.w);
}
)";

const char* kBillboardFragment = R"(
in vec4 vColor;
in vec3 vCorner;
uniform bool uPoints;
out vec4 fragColor;
void main() {
  vec2 corner = uPoints ? gl_PointCoord * 2.0 - 1.0 : vCorner.xy;
  float r2 = dot(corner, corner);
  float spot = max(1.0 - r2, 0.0);
  fragColor = vec4(vColor.rgb, vColor.a * mix(1.0, spot * spot * spot, vCorner.z));
}
)";

// Each flake's place in a box that travels with the camera: its seed spreads the flakes through
// the box, the whole snowfall moves by uOffset (falling and drifting with the wind, wrapped to
// the box on the CPU in double precision) and every flake sways on its own phase. Flakes fade
// in and out at the box's faces (where they wrap round) and right in front of the eye, and are
// never drawn smaller than about a pixel, so far ones still read as snow and do not flicker.
// A flake is one point, a square facing the eye: its side is what its size in the world spans
// on the screen at its depth. One that would not show (faded out) is put outside the view.
const char* kSnowVertex = R"(
layout(location = 0) in vec4 aSeed;  // x, y, z: place in the box 0..1; w: phase and size 0..1
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec3 uBoxMin;
uniform vec3 uBoxSize;
uniform vec3 uOffset;
uniform float uSway;       // radians of the sway's cycle, 0..2 pi
uniform float uPixel;      // world size of one pixel one unit in front of the eye
out float vAlpha;
void main() {
  vec3 inBox = mod(aSeed.xyz * uBoxSize + uOffset, uBoxSize);
  float phase = aSeed.w * 6.2831853;
  vec3 p = uBoxMin + inBox + vec3(0.3 * sin(uSway + phase), 0.0, 0.3 * cos(2.0 * uSway + phase * 1.7));
  vec3 rel = inBox / uBoxSize;
  vec3 edge = min(rel, 1.0 - rel);
  vec4 eye = uView * vec4(p, 1.0);
  float depth = -eye.z;
  float radius = max(0.02 + 0.03 * fract(aSeed.w * 13.7), 0.9 * uPixel * max(depth, 0.0));
  vAlpha = smoothstep(0.0, 0.06, min(edge.x, min(edge.y, edge.z))) * smoothstep(1.0, 2.5, depth);
  gl_PointSize = 2.0 * radius / (uPixel * max(depth, 1.0));
  gl_Position = vAlpha > 0.0 ? uProjection * eye : vec4(2.0, 2.0, 2.0, 1.0);
}
)";

const char* kSnowFragment = R"(
in float vAlpha;
out vec4 fragColor;
void main() {
  vec2 corner = gl_PointCoord * 2.0 - 1.0;
  float spot = max(1.0 - dot(corner, corner), 0.0);
  fragColor = vec4(0.96, 0.97, 1.0, vAlpha * min(1.0, 1.6 * spot));
}
)";

// Edges smoothed after the frame is drawn, where multisampling would cost too much (a software
// renderer): where the brightness steps sharply, the pixel is blended along the edge.
const char* kSmoothVertex = R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kSmoothFragment = R"(
in vec2 vUv;
uniform sampler2D uFrame;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(vec2 uv) { return texture(uFrame, uv).rgb; }
void main() {
  vec3 m = at(vUv);
  float lm = luma(m);
  float nw = luma(at(vUv + vec2(-1.0, 1.0) * uTexel)), ne = luma(at(vUv + vec2(1.0, 1.0) * uTexel));
  float sw = luma(at(vUv + vec2(-1.0, -1.0) * uTexel)), se = luma(at(vUv + vec2(1.0, -1.0) * uTexel));
  float lo = min(lm, min(min(nw, ne), min(sw, se))), hi = max(lm, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(0.04, hi * 0.125)) {
    fragColor = vec4(m, 1.0);
    return;
  }
  vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
  vec3 near = 0.5 * (at(vUv - dir / 6.0) + at(vUv + dir / 6.0));
  vec3 far = 0.5 * near + 0.25 * (at(vUv - dir * 0.5) + at(vUv + dir * 0.5));
  float lf = luma(far);
  fragColor = vec4(lf < lo || lf > hi ? near : far, 1.0);
}
)";

GLuint compile(GLenum kind, const char* source, const char* defines) {
  const char* parts[] = {"#version 330 core\n", defines, source};
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("OpenGL refused a shader: ") + log);
  }
  return s;
}

GLuint link(const char* vertex, const char* fragment, const char* defines = "") {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, defines), fs = compile(GL_FRAGMENT_SHADER, fragment, defines);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("OpenGL refused to link shaders: ") + log);
  }
  return p;
}

}  // namespace

Programs::Programs() {
  try {
    model = link(kModelVertex, kModelFragment);
    shadowed = link(kModelVertex, kModelFragment, "#define SHADOWS 1\n");
    depth = link(kDepthVertex, kDepthFragment);
    billboard = link(kBillboardVertex, kBillboardFragment);
    snow = link(kSnowVertex, kSnowFragment);
    smooth = link(kSmoothVertex, kSmoothFragment);
  } catch (...) {
    release();
    throw;
  }
  glUseProgram(shadowed);
  glUniform1i(glGetUniformLocation(shadowed, "uShadowMap"), kShadowUnit);
  glUseProgram(smooth);
  glUniform1i(glGetUniformLocation(smooth, "uFrame"), 0);
  glUseProgram(0);
}

Programs::~Programs() { release(); }

void Programs::release() {
  for (GLuint* p : {&model, &shadowed, &depth, &billboard, &snow, &smooth}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
}

}  // namespace lumora::rendering
