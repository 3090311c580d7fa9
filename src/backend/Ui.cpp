#include "backend/Ui.h"

#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "backend/RenderMath.h"
#include "backend/UiIcons.h"
#include "backends/imgui_impl_opengl3.h"
#include "engine/anim/Animator.h"
#include "engine/input/Input.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/store/SaveStore.h"
#include "engine/text/Translate.h"
#include "engine/ui/MenuFocus.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "imgui.h"

namespace lumora {

namespace {

// Glyphs are baked at one of these sizes, picked by the frame's height, and scaled: large
// enough that labels stay sharp on a 4K screen, small enough to bake quickly.
constexpr float kAtlasSizes[] = {48, 72, 96};
float atlasPixelsFor(int height) {
  return height >= 1800 ? kAtlasSizes[2] : height >= 1200 ? kAtlasSizes[1] : kAtlasSizes[0];
}
constexpr float kTextReferenceLines = 720;  // Text::fontSize is in pixels at this height
constexpr float kButtonLabelSize = 28;      // a button's label without a Text, 720-line pixels

ImU32 colour(const Vec3& c, float alpha = 1) {
  auto ch = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  return ImGui::ColorConvertFloat4ToU32(ImVec4(ch(c.x), ch(c.y), ch(c.z), alpha));
}

/// The label a button shows: its own Text, else its first child's, else its name.
const Text* buttonLabel(World& world, GameObject& o) {
  if (auto* t = o.get<Text>()) return t;
  if (!o.children().empty()) {
    if (GameObject* first = world.get(o.children().front())) return first->get<Text>();
  }
  return nullptr;
}

/// A button without a Text shows its object's name, words split: "OpenShop" reads "Open Shop".
std::string spacedName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    bool upper = name[i] >= 'A' && name[i] <= 'Z';
    bool afterLower = i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z';
    if (upper && afterLower) out += ' ';
    out += name[i];
  }
  return out;
}

/// Fills a box, its corners rounded by `rounding` pixels.
void fillBox(ImDrawList& dl, const UiBox& b, ImU32 col, float rounding) {
  dl.AddRectFilled(ImVec2(b.left, b.top), ImVec2(b.left + b.width, b.top + b.height), col, rounding);
}

/// Below this share of its size a text set smaller to fit its box counts as not fitting.
constexpr float kSmallestFit = 0.7f;

/// Text centred in a box, at `pixels` high, wrapped to the box's width. A single line that,
/// wrapped, would overflow its box (a score grown long) stays on one line, set smaller to fit.
/// Words that neither way fit (a long sentence in a longer language) are wrapped and set as much
/// smaller as they need, down to kSmallestFit. Says how the text does not fit its box: "" when
/// it does.
std::string paintText(ImDrawList& dl, ImFont* font, const std::string& text, float pixels, ImU32 col, const UiBox& b) {
  if (text.empty()) return "";
  const float asked = pixels;
  std::string misfit;
  ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, b.width, text.c_str());
  if (size.y > b.height && text.find('\n') == std::string::npos) {
    ImVec2 line = font->CalcTextSizeA(pixels, FLT_MAX, 0, text.c_str());
    if (line.x > b.width) pixels *= 0.98f * b.width / line.x;
    size = font->CalcTextSizeA(pixels, FLT_MAX, 0, text.c_str());
  }
  if (pixels < kSmallestFit * asked || size.y > b.height) {
    for (float wrapped = asked; wrapped >= kSmallestFit * asked; wrapped *= 0.95f) {
      ImVec2 fitted = font->CalcTextSizeA(wrapped, FLT_MAX, b.width, text.c_str());
      if (fitted.y > b.height) continue;
      pixels = wrapped;
      size = fitted;
      break;
    }
  }
  if (pixels < kSmallestFit * asked) misfit = "set at " + std::to_string(static_cast<int>(100 * pixels / asked)) + "%";
  // Half a pixel of rounding is no overflow.
  if (size.y > b.height + 0.5f) misfit = "taller than its box";
  // A soft dark shadow keeps the words readable over snow, lit windows and the road alike.
  float off = std::max(1.0f, pixels / 22);
  ImU32 shadow = IM_COL32(0, 0, 0, static_cast<int>(150 * ImGui::ColorConvertU32ToFloat4(col).w));
  // Line by line, each centred on its own: the lines the text breaks into and those it wraps to.
  const float scale = pixels / font->FontSize;
  float y = b.top + (b.height - size.y) / 2;
  const char* end = text.c_str() + text.size();
  for (const char* line = text.c_str(); line <= end;) {
    const char* newline = std::find(line, end, '\n');
    const char* stop = font->CalcWordWrapPositionA(scale, line, newline, b.width);
    if (stop == line && stop < newline) {  // a word wider than the box: a whole character at least
      misfit = "a word cut";
      ++stop;
      while (stop < newline && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80) ++stop;
    }
    float width = font->CalcTextSizeA(pixels, FLT_MAX, 0, line, stop).x;
    ImVec2 pos(b.left + (b.width - width) / 2, y);
    dl.AddText(font, pixels, ImVec2(pos.x + off, pos.y + off), shadow, line, stop);
    dl.AddText(font, pixels, pos, col, line, stop);
    y += pixels;
    line = stop;
    while (line < newline && (*line == ' ' || *line == '\t')) ++line;  // a wrapped line's break
    if (line == newline) ++line;
  }
  return misfit;
}

}  // namespace

