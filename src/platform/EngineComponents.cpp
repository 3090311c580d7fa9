#include "platform/scene/Registry.h"
#include "platform/ui/Widgets.h"

namespace lumora {

void registerEngineComponents(Registry& registry) {
  registry.add<Text>("Text");
  registry.add<Button>("Button");
  registry.add<Slider>("Slider");
}

}  // namespace lumora
