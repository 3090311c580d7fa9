#include "backend/UiIcons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const ImU32 kRibbon = IM_COL32(255, 214, 72, 255);  // gold on every present
const ImU32 kShadow = IM_COL32(0, 0, 0, 110);

/// The icon's square: centre and half its side, with a little margin.
struct Square {
  ImVec2 c;
  float r;
  ImVec2 at(float x, float y) const { return ImVec2(c.x + x * r, c.y + y * r); }  // -1..1, y down
};

Square squareIn(const UiBox& b) {
  return {ImVec2(b.left + b.width / 2, b.top + b.height / 2), std::min(b.width, b.height) * 0.45f};
}

void lock(ImDrawList& dl, const Square& s, ImU32 col) {
  // The shackle: a thick arc over the body, then the body with a keyhole.
  dl.PathLineTo(s.at(-0.42f, 0.1f));
  dl.PathArcTo(s.at(0, -0.25f), 0.42f * s.r, kPi, 2 * kPi, 24);
  dl.PathLineTo(s.at(0.42f, 0.1f));
  dl.PathStroke(col, 0, 0.16f * s.r);
  dl.AddRectFilled(s.at(-0.7f, 0.0f), s.at(0.7f, 0.95f), col, 0.14f * s.r);
  dl.AddCircleFilled(s.at(0, 0.38f), 0.13f * s.r, kShadow, 16);
  dl.AddRectFilled(s.at(-0.05f, 0.42f), s.at(0.05f, 0.7f), kShadow);
}

void arrow(ImDrawList& dl, const Square& s, ImU32 col, float dir) {
  // A chunky arrow: a shaft and a head, pointing along dir (-1 left, +1 right).
  ImVec2 head[3] = {s.at(dir * 0.9f, 0), s.at(dir * 0.05f, -0.75f), s.at(dir * 0.05f, 0.75f)};
  if (dir < 0) std::swap(head[1], head[2]);  // clockwise for ImGui's anti-aliased fill
  dl.AddConvexPolyFilled(head, 3, col);
  ImVec2 a = s.at(dir * 0.1f, -0.32f), b = s.at(-dir * 0.8f, 0.32f);
  dl.AddRectFilled(ImVec2(std::min(a.x, b.x), a.y), ImVec2(std::max(a.x, b.x), b.y), col, 0.06f * s.r);
}

void present(ImDrawList& dl, const Square& s, ImU32 col, bool open) {
  float lidLift = open ? -0.45f : 0;
  dl.AddRectFilled(s.at(-0.75f, -0.15f), s.at(0.75f, 0.9f), col, 0.05f * s.r);
  dl.AddRectFilled(s.at(-0.12f, -0.15f), s.at(0.12f, 0.9f), kRibbon);
  // The lid, lifted and tipped when the present is open.
  float tip = open ? 0.25f : 0;
  ImVec2 lid[4] = {s.at(-0.85f, -0.45f + lidLift - tip), s.at(0.85f, -0.45f + lidLift + tip),
                   s.at(0.85f, -0.15f + lidLift + tip), s.at(-0.85f, -0.15f + lidLift - tip)};
  dl.AddConvexPolyFilled(lid, 4, col);
  ImVec2 band[4] = {s.at(-0.12f, -0.45f + lidLift - tip * 0.14f), s.at(0.12f, -0.45f + lidLift + tip * 0.14f),
                    s.at(0.12f, -0.15f + lidLift + tip * 0.14f), s.at(-0.12f, -0.15f + lidLift - tip * 0.14f)};
  dl.AddConvexPolyFilled(band, 4, kRibbon);
  if (open) {
    // Light spilling out of the box.
    for (int i = 0; i < 5; ++i) {
      float a = kPi * (1.2f + 0.15f * static_cast<float>(i));
      dl.AddLine(s.at(0.35f * std::cos(a), -0.2f + 0.35f * std::sin(a)),
                 s.at(0.7f * std::cos(a), -0.2f + 0.7f * std::sin(a)), kRibbon, 0.06f * s.r);
    }
    return;
  }
  // The bow: two loops on the lid.
  dl.AddCircle(s.at(-0.2f, -0.6f), 0.18f * s.r, kRibbon, 16, 0.09f * s.r);
  dl.AddCircle(s.at(0.2f, -0.6f), 0.18f * s.r, kRibbon, 16, 0.09f * s.r);
}

void star(ImDrawList& dl, const Square& s, ImU32 col) {
  // Five triangles round a pentagon: each is convex, so ImGui fills it cleanly.
  ImVec2 outer[5], inner[5];
  for (int i = 0; i < 5; ++i) {
    float a = -kPi / 2 + 2 * kPi * static_cast<float>(i) / 5;
    outer[i] = s.at(std::cos(a), std::sin(a));
    inner[i] = s.at(0.4f * std::cos(a + kPi / 5), 0.4f * std::sin(a + kPi / 5));
  }
  dl.AddConvexPolyFilled(inner, 5, col);
  for (int i = 0; i < 5; ++i) dl.AddTriangleFilled(inner[(i + 4) % 5], outer[i], inner[i], col);
}

}  // namespace

bool paintIcon(ImDrawList& dl, const std::string& icon, const UiBox& b, ImU32 colour) {
  Square s = squareIn(b);
  if (icon == "lock") {
    lock(dl, s, colour);
  } else if (icon == "left" || icon == "right") {
    arrow(dl, s, colour, icon == "left" ? -1.0f : 1.0f);
  } else if (icon == "gift" || icon == "openGift") {
    present(dl, s, colour, icon == "openGift");
  } else if (icon == "star") {
    star(dl, s, colour);
  } else {
    return false;
  }
  return true;
}

}  // namespace lumora