std::filesystem::path Ui::systemFont() {
  // A configuration of its own, read afresh, so that FONTCONFIG_FILE set since is followed.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book"));
  FcConfigSubstitute(config, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcFontSet* nearest = FcFontSort(config, wanted, FcTrue, nullptr, &result);
  std::filesystem::path found;
  // The nearest that ImGui reads: TrueType (stb_truetype), a file of its own.
  for (int i = 0; nearest && i < nearest->nfont && found.empty(); ++i) {
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(nearest->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        FcPatternGetString(nearest->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
      continue;
    }
    int index = 0;
    FcPatternGetInteger(nearest->fonts[i], FC_INDEX, 0, &index);
    if (std::string(reinterpret_cast<const char*>(format)) == "TrueType" && index == 0) {
      found = reinterpret_cast<const char*>(file);
    }
  }
  if (nearest) FcFontSetDestroy(nearest);
  FcPatternDestroy(wanted);
  FcConfigDestroy(config);
  return found;
}

Ui::Ui(std::ostream& log, std::filesystem::path fontFile) : log_(log), fontFile_(std::move(fontFile)) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the player's files
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplOpenGL3_Init("#version 330");
  bakeFont(kAtlasSizes[0]);
}

const unsigned short* Ui::glyphRanges() {
  static_assert(sizeof(ImWchar) == sizeof(unsigned short), "ImGui's 16-bit characters");
  static const ImWchar kGlyphs[] = {0x0020, 0x017F,  // Latin-1 and Latin Extended-A
                                    0x2010, 0x2027,  // dashes, quotation marks, the ellipsis
                                    0x202F, 0x202F,  // the narrow no-break space between thousands
                                    0x2039, 0x203A,  // single guillemets
                                    0x20AC, 0x20AC,  // the euro
                                    0x2190, 0x2193,  // the arrows that name the arrow keys
                                    0};
  return kGlyphs;
}

void Ui::bakeFont(float pixels) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  font_ = nullptr;
  std::error_code ec;
  if (!fontFile_.empty() && std::filesystem::exists(fontFile_, ec)) {
    font_ = io.Fonts->AddFontFromFileTTF(fontFile_.c_str(), pixels, nullptr, glyphRanges());
  }
  if (!font_) {
    if (!fontMissingSaid_) {
      log_ << "lumora: "
           << (fontFile_.empty() ? std::string("fontconfig knows no TrueType font")
                                 : "font " + fontFile_.string() + " not found")
           << " (package fonts-dejavu-core); using the built-in one\n";
      fontMissingSaid_ = true;
    }
    ImFontConfig cfg;
    cfg.SizePixels = pixels;
    font_ = io.Fonts->AddFontDefault(&cfg);
  }
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  atlasPixels_ = pixels;
}

Ui::~Ui() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

// ---- one frame ----

void Ui::draw(World& world, int width, int height, bool paused, float pointerScale) {
  build(world, width, height, paused, pointerScale);
  paint(width, height);
}

void Ui::fit(const std::string& where, const std::string& text, const std::string& how) {
  if (!how.empty()) misfits_.push_back({where, text, how});
}

