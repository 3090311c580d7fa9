#include "engine/ui/MenuFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"

namespace lumora {

namespace {

bool isPanel(const GameObject& o) {
  const auto* rect = o.get<UiRect>();
  return rect && !rect->notice && !o.get<Button>() && !o.get<Slider>() && !o.get<Text>() && !o.get<Picture>();
}

// Where an object stands on the reference layout, top-left origin: the same for every window size.
UiBox referenceBox(const GameObject& o) {
  return o.get<UiRect>()->place(static_cast<int>(UiRect::kReferenceWidth), static_cast<int>(UiRect::kReferenceHeight));
}

float centreX(const UiBox& b) { return b.left + b.width / 2; }
float centreY(const UiBox& b) { return b.top + b.height / 2; }

// What a focus key can land on: a shown, pressable button that does something when clicked (the
// on-screen arrows only steer while held), or a slider; on the screen, and not faded out.
bool focusable(const GameObject& o) {
  const auto* rect = o.get<UiRect>();
  if (!rect || rect->inWorld || rect->notice || !(UiRect::opacityOf(o) > 0) || o.destroyed()) return false;
  if (o.get<Slider>()) return true;
  const auto* button = o.get<Button>();
  return button && button->interactable && !button->onClick.empty();
}

}  // namespace

void postOutsideCall(World& world, ObjectRef ref, const char* type, const char* operation,
                     std::optional<float> argument) {
  world.post([&world, ref, type, operation, argument] {
    GameObject* target = ref.get();
    if (!target || !target->shown()) return;
    OutsideCall call{.path = {}, .ordinal = 0, .type = type, .operation = operation, .argument = argument};
    world.describeTarget(*target, call);
    world.deliver(call);
  });
}

bool MenuFocus::isPartOf(const GameObject* o, const GameObject* panel) {
  for (; o; o = o->parent()) {
    if (o == panel) return true;
  }
  return false;
}

GameObject* MenuFocus::topPanel(const World& world) {
  GameObject* top = nullptr;
  for (UiRect* rect : world.shown<UiRect>()) {
    GameObject& o = rect->gameObject();
    if (!o.destroyed() && isPanel(o)) top = &o;  // made later: painted over the earlier
  }
  return top;
}

GameObject* MenuFocus::backButton(const World& world) {
  const GameObject* panel = topPanel(world);
  if (!panel) return nullptr;
  for (Button* button : world.shown<Button>()) {
    GameObject& o = button->gameObject();
    if (button->back && focusable(o) && isPartOf(&o, panel)) return &o;
  }
  return nullptr;
}

std::vector<GameObject*> MenuFocus::targets(const World& world, const GameObject* panel) {
  std::vector<GameObject*> out;
  for (UiRect* rect : world.shown<UiRect>()) {
    GameObject& o = rect->gameObject();
    if (!focusable(o) || (!out.empty() && out.back() == &o)) continue;
    // A panel's own parts; for the main screen, what lies in no panel at all.
    bool mine = panel ? isPartOf(&o, panel) : true;
    for (const GameObject* p = o.parent(); p && !panel; p = p->parent()) {
      if (isPanel(*p)) mine = false;
    }
    if (mine) out.push_back(&o);
  }
  // Reading order: rows from the top (a row's centres within a few pixels), left to right in each.
  std::stable_sort(out.begin(), out.end(), [](const GameObject* a, const GameObject* b) {
    UiBox ba = referenceBox(*a), bb = referenceBox(*b);
    float ya = std::round(centreY(ba) / 20), yb = std::round(centreY(bb) / 20);
    if (ya != yb) return ya < yb;
    return centreX(ba) < centreX(bb);
  });
  return out;
}

MenuFocus::Level& MenuFocus::sync(const World& world) {
  if (levels_.empty()) levels_.push_back({});
  // Panels closed since: their levels go, and the one under them has its focus back.
  while (levels_.size() > 1) {
    const GameObject* p = levels_.back().panel.get();
    if (p && p->shown() && !p->destroyed()) break;
    levels_.pop_back();
  }
  GameObject* top = topPanel(world);
  if (top && levels_.back().panel.get() != top) levels_.push_back({top, firstOf(world, top)});
  // A scene load leaves handles to nothing: the main screen starts again without a focus.
  Level& level = levels_.back();
  GameObject* f = level.focus.get();
  if (f && !(f->shown() && focusable(*f))) {
    // The focused button went (hidden with its row): the screen's first takes over; the main
    // screen shows none again.
    level.focus = level.panel ? firstOf(world, level.panel.get()) : ObjectRef();
  }
  return level;
}

ObjectRef MenuFocus::firstOf(const World& world, const GameObject* panel) {
  std::vector<GameObject*> list = targets(world, panel);
  if (list.empty()) return {};
  // A question (two answers at most) starts on its way back, so that Return pressed twice does
  // not answer it: the erase of all progress asks one.
  GameObject* back = list.size() <= 2 ? backButton(world) : nullptr;
  return back && isPartOf(back, panel) ? back : list.front();
}

GameObject* MenuFocus::focused(const World& world) { return sync(world).focus.get(); }

bool MenuFocus::move(World& world, MenuMove move) {
  Level& level = sync(world);
  const bool mainScreen = !level.panel;
  const bool sideways = move == MenuMove::Left || move == MenuMove::Right;
  if (mainScreen && sideways) return false;
  std::vector<GameObject*> list = targets(world, level.panel.get());
  if (list.empty()) return !mainScreen;
  GameObject* from = level.focus.get();
  if (!from) {
    // The main screen's focus shows first where Return and Space were: on the last button of its
    // bottom row, Play.
    level.focus = mainScreen ? list.back() : list.front();
    return true;
  }
  if (auto* slider = from->get<Slider>(); slider && sideways) {
    float step = kSliderStep * (slider->maxValue - slider->minValue) * (move == MenuMove::Left ? -1.0f : 1.0f);
    // From the value the slider has when the step lands: two steps before one frame make two.
    world.post([&world, ref = from->ref(), step] {
      auto* s = ref.get<Slider>();
      if (!s || !ref->shown()) return;
      OutsideCall call{
          .path = {}, .ordinal = 0, .type = "Slider", .operation = "setValue", .argument = s->value + step};
      world.describeTarget(*ref, call);
      world.deliver(call);
    });
    return true;
  }
  auto at = std::find(list.begin(), list.end(), from);
  // On the main screen left and right steer, so up and down go through all its buttons in turn,
  // as Tab does: none is out of reach of a pad whose stick and d-pad steer.
  if (mainScreen && move == MenuMove::Up) move = MenuMove::Previous;
  if (mainScreen && move == MenuMove::Down) move = MenuMove::Next;
  if (move == MenuMove::Next || move == MenuMove::Previous) {
    std::ptrdiff_t n = static_cast<std::ptrdiff_t>(list.size());
    std::ptrdiff_t i = at == list.end() ? 0 : at - list.begin();
    i = (i + (move == MenuMove::Next ? 1 : n - 1)) % n;
    level.focus = list[static_cast<std::size_t>(i)];
    return true;
  }
  // The nearest target that way, a step across counting twice a step along.
  const UiBox fb = referenceBox(*from);
  GameObject* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (GameObject* o : list) {
    if (o == from) continue;
    UiBox b = referenceBox(*o);
    float dx = centreX(b) - centreX(fb), dy = centreY(b) - centreY(fb);
    float along = move == MenuMove::Up ? -dy : move == MenuMove::Down ? dy : move == MenuMove::Left ? -dx : dx;
    float across = std::fabs(sideways ? dy : dx);
    if (along <= 1) continue;
    float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = o;
    }
  }
  if (best) level.focus = best;
  return true;
}

bool MenuFocus::accept(World& world) {
  GameObject* f = focused(world);
  if (!f) return false;
  if (f->get<Button>()) postOutsideCall(world, f->ref(), "Button", "click");
  return true;
}

void MenuFocus::press(World& world, const MenuKey& key, bool& paused) {
  switch (key.kind) {
    case MenuKey::Kind::Back:
      if (paused) {
        paused = !key.pauses;
      } else if (!back(world) && key.pauses) {
        paused = true;
      }
      break;
    case MenuKey::Kind::Accept:
      if (!paused && !accept(world) && key.start) world.input().pressKey(*key.start);
      break;
    case MenuKey::Kind::Move:
      if (!paused) move(world, key.move);
      break;
  }
}

bool MenuFocus::back(World& world) {
  sync(world);
  GameObject* b = backButton(world);
  if (!b) return false;
  postOutsideCall(world, b->ref(), "Button", "click");
  return true;
}

}  // namespace lumora
