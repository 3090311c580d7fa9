/*
 * Copies the buttons' words once and builds the labels from that copy on each update, so the mark
 * comes and goes without piling up.
 */
#include "settings/resolutionMarks.h"

#include <cstdio>

#include "engine/display/Display.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Widgets.h"

namespace lumora {

void resolutionMarks::update() {
  const Display& display = world().display();
  // Runs before any mark is added, so the copy holds plain words. A button without a Text gets an
  // empty entry, which keeps the indexes in step.
  if (words_.size() != buttons.size()) {
    words_.clear();
    for (const ObjectRef& b : buttons) {
      const Text* t = b.get<Text>();
      words_.push_back(t ? t->text : "");
    }
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Text* label = buttons[i].get<Text>();
    if (!label) continue;
    // A size button reads "W x H"; anything else is the full-screen one.
    int w = 0, h = 0;
    // "1280 x 720" yields two numbers, "Full screen" none.
    const bool size = std::sscanf(words_[i].c_str(), "%d x %d", &w, &h) == 2;
    const bool now =
        size ? !display.fullScreen() && display.width() == w && display.height() == h : display.fullScreen();
    label->text = now ? words_[i] + mark : words_[i];
  }
}

void resolutionMarks::describe(TypeBuilder<resolutionMarks>& t) {
  t.field("buttons", &resolutionMarks::buttons).field("mark", &resolutionMarks::mark);
}

}  // namespace lumora