bool Ui::build(World& world, int width, int height, bool paused, float pointerScale) {
  misfits_.clear();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = 1.0f / 60;
  if (float pixels = atlasPixelsFor(height); pixels != atlasPixels_) bakeFont(pixels);

  // The pointer, from Input: bottom-left origin there, top-left here. A click that came down and
  // up before one frame shows as down in this frame and up in the next, so ImGui sees it.
  const Input& in = world.input();
  Vec2 p = in.pointerPosition();
  io.MousePos = ImVec2(p.x * pointerScale, static_cast<float>(height) - p.y * pointerScale);
  bool down = in.button(0);
  if (releasePending_) {
    down = false;
    releasePending_ = false;
  } else if (!paused && in.buttonDown(0) && in.buttonUp(0) && !down) {
    down = true;
    releasePending_ = true;
  }
  io.MouseDown[0] = down;

  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##lumora-ui", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse);
  if (paused) ImGui::BeginDisabled();
  paintObjects(world, width, height);
  paintCrossfades(world, width, height);
  if (world.store().failing()) paintUnsavedNotice(width, height);
  if (replayBanner_) paintReplayBanner(width, height);
  if (paused) {
    ImGui::EndDisabled();
    paintPaused(width, height);
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::Render();
  std::uint64_t digest = drawDigest() ^ (static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint32_t>(height));
  bool changed = digest != lastDigest_;
  lastDigest_ = digest;
  return changed;
}

void Ui::paint(int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// FNV-1a over the bytes ImGui would send to OpenGL: two frames with the same digest paint the
// same pixels (the font atlas is rebaked only with a new height, which the digest also holds).
std::uint64_t Ui::drawDigest() {
  std::uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  const ImDrawData* data = ImGui::GetDrawData();
  if (!data) return h;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof cmd.ClipRect);
      mix(&cmd.TextureId, sizeof cmd.TextureId);
      mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
      mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
      mix(&cmd.ElemCount, sizeof cmd.ElemCount);
    }
  }
  return h;
}

// The whole picture dims, and the words stand on a plate of their own: over a menu or the card
// after a run they would otherwise cross words that then neither could be read.
void Ui::paintPaused(int width, int height) {
  ImDrawList& dl = *ImGui::GetForegroundDrawList();
  const float scale = UiRect::scaleFor(width, height);
  dl.AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)), IM_COL32(0, 0, 0, 140));
  const float w = 900 * scale, h = 300 * scale;
  UiBox plate{(static_cast<float>(width) - w) / 2, (static_cast<float>(height) - h) / 2, w, h, scale};
  fillBox(dl, plate, IM_COL32(14, 20, 34, 255), 18 * scale);
  UiBox title = plate;
  title.height = 190 * scale;
  fit("Paused", tr("Paused"), paintText(dl, font_, tr("Paused"), 120 * scale, IM_COL32(255, 255, 255, 255), title));
  UiBox hint = plate;
  hint.top += 180 * scale;
  hint.height = 90 * scale;
  fit("PausedHint", pausedHint_, paintText(dl, font_, pausedHint_, 36 * scale, IM_COL32(220, 226, 240, 255), hint));
}

// A replay says so at the top of the screen, over everything but the pause: what run it is, how
// far it has come, and its keys.
void Ui::paintReplayBanner(int width, int height) {
  ImDrawList& dl = *ImGui::GetForegroundDrawList();
  const float scale = UiRect::scaleFor(width, height);
  const ReplayBanner& r = *replayBanner_;
  const float w = 1100 * scale, h = 150 * scale;
  UiBox plate{(static_cast<float>(width) - w) / 2, 8 * scale, w, h, scale};
  fillBox(dl, plate, IM_COL32(14, 20, 34, 225), 14 * scale);
  UiBox line{plate.left + 20 * scale, plate.top + 6 * scale, 300 * scale, 56 * scale, scale};
  fit("ReplayTitle", r.title, paintText(dl, font_, tr(r.title.c_str()), 44 * scale, IM_COL32(255, 214, 77, 255), line));
  UiBox run{plate.left + 320 * scale, plate.top + 6 * scale, w - 340 * scale, 56 * scale, scale};
  fit("ReplayRun", r.run, paintText(dl, font_, r.run, 28 * scale, IM_COL32(230, 235, 250, 255), run));
  // The bar, and the time beside it.
  const float barLeft = plate.left + 24 * scale, barTop = plate.top + 72 * scale, barWidth = w - 300 * scale;
  const float barHeight = 18 * scale, done = std::clamp(r.progress, 0.0f, 1.0f);
  dl.AddRectFilled(ImVec2(barLeft, barTop), ImVec2(barLeft + barWidth, barTop + barHeight), IM_COL32(60, 70, 96, 255),
                   barHeight / 2);
  if (done > 0)
    dl.AddRectFilled(ImVec2(barLeft, barTop), ImVec2(barLeft + barWidth * done, barTop + barHeight),
                     IM_COL32(255, 214, 77, 255), barHeight / 2);
  UiBox time{barLeft + barWidth + 10 * scale, barTop - 14 * scale, 250 * scale, 46 * scale, scale};
  fit("ReplayTime", r.time, paintText(dl, font_, r.time, 28 * scale, IM_COL32(230, 235, 250, 255), time));
  UiBox keys{plate.left, plate.top + 100 * scale, w, 44 * scale, scale};
  fit("ReplayKeys", r.keys, paintText(dl, font_, r.keys, 24 * scale, IM_COL32(200, 208, 228, 255), keys));
}

