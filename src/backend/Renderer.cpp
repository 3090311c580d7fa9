#include "backend/Renderer.h"

#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>

#include "backend/KeptImage.h"
#include "backend/MeshCache.h"
#include "backend/ModelPicture.h"
#include "backend/RenderEffects.h"
#include "backend/RenderFrame.h"
#include "backend/RenderMath.h"
#include "backend/RenderShaders.h"
#include "backend/ShadowPasses.h"
#include "backend/WarmUp.h"
#include "engine/math/Quat.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Model.h"
#include "engine/road/Road.h"
#include "engine/scene/Camera.h"
#include "engine/scene/World.h"

namespace lumora {

using namespace rendering;

namespace {
constexpr int kMaxPicture = 1024;  // pixels across a model picture at most
}  // namespace

Renderer::Renderer(std::filesystem::path assetsDir, std::ostream& log)
    : log_(log),
      programs_(std::make_unique<Programs>()),
      meshes_(std::make_unique<MeshCache>(std::move(assetsDir))),
      shadows_(std::make_unique<ShadowPasses>(*programs_, log)),
      effects_(std::make_unique<Effects>(*programs_)),
      kept_(std::make_unique<KeptImage>(*programs_)),
      warmUp_(std::make_unique<WarmUp>()) {
  // A renderer without a GPU draws every sample of a multisampled frame itself: there edges
  // are smoothed by one pass over the finished frame instead.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  software_ = renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
              renderer.find("SwiftShader") != std::string::npos || renderer.find("swrast") != std::string::npos;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
}

Renderer::~Renderer() {
  for (auto& [key, texture] : pictures_) glDeleteTextures(1, &texture);
}

void Renderer::setKeepStill(bool keep) { kept_->setKeepStill(keep); }

int Renderer::samplesFor(int qualityLevel) {
  static constexpr int kSamples[] = {0, 0, 2, 4};
  return kSamples[std::clamp(qualityLevel, 0, 3)];
}

int Renderer::samplesAt(int quality) const { return software_ ? 0 : samplesFor(quality); }

void Renderer::preload(const World& world) { meshes_->preload(world); }

void Renderer::prepareTarget(int width, int height, int samples) {
  samples = std::min(samples, maxSamples_);
  if (target_ && target_->width == width && target_->height == height && target_->samples == samples) return;
  shown_ = nullptr;
  target_.reset();
  target_ = makeTarget(width, height, samples);
  if (!target_ && samples > 0) {
    log_ << "lumora: multisampling is not available here; drawing without it\n";
    maxSamples_ = 0;
    return prepareTarget(width, height, 0);
  }
  if (!target_)
    throw std::runtime_error("OpenGL cannot make a frame of " + std::to_string(width) + "x" + std::to_string(height));
}

// ---- One frame -----------------------------------------------------------------------------------

void Renderer::draw(const World& world, int width, int height) {
  render(world, width, height);
  show(width, height);
}

bool Renderer::render(const World& world, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  int quality = std::clamp(world.display().qualityLevel(), 0, 3);
  std::optional<WarmUp::Step> step = warmUp_->due(quality);
  if (step) warm(world, step->quality, step->passes);
  prepareTarget(width, height, samplesAt(quality));
  bool remade = shown_ != target_.get();  // a new size or multisampling: nothing of it is shown yet
  bool changed = drawScene(world, *target_, quality, 0) || remade;
  shown_ = target_.get();
  warmUp_->drawn(quality);
  // A software driver compiles its shaders on this thread and frees what it compiled them with:
  // after the frames that compile (the first at a size or quality, a warm-up) that memory goes
  // back to the system, or the next compile grows the process further.
  if (step || remade) malloc_trim(0);
  return changed;
}

void Renderer::show(int width, int height) {
  if (!shown_) return;
  // Onto the window (a multisampled frame is resolved on the way).
  width = std::min(std::max(width, 1), shown_->width);
  height = std::min(std::max(height, 1), shown_->height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  effects_->copyShown(*shown_, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::warm(const World& world, int quality, unsigned passes) {
  if (passes == WarmUp::kSmooth) {
    if (software_) effects_->warmSmoothing();  // where it runs: on the window, as the frame is shown
  } else if (passes & WarmUp::kPicture) {
    if (const Mesh* any = meshes_->any()) {
      GLuint texture = paintPicture(*programs_, *any, kWarmSize);
      glDeleteTextures(1, &texture);
    }
  } else if (auto target = makeTarget(kWarmSize, kWarmSize, std::min(samplesAt(quality), maxSamples_))) {
    drawScene(world, *target, quality, passes);
    if (passes & WarmUp::kMoving) {
      // The passes that draw a stretch of the frame or the shadow map again clear only that
      // stretch first; a software driver does that by drawing, with a shader of its own for each
      // format, compiled the first time (4 ms for the frame's, on the frame the car first casts
      // its shadow). The warm-up's frame is cleared all over, so a pixel of each is cleared here.
      clearWithin(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, ScreenRect{0, 0, 1, 1});
      glDisable(GL_SCISSOR_TEST);
      shadows_->warmClearWithin();
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::drawScene(const World& world, Target& target, int quality, unsigned warmPasses) {
  const bool warm = warmPasses != 0;
  const auto runs = [&](unsigned pass) { return !warm || (warmPasses & pass); };
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  const Camera* camera = Camera::main(world);
  if (!camera && !warm) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    kept_->forgetLastFrame();
    effects_->smoothNothing();
    return true;
  }

  // What the frame shows, gathered from the world. A warm-up draws one model, with maps of its
  // own: the kept ones stay as they are.
  Frame f;
  f.width = target.width;
  f.height = target.height;
  f.quality = quality;
  shadows_->useFor(warm);
  gather(world, camera, f);
  if (warm) WarmUp::keepOneToWarmWith(f);
  shadows_->fitSun(f);

  // What stands still comes from the kept image, drawn again only when what it holds changed.
  // A warm-up leaves it alone: the first frame at a quality drew it whole, with every pass it
  // needs; the warm-up's frame takes every model for a moving one.
  KeptImage::Plan plan = kept_->plan(f, target.samples, warm);
  if (!warm) {
    if (kept_->showsLastFrame(f, world, plan, target.samples)) return false;
    if (plan.redraw) kept_->redraw(f, plan, *shadows_, maxSamples_);
    kept_->copyInto(f, target, plan);
  }

  // What moves, over the image: its shadows over the still ones', the still models again where
  // those may fall, then the moving models and the see-through ones. A warm-up of the
  // see-through ones alone shades them as a frame would, with its own map.
  const bool moving = runs(WarmUp::kMoving);
  GLuint sunMap = !f.sun ? 0 : moving ? shadows_->drawMoving(f, plan.moving, plan.redraw) : shadows_->stillTexture();
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  useModelProgram(*programs_, f, f.viewProjection, sunMap);
  if (moving) {
    if (shadows_->hasMovingShadows(sunMap)) ShadowPasses::drawReceivers(f, plan.kept, plan.moving);
    drawModels(f, plan.moving);
  }
  if (runs(WarmUp::kSeeThrough)) drawSeeThrough(f);

  // Where the frame has no multisamples, the kept image was drawn with them and the moving
  // models' edges are smoothed where they stand, as the frame is shown.
  if (!warm && software_ && quality >= kShadowQuality) {
    effects_->smoothWhenShown(f, plan.moving);
  } else if (!warm) {
    effects_->smoothNothing();
  }
  if (runs(WarmUp::kBillboards)) effects_->drawBillboards(f, world, warm);
  if (runs(WarmUp::kSnow)) effects_->drawSnow(f, world, warm);
  glBindVertexArray(0);
  return true;
}

void Renderer::gather(const World& world, const Camera* camera, Frame& f) {
  if (camera) {
    // The camera is drawn where it is, not blended: its shake is set every frame, so its
    // placement is already this frame's.
    Lens lens = lensOf(*camera, static_cast<float>(f.width) / static_cast<float>(f.height));
    f.eye = lens.eye;
    f.axes = lens.axes;
    f.nearClip = lens.nearClip;
    f.farClip = lens.farClip;
    f.fieldOfView = lens.fieldOfView;
    f.background = camera->background;
  } else {
    f.axes = {Vec3::right(), Vec3::up(), Vec3::forward()};
  }
  lookFrom(f, f.eye, {0, 0});

  // The scene's light and fog (the first shown of each), its models by model, its bursts; each
  // kind walked in the order its objects were made, so instances and bursts keep the scene's order.
  const Light* light = world.shown<Light>().front();
  f.fog = world.shown<Fog>().front();
  struct Drawn {
    std::vector<Instance> instances;
    std::vector<ObjectId> objects;
  };
  std::map<std::string, Drawn> byModel;
  auto add = [&](const std::string& model, const GameObject& o, const Vec3& tint, float glow) {
    World::DrawnPlacement at = world.drawnPlacement(o);
    Drawn& d = byModel[model];
    d.instances.push_back(instanceFor(at.position, at.rotation, o.transform().lossyScale(), tint, glow));
    d.objects.push_back(o.id());
  };
  for (const Model* m : world.shown<Model>()) {
    if (m->model.empty()) continue;
    if (m->opacity < 1) {
      // See-through ones come last, blended over the rest (drawSeeThrough).
      World::DrawnPlacement at = world.drawnPlacement(m->gameObject());
      f.seeThrough.push_back({&meshes_->mesh(m->model),
                              instanceFor(at.position, at.rotation, m->transform().lossyScale(), m->color, m->glow),
                              std::clamp(m->opacity, 0.0f, 1.0f), std::clamp(m->whiten, 0.0f, 1.0f),
                              std::clamp(m->outline, 0.0f, 1.0f)});
    } else {
      add(m->model, m->gameObject(), m->color, m->glow);
    }
  }
  for (const Road* road : world.shown<Road>()) {
    if (!road->mesh().empty()) add(meshes_->roadMesh(*road), road->gameObject(), {1, 1, 1}, 0);
  }
  for (const ParticleSystem* p : world.shown<ParticleSystem>()) f.bursts.push_back(p);
  // A road rebuilt, or gone with its scene, leaves its old triangles behind: let them go.
  meshes_->forgetRoadsBut(byModel);
  for (auto& [name, drawn] : byModel) {
    const Mesh& m = meshes_->mesh(name);
    f.batches.push_back({&m, f.instances.size(), static_cast<GLsizei>(drawn.instances.size())});
    Vec3 centre = (m.low + m.high) * 0.5f, half = (m.high - m.low) * 0.5f;
    for (std::size_t k = 0; k < drawn.instances.size(); ++k) {
      const Instance& in = drawn.instances[k];
      f.instances.push_back(in);
      f.keys.push_back({drawn.objects[k], &m});
      PlacedBox box{placed(in, centre),
                    {turned(in, {half.x, 0, 0}), turned(in, {0, half.y, 0}), turned(in, {0, 0, half.z})}};
      f.boxes.push_back(box);
      if (in.glow <= 0 || f.quality < kHighQuality) continue;
      // A soft spot round each part, in the part's colour, about one and a half times its size.
      Vec3 tint{in.tint[0], in.tint[1], in.tint[2]};
      for (const Mesh::Part& part : m.parts) {
        Vec3 a = turned(in, part.half[0]), b = turned(in, part.half[1]), c = turned(in, part.half[2]);
        float radius = 1.6f * std::sqrt(dot(a, a) + dot(b, b) + dot(c, c)) + 0.05f;
        f.glows.push_back({placed(in, part.centre), part.color.scaled(tint), radius, std::min(in.glow, 1.0f)});
      }
    }
  }

  Lighting& l = f.lighting;
  if (light) {
    l.toward = -(light->transform().forward());
    l.color = light->color * light->intensity;
    l.ambient = light->ambient;
  }
  l.eye = f.eye;
  l.fogColor = f.fog ? f.fog->color : camera ? camera->background : Vec3{};
  if (f.fog) {
    l.fogStart = f.fog->start;
    l.fogEnd = f.fog->end;
  }
}

namespace {

// A dark edge round a see-through model: its far sides, drawn black a little larger than the
// model (from its own origin), show only as a rim round it, whatever lies behind.
void drawOutline(const Frame::SeeThrough& t) {
  constexpr float kGrowth = 1.07f;
  Instance hull = t.instance;
  for (int i = 0; i < 12; ++i) hull.model[i] *= kGrowth;  // the three axes; the place stays
  for (float& c : hull.tint) c = 0;
  hull.glow = 1;  // flat black: no light nor fog brightens it
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  t.mesh->upload(&hull, 1);
  glBlendColor(0, 0, 0, t.outline);
  glBindVertexArray(t.mesh->vao);
  glDrawArraysInstanced(GL_TRIANGLES, 0, t.mesh->vertices, 1);
  glDisable(GL_CULL_FACE);
}

}  // namespace

// See-through models (a ghost car), after every solid one, in the model program still bound:
// blended by their opacity, whitened as they ask, hidden by what stands in front of them, and
// hiding nothing behind. Pushed a little back, so a solid model in the same place (the car on the
// ghost at the start) keeps its own colours.
void Renderer::drawSeeThrough(const Frame& f) {
  if (f.seeThrough.empty()) return;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const GLint whiten = glGetUniformLocation(static_cast<GLuint>(program), "uWhiten");
  glEnable(GL_BLEND);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 8.0f);
  for (const Frame::SeeThrough& t : f.seeThrough) {
    if (t.outline > 0) drawOutline(t);
    t.mesh->upload(&t.instance, 1);
    glUniform1f(whiten, t.whiten);
    glBlendColor(0, 0, 0, t.opacity);
    glBindVertexArray(t.mesh->vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, t.mesh->vertices, 1);
  }
  glUniform1f(whiten, 0);  // the solid models drawn next in this program keep their colours
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

Image Renderer::capture() {
  Image img;
  if (!shown_) return img;
  Target& t = *target_;  // shown_ is it
  // Read back from a copy made as the window's is, smoothed alike.
  if (!t.copy) t.copy = makeTarget(t.width, t.height, 0);
  if (!t.copy) throw std::runtime_error("OpenGL cannot make a second frame to read the frame back from");
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.copy->fbo);
  effects_->copyShown(t, t.width, t.height);
  std::vector<std::uint8_t> rgba = t.copy->read();
  img.width = t.width;
  img.height = t.height;
  img.rgb.resize(static_cast<std::size_t>(t.width) * t.height * 3);
  for (int y = 0; y < t.height; ++y) {
    const std::uint8_t* src =
        rgba.data() + static_cast<std::size_t>(t.height - 1 - y) * t.width * 4;  // OpenGL: bottom row first
    std::uint8_t* dst = img.rgb.data() + static_cast<std::size_t>(y) * t.width * 3;
    for (int x = 0; x < t.width; ++x) {
      dst[x * 3 + 0] = src[x * 4 + 0];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return img;
}

// ---- Model pictures ------------------------------------------------------------------------------

unsigned Renderer::modelPicture(const std::string& model, int pixels) {
  pixels = std::clamp(pixels, 1, kMaxPicture);
  auto key = std::make_pair(model, pixels);
  if (auto it = pictures_.find(key); it != pictures_.end()) return it->second;
  SavedState saved;
  GLuint texture = paintPicture(*programs_, meshes_->mesh(model), pixels);
  pictures_.emplace(std::move(key), texture);
  return texture;
}

}  // namespace lumora