// A player who starts the game from the desktop never sees stderr, where the reason is: the
// notice stays at the top of the screen, clear of the menus, for as long as nothing is saved.
void Ui::paintUnsavedNotice(int width, int height) {
  const float scale = UiRect::scaleFor(width, height);
  const float w = 480 * scale, h = 44 * scale;
  UiBox box{(static_cast<float>(width) - w) / 2, 10 * scale, w, h, scale};
  ImDrawList& dl = *ImGui::GetForegroundDrawList();
  fillBox(dl, box, IM_COL32(60, 16, 16, 190), h / 2);
  const char* unsaved = tr("Progress is not being saved");
  fit("UnsavedNotice", unsaved, paintText(dl, font_, unsaved, 28 * scale, IM_COL32(255, 214, 150, 255), box));
}

namespace {

/// A notice: painted above every open panel, and never faded or blocked by one.
bool isNotice(const GameObject& o) {
  const auto* rect = o.get<UiRect>();
  return rect && rect->notice;
}

/// A panel: a laid-out object that is no widget itself, only the frame of its parts.
bool isPanel(const GameObject& o) {
  return o.get<UiRect>() && !o.get<Button>() && !o.get<Slider>() && !o.get<Text>() && !o.get<Picture>();
}

/// A cross-fade picture is drawn over everything, after the rest.
bool isCrossfade(const GameObject& o) { return o.get<Picture>() && o.get<Animator>(); }

/// Model pictures come in a few sizes, so a resized window does not make a new one each frame.
int picturePixels(float side) {
  int pixels = 64;
  while (static_cast<float>(pixels) < side && pixels < 1024) pixels *= 2;
  return pixels;
}

// What ImGui saw happen to the button just made, posted for the next step: a press when the
// pointer came down on it, a release when it came up, and a click when it came up still on it.
void postButtonEvents(World& world, ObjectRef ref) {
  if (ImGui::IsItemActivated()) postOutsideCall(world, ref, "Button", "press");
  if (ImGui::IsItemDeactivated()) {
    postOutsideCall(world, ref, "Button", "release");
    if (ImGui::IsItemHovered()) postOutsideCall(world, ref, "Button", "click");
  }
}

/// Whether `text` has anything to read: a label cleared to " " stands empty.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

// What is laid out is painted in three layers, bottom up: the screen under the newest open panel,
// that panel with its parts, and the notices.
enum Layer { kScreenLayer, kTopPanelLayer, kNoticeLayer, kLayerCount };

}  // namespace

void Ui::paintObjects(World& world, int width, int height) {
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  std::vector<GameObject*> objects;  // in the order made: the later painted over the earlier
  for (UiRect* rect : world.shown<UiRect>()) {
    GameObject* o = &rect->gameObject();
    if (!o->destroyed() && (objects.empty() || objects.back() != o)) objects.push_back(o);
  }
  // The newest shown panel is on top: it gets a backdrop, and only its own parts and the notices
  // take the pointer, so the controls under an open menu cannot be pressed through it.
  const GameObject* topPanel = MenuFocus::topPanel(world);
  auto layerOf = [&](const GameObject* o) {
    return isNotice(*o) ? kNoticeLayer : topPanel && MenuFocus::isPartOf(o, topPanel) ? kTopPanelLayer : kScreenLayer;
  };
  // The first item under the pointer takes it, so the layers are handed to ImGui top first, each
  // painted into its own channel: a notice that is a button is pressed where it stands over a
  // menu, and nothing under the menu gets in the way of the menu's own buttons. A notice that is
  // only words takes no pointer at all.
  dl.ChannelsSplit(kLayerCount);
  for (int layer = kNoticeLayer; layer >= kScreenLayer; --layer) {
    dl.ChannelsSetCurrent(layer);
    for (GameObject* o : objects) {
      if (layerOf(o) == layer) paintObject(world, *o, dl, width, height, topPanel && layer == kScreenLayer);
    }
  }
  dl.ChannelsMerge();
}

/// One laid-out object as its painter needs it this frame.
struct Ui::Placed {
  ImDrawList& dl;
  UiBox box;        // where it stands, in drawable pixels
  float lineScale;  // drawable pixels per pixel of the 720-line text reference
  bool underPanel;  // it lies under the open panel
  float opacity;    // its own and its ancestors' opacity, 0..1
  /// What lies under an open panel is shown faded, and is out of reach.
  float fade() const { return (underPanel ? 0.4f : 1.0f) * opacity; }
  /// `col` as faded by the object's opacity.
  ImU32 faded(ImU32 col) const {
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(col);
    c.w *= opacity;
    return ImGui::ColorConvertFloat4ToU32(c);
  }
};

void Ui::paintObject(World& world, GameObject& o, ImDrawList& dl, int width, int height, bool underPanel) {
  // What has faded out altogether is neither drawn nor pressed.
  const float opacity = UiRect::opacityOf(o);
  if (!(opacity > 0)) return;
  std::optional<UiBox> placed = place(world, *o.get<UiRect>(), o, width, height);
  if (!placed) return;
  const UiBox& b = *placed;
  if (b.width <= 0 || b.height <= 0) return;
  const Placed at{dl, b, static_cast<float>(height) / kTextReferenceLines, underPanel, opacity};
  if (isPanel(o)) {
    paintPanel(at);
    return;
  }
  ImGui::PushID(static_cast<int>(o.id().index));
  ImGui::SetCursorScreenPos(ImVec2(b.left, b.top));
  if (auto* button = o.get<Button>()) {
    paintButton(world, o, *button, at);
  } else if (auto* slider = o.get<Slider>()) {
    paintSlider(world, o, *slider, at);
  } else if (auto* text = o.get<Text>()) {
    paintLabel(o, *text, at);
  } else if (auto* picture = o.get<Picture>(); picture && !isCrossfade(o)) {
    paintPicture(dl, *picture, b, at.fade());
  }
  ImGui::PopID();
}

// Every open panel has a backdrop; the one on top nearly hides what lies under it.
void Ui::paintPanel(const Placed& at) {
  ImU32 fill = at.underPanel ? IM_COL32(14, 20, 34, 215) : IM_COL32(14, 20, 34, 242);
  fillBox(at.dl, at.box, at.faded(fill), 14 * at.box.scale);
}

// A box marked inWorld stands where the main camera sees its object (nowhere without a camera,
// or when the object is behind it), on the renderer's own view of the scene.
std::optional<UiBox> Ui::place(World& world, const UiRect& rect, const GameObject& o, int width, int height) {
  if (!rect.inWorld) return rect.place(width, height);
  const Camera* camera = Camera::main(world);
  if (!camera) return std::nullopt;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const rendering::Mat4 viewProjection = rendering::viewProjectionOf(rendering::lensOf(*camera, aspect), aspect);
  std::optional<Vec2> at = rendering::screenPoint(viewProjection, o.transform().position(), static_cast<float>(width),
                                                  static_cast<float>(height));
  if (!at) return std::nullopt;
  return rect.placeAround(*at, width, height);
}

// An invisible ImGui button takes the pointer; the box, picture and words are painted over it.
void Ui::paintButton(World& world, GameObject& o, const Button& button, const Placed& at) {
  const UiBox& b = at.box;
  bool enabled = button.interactable && !at.underPanel;
  if (!enabled) ImGui::BeginDisabled();
  ImGui::InvisibleButton("##button", ImVec2(b.width, b.height));
  bool hovered = ImGui::IsItemHovered(), held = ImGui::IsItemActive();
  ImU32 fill = at.underPanel ? IM_COL32(30, 38, 58, 100)
               : !enabled    ? IM_COL32(70, 70, 74, 200)
               : held        ? IM_COL32(70, 96, 150, 240)
               : hovered     ? IM_COL32(52, 70, 110, 235)
                             : IM_COL32(30, 38, 58, 230);
  fillBox(at.dl, b, at.faded(fill), 8 * b.scale);
  paintButtonFace(world, o, at, enabled ? at.opacity : 0.45f * at.fade());
  if (enabled) postButtonEvents(world, o.ref());
  if (!enabled) ImGui::EndDisabled();
  paintFocusRing(o, at);
}

// Gold and white, thick enough to find at a glance on any of the buttons' fills.
void Ui::paintFocusRing(GameObject& o, const Placed& at) {
  if (focused_.get() != &o || at.underPanel) return;
  const UiBox& b = at.box;
  const float pad = 5 * b.scale, rounding = 10 * b.scale;
  ImVec2 min(b.left - pad, b.top - pad), max(b.left + b.width + pad, b.top + b.height + pad);
  at.dl.AddRect(min, max, at.faded(IM_COL32(255, 214, 77, 255)), rounding, 0, std::max(2.0f, 5 * b.scale));
  at.dl.AddRect(ImVec2(min.x + 3 * b.scale, min.y + 3 * b.scale), ImVec2(max.x - 3 * b.scale, max.y - 3 * b.scale),
                at.faded(IM_COL32(255, 255, 255, 200)), rounding, 0, std::max(1.0f, 1.5f * b.scale));
}

// A button's picture stands inset from its edges, its words over it; a button with neither a
// Text nor a Picture reads its object's name.
void Ui::paintButtonFace(World& world, GameObject& o, const Placed& at, float alpha) {
  const UiBox& b = at.box;
  const Text* label = buttonLabel(world, o);
  const Picture* picture = o.get<Picture>();
  if (picture) {
    float inset = 0.1f * std::min(b.width, b.height);
    paintPicture(at.dl, *picture,
                 UiBox{b.left + inset, b.top + inset, b.width - 2 * inset, b.height - 2 * inset, b.scale}, alpha);
  }
  if (label || !picture) {
    std::string text = label ? label->shown() : spacedName(o.name());
    float px = (label ? label->fontSize : kButtonLabelSize) * at.lineScale;
    fit(o.name(), text, paintText(at.dl, font_, text, px, colour(label ? label->color : Vec3{1, 1, 1}, alpha), b));
  }
}

// ImGui's own slider, its numbers half the box high; a range of ten or more shows whole numbers.
void Ui::paintSlider(World& world, GameObject& o, const Slider& slider, const Placed& at) {
  const UiBox& b = at.box;
  if (at.underPanel) ImGui::BeginDisabled();
  ImGui::SetWindowFontScale(std::max(b.height * 0.5f, 1.0f) / atlasPixels_);
  ImGui::PushItemWidth(b.width);
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * at.opacity);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(4 * b.scale, std::max(0.0f, (b.height - ImGui::GetFontSize()) / 2)));
  bool moved = false;
  float v = slider.value;
  if (slider.showPercent) {
    // Dragged in percent of the range; what is posted is the slider's own value.
    float percent = slider.share() * 100;
    // TRANSLATORS: a volume slider's share of its range, "50%"; {n} is the number.
    std::string pattern = tr("{n}%");
    // A printf format for ImGui: the language's own "%" doubled, then the number's conversion.
    for (std::size_t mark = pattern.find('%'); mark != std::string::npos; mark = pattern.find('%', mark + 2))
      pattern.insert(mark, 1, '%');
    moved = ImGui::SliderFloat("##slider", &percent, 0, 100, fillIn(pattern, {{"n", "%.0f"}}).c_str());
    v = slider.minValue + percent / 100 * (slider.maxValue - slider.minValue);
  } else {
    moved = ImGui::SliderFloat("##slider", &v, std::min(slider.minValue, slider.maxValue),
                               std::max(slider.minValue, slider.maxValue),
                               std::fabs(slider.maxValue - slider.minValue) >= 10 ? "%.0f" : "%.2f");
  }
  if (moved) postOutsideCall(world, o.ref(), "Slider", "setValue", v);
  ImGui::PopStyleVar(2);
  ImGui::PopItemWidth();
  ImGui::SetWindowFontScale(1);
  if (at.underPanel) ImGui::EndDisabled();
  paintFocusRing(o, at);
}

// Words, over the object's picture when it has one; a notice's words get a backdrop of their own.
void Ui::paintLabel(const GameObject& o, const Text& text, const Placed& at) {
  float px = text.fontSize * at.lineScale;
  const std::string words = text.shown();
  if (isNotice(o) && !blank(words))
    paintNoticeBackdrop(at.dl, words, px, colour(text.color, 0.7f * at.opacity), at.box, at.opacity);
  if (auto* picture = o.get<Picture>()) paintPicture(at.dl, *picture, at.box, at.fade());
  fit(o.name(), words, paintText(at.dl, font_, words, px, colour(text.color, at.fade()), at.box));
}

// A notice may stand over anything: a menu's words, the snow, the road. A dark box fitted round
// its words, edged in their colour, keeps them readable on all of them and sets them off a menu.
void Ui::paintNoticeBackdrop(ImDrawList& dl, const std::string& text, float pixels, ImU32 edge, const UiBox& b,
                             float opacity) {
  ImVec2 size = font_->CalcTextSizeA(pixels, FLT_MAX, b.width, text.c_str());
  float w = std::min(b.width, size.x + 1.2f * pixels), h = size.y + 0.5f * pixels;
  ImVec2 min(b.left + (b.width - w) / 2, b.top + (b.height - h) / 2), max(min.x + w, min.y + h);
  float rounding = std::min(h / 2, 16 * b.scale);
  dl.AddRectFilled(min, max, IM_COL32(14, 20, 34, static_cast<int>(230 * opacity)), rounding);
  dl.AddRect(min, max, edge, rounding, 0, std::max(1.0f, 2 * b.scale));
}

void Ui::paintPicture(ImDrawList& dl, const Picture& picture, const UiBox& b, float alpha) {
  alpha *= std::clamp(picture.alpha, 0.0f, 1.0f);
  if (alpha <= 0) return;
  if (!picture.model.empty()) {
    if (!pictures_) return;
    float side = std::min(b.width, b.height);
    unsigned texture = pictures_(picture.model, picturePixels(side));
    ImVec2 min(b.left + (b.width - side) / 2, b.top + (b.height - side) / 2);
    // OpenGL's rows run bottom up: flip the picture's v.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): ImGui carries OpenGL texture names as pointers
    dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), min,
                ImVec2(min.x + side, min.y + side), ImVec2(0, 1), ImVec2(1, 0), colour(picture.color, alpha));
    return;
  }
  if (!picture.icon.empty()) {
    if (paintIcon(dl, picture.icon, b, colour(picture.color, alpha))) return;
    if (unknownIcons_.insert(picture.icon).second) {
      log_ << "lumora: no icon \"" << picture.icon
           << "\" (there are: lock, left, right, gift, openGift, star); drawing a plain box\n";
    }
  }
  fillBox(dl, b, colour(picture.color, alpha), 6 * b.scale);
}

void Ui::paintCrossfades(World& world, int width, int height) {
  ImDrawList& dl = *ImGui::GetForegroundDrawList();
  double now = world.time().now;
  float covered = 0;
  std::vector<FadeStart> shown;
  const GameObject* previous = nullptr;  // an object's pictures stand next to each other in the walk
  for (Picture* picture : world.shown<Picture>()) {
    GameObject* o = &picture->gameObject();
    if (o == previous) continue;
    previous = o;
    if (o->destroyed() || !isCrossfade(*o)) continue;
    // A picture new to the screen (the one of a scene loaded in the middle of a cross-fade) takes
    // over where the screen was, and fades on from there when its triggers come.
    float from = screenFade_;
    for (const FadeStart& f : fadeStarts_) {
      if (f.crossfade == o->id()) from = f.level;
    }
    shown.push_back({o->id(), from});
    auto* rect = o->get<UiRect>();
    float level = o->get<Animator>()->fadeLevel(now, from);
    covered = std::max(covered, level);
    UiBox b = rect ? rect->place(width, height) : UiBox{0, 0, static_cast<float>(width), static_cast<float>(height), 1};
    paintPicture(dl, *o->get<Picture>(), b, level);
  }
  fadeStarts_ = std::move(shown);
  screenFade_ = covered;
}

Image Ui::capture(int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  img.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;  // bottom row first
    std::uint8_t* dst = img.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src[x * 4 + c];
    }
  }
  return img;
}

}  // namespace lumora
