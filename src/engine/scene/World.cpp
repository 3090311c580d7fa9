/*
 * Owns the game objects, copies blueprints into them and drives their components through each
 * frame. Objects sit in reusable slots and are reached by ids that stop matching once the object
 * is destroyed. New components gather in joining_ and unstarted_ until runStarts() moves them into
 * walked_, the list the steps run over. A frame plays the fixed steps owed, then the update step,
 * due routines and drawing; queued destruction and scene changes wait for its end. Destroyed
 * storage stays in the graveyard until purgeGone() has cleared the lists that point to it.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "engine/input/Input.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneLoader.h"

namespace lumora {

World::World(WorldServices services) : services_(services), application_(services.log) {
  // The pages the game ships live with its scenes, wherever those were installed.
  application_.setPagesDir(services.loader.assetsDir() / "pages");
}

World::~World() {
  // Components may look at each other while they go: keep every object until all have heard.
  for (GameObject* o : objects()) {
    for (auto& c : o->components_) {
      scheduler_.forget(*c);
    }
  }
  slots_.clear();
}

// ---- Object table ------------------------------------------------------------------------

GameObject& World::newObject(std::string name, GameObject* parent) {
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  // The id carries the slot's current generation, so an id left over from an earlier object in the
  // same slot does not reach this one.
  slot.object = std::make_unique<GameObject>(*this, ObjectId{index, slot.generation}, std::move(name));
  GameObject& o = *slot.object;
  ++shownEpoch_;
  // A rising serial number in the same order as order_; addToTypedLists() relies on it to keep its
  // lists sorted by object age.
  o.madeAt_ = made_++;
  order_.push_back(&o);
  if (parent) {
    o.parent_ = parent->id_;
    parent->children_.push_back(o.id_);
  }
  indexName(o);
  return o;
}

GameObject& World::createObject(std::string name, GameObject* parent) { return newObject(std::move(name), parent); }

// The generation check is what makes stale ids harmless to look up: once object {3, 1} is
// destroyed, slot 3 moves on to generation 2, and {3, 1} gives null even after a new object has
// moved in.
GameObject* World::get(ObjectId id) const {
  if (id.isNone() || id.index >= slots_.size()) return nullptr;
  const Slot& s = slots_[id.index];
  return s.object && s.generation == id.generation ? s.object.get() : nullptr;
}

GameObject& World::createUnlistedObject(std::string name, GameObject* parent) {
  GameObject& o = newObject(std::move(name), parent);
  // The name must leave the index before the flag is set, because unindexName() returns at once
  // for an unlisted object.
  unindexName(o);
  o.unlisted_ = true;
  return o;
}

void World::indexName(GameObject& o) { byName_[o.name_].push_back(o.id_); }

void World::unindexName(GameObject& o) {
  if (o.unlisted_) return;
  auto it = byName_.find(o.name_);
  if (it == byName_.end()) return;
  std::erase(it->second, o.id_);
  if (it->second.empty()) byName_.erase(it);
}

// Takes the first shown object in the order the name's ids were indexed; hidden ones are passed
// over, and without a shown one the reference is none.
ObjectRef World::find(std::string_view name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return {};
  for (ObjectId id : it->second) {
    GameObject* o = get(id);
    if (o && o->shown()) return ObjectRef(const_cast<World*>(this), id);
  }
  return {};
}

// Reads the object itself, so the pointer must still have storage behind it. Destroyed objects in
// order_ do until purgeGone() empties the graveyard.
bool World::live(const GameObject* o) const { return get(o->id_) == o; }

std::vector<GameObject*> World::objects() const {
  std::vector<GameObject*> all;
  all.reserve(order_.size());
  for (GameObject* o : order_) {
    if (live(o)) all.push_back(o);  // destroyed ones linger here until the next purge
  }
  return all;
}

// A shown object's component wins even over an older hidden one; the first hidden one is the
// fallback.
Component* World::firstComponent(const ComponentType& type) const {
  Component* hidden = nullptr;
  for (GameObject* o : objects()) {
    if (Component* c = o->get(type)) {
      if (o->shown()) return c;
      if (!hidden) hidden = c;
    }
  }
  return hidden;
}

// The first request for a type scans all live objects; from then on addToTypedLists() and
// purgeGone() keep the list current. The reference is to the live list, so making components while
// iterating over it can invalidate the iterators.
const std::vector<Component*>& World::typedList(std::type_index type, bool (*matches)(const Component&)) const {
  auto [it, isNew] = typed_.try_emplace(type, TypedList{matches, {}});
  if (isNew) {  // every component of a live object has joined: a copy's join before any of them runs

    for (GameObject* o : objects()) {
      for (auto& c : o->components_) {
        if (matches(*c)) it->second.members.push_back(c.get());
      }
    }
  }
  return it->second.members;
}

void World::addToTypedLists(Component& c) {
  const std::uint64_t at = c.owner_->madeAt_;
  for (auto& [type, list] : typed_) {
    if (!list.matches(c)) continue;
    // Almost always the newest object, so the end; a component added to an older object goes
    // after that object's others, before the objects made after it.
    auto place = std::upper_bound(list.members.begin(), list.members.end(), at,
                                  [](std::uint64_t madeAt, const Component* e) { return madeAt < e->owner_->madeAt_; });
    // The upper bound keeps the list in object order: with owners made at 1, 4, 4 and 7, a new
    // component of object 4 goes in just before 7.
    list.members.insert(place, &c);
  }
}

std::vector<GameObject*> World::subtree(GameObject& root) const {
  std::vector<GameObject*> out{&root};
  // The list grows while it is walked, hence an index and not an iterator. The result is breadth
  // first, with the root in front and parents before their children.
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (ObjectId id : out[i]->children_) {
      if (GameObject* c = get(id)) out.push_back(c);
    }
  }
  return out;
}

// ---- Copies of blueprints -----------------------------------------------------------------

std::vector<GameObject*> World::instantiateBlueprint(const Blueprint& bp, bool asCopy, GameObject* parent,
                                                     const Placement* place) {
  // Entries line up with bp.nodes. A node's parent must come earlier in the blueprint, since
  // made[n.parent] is still null until that node has been built.
  std::vector<GameObject*> made(bp.nodes.size(), nullptr);
  for (std::size_t i = 0; i < bp.nodes.size(); ++i) {
    const BlueprintNode& n = bp.nodes[i];
    GameObject* p = n.parent >= 0 ? made[n.parent] : parent;
    std::string name = (asCopy && n.parent < 0) ? n.name + "(Clone)" : n.name;
    GameObject& o = newObject(std::move(name), p);
    o.activeSelf_ = n.shown;
    ++shownEpoch_;
    o.transform_.localPosition = n.position;
    o.transform_.localRotation = n.rotation;
    o.transform_.localScale = n.scale;
    made[i] = &o;
  }
  if (asCopy) made.front()->copyTop_ = true;  // a template always has its top object
  if (place) {                                // placed before anything wakes, so awake() sees the real placement
    // The placement is in the world frame and replaces the template's own; the setters convert it
    // using the parent given to the copy.
    made.front()->transform_.setPosition(place->position);
    made.front()->transform_.setRotation(place->rotation);
  }
  NodeResolver resolve = [&](NodeRef r) {
    return r.node >= 0 && r.node < int(made.size()) ? ObjectRef(made[r.node]) : ObjectRef();
  };
  // Every component exists before any field is set, so component references find their target.
  std::vector<std::pair<Component*, const ComponentSpec*>> fresh;
  for (std::size_t i = 0; i < bp.nodes.size(); ++i) {
    for (const ComponentSpec& described : bp.nodes[i].components) {
      auto c = described.type->make();
      c->owner_ = made[i];
      c->type_ = described.type;
      // The object takes ownership just below; the raw pointer kept here stays valid because
      // moving the owning pointer does not move the component.
      fresh.emplace_back(c.get(), &described);
      made[i]->components_.push_back(std::move(c));
    }
  }
  for (auto [c, described] : fresh) {
    // Fields are set and loaded() called one component at a time, so a loaded() may reach a later
    // component whose fields are not filled in yet.
    for (auto& [field, value] : described->fields) field->assign(*c, value, resolve);
    c->loaded();
  }
  // The whole copy joins before any of it wakes, so an awake() that asks for a typed list also
  // finds the parts that come after it.
  for (auto [c, described] : fresh) joined(*c);
  // Wake in order, parents before children, once everything is in place.
  for (auto [c, described] : fresh) {
    // An earlier awake() may have shown this object and woken the component through becameShown();
    // the awoken_ test prevents a second onEnable() here.
    if (c->owner_->shown() && !c->awoken_) wake(*c);
  }
  return made;
}

GameObject& World::instantiate(const TemplateRef& tmpl, GameObject* parent) {
  if (!tmpl) throw std::invalid_argument("instantiate: the template reference is none");
  return *instantiateBlueprint(*tmpl.get(), true, parent).front();
}

GameObject& World::instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
  if (!tmpl) throw std::invalid_argument("instantiate: the template reference is none");
  Placement place{position, rotation};
  return *instantiateBlueprint(*tmpl.get(), true, parent, &place).front();
}

// ---- Lifecycle ----------------------------------------------------------------------------

void World::joined(Component& c) {
  addToTypedLists(c);
  // New components wait here and not in walked_, so a walk in progress does not see its list grow.
  joining_.push_back(&c);
  unstarted_.push_back(&c);
  ++shownEpoch_;
}

void World::wake(Component& c) {
  if (!c.awoken_) {
    // Set before the call, so that awake() cannot be entered again if it hides and shows its own
    // object. Later wakes run onEnable() alone.
    c.awoken_ = true;
    ++shownEpoch_;
    c.awake();
  }
  c.onEnable();
}

std::vector<Component*> World::componentsChangingWith(GameObject& root) const {
  // The root and every part under it not hidden by its own flag along the way: exactly the
  // objects whose shown state follows the root's.
  std::vector<Component*> out;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o != &root && !o->activeSelf_) continue;
    for (auto& c : o->components_) out.push_back(c.get());
    // Children are pushed in reverse so that the stack hands them out in their own order, each
    // branch finished before the next.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) {
      if (GameObject* ch = get(*it)) stack.push_back(ch);
    }
  }
  return out;
}

void World::becameShown(GameObject& root) {
  for (Component* c : componentsChangingWith(root)) {
    if (c->owner_->shown()) wake(*c);  // an earlier callback may have hidden it again
  }
}

void World::becameHidden(GameObject& root) {
  for (Component* c : componentsChangingWith(root)) {
    scheduler_.stopRoutines(*c);
    // A component that has never woken has had no onEnable(), so it gets no onDisable() either.
    if (c->awoken_) c->onDisable();
  }
}

// Only queues the object: it stays live and reachable until endOfFrame(). The mark covers the
// whole subtree, so a later call on one of its parts does nothing, while the queue holds just the
// top.
void World::destroy(GameObject& object) {
  if (object.destroyQueued_) return;
  for (GameObject* o : subtree(object)) o->destroyQueued_ = true;
  destroyQueue_.push_back(object.id_);
}

void World::destroy(const ObjectRef& object) {
  if (GameObject* o = object.get()) destroy(*o);
}

// Works in passes over the subtree: onDisable() for the parts that were shown, then onDestroy()
// for all that ever woke, and only then the unlinking. Callbacks can therefore still reach the
// other parts through their ids.
void World::destroyNow(GameObject& root) {
  GameObject* parent = root.parent();
  std::vector<GameObject*> parts = subtree(root);
  for (GameObject* o : parts) {
    bool wasShown = o->shown();
    for (auto& c : o->components_) {
      scheduler_.forget(*c);
      if (wasShown && c->awoken_) c->onDisable();
    }
  }
  for (GameObject* o : parts) {
    for (auto& c : o->components_) {
      if (c->awoken_) c->onDestroy();
    }
  }
  if (parent) std::erase(parent->children_, root.id_);
  for (GameObject* o : parts) {
    for (auto& c : o->components_) c->gone_ = true;
  }
  purgeNeeded_ = true;
  for (GameObject* o : parts) {
    unindexName(*o);
    Slot& s = slots_[o->id_.index];
    // From here on, ids of the old object fail in get(). A counter that wraps goes on at 1,
    // leaving out 0.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    freeSlots_.push_back(o->id_.index);
  }
  // Free the storage last: onDestroy above may still have looked at the other parts. The walk
  // lists still point at these components until purgeGone() runs, before any phase walks them.
  for (GameObject* o : parts) graveyard_.push_back(std::move(slots_[o->id_.index].object));
  ++shownEpoch_;
  // The top of a template copy that only held its parts goes with the last of them: a taken
  // pickup whose part destroyed itself leaves no empty copy behind.
  if (parent && parent->copyTop_ && parent->components_.empty() && parent->children_.empty()) destroyNow(*parent);
}

// Call this only outside the walks of fixedStep() and updateStep(): they fix the length of walked_
// beforehand, and shrinking it would leave them indexing past its end. The lists are cleared
// before the graveyard because the tests read the dead objects.
void World::purgeGone() {
  if (!purgeNeeded_) return;
  auto gone = [](Component* c) { return c->gone_; };
  std::erase_if(walked_, gone);
  std::erase_if(joining_, gone);
  std::erase_if(unstarted_, gone);
  for (auto& [type, list] : typed_) std::erase_if(list.members, gone);
  std::erase_if(order_, [this](GameObject* o) { return !live(o); });  // before their storage goes
  graveyard_.clear();
  purgeNeeded_ = false;
}

void World::destroySceneObjects() {
  for (GameObject* o : objects()) {
    // The list is a snapshot, and destroying one object can take others in it along, so each is
    // looked up again. Reading o->id_ is still valid then, as the storage is freed only by
    // purgeGone() below.
    if (get(o->id_) && !o->parent() && !o->persistent_) destroyNow(*o);
  }
  purgeGone();
}

void World::loadSceneNow(const std::string& name) {
  auto bp = services_.loader.scene(name);  // throws before anything changes
  loadSceneNow(*bp);
}

void World::loadSceneNow(const Blueprint& scene) {
  if (inFrame_)
    throw std::logic_error("loadSceneNow during a frame; game code uses loadScene, which waits for the frame's end");
  destroySceneObjects();
  // Set before the objects are made, so their awake() already sees the new scene's name.
  sceneName_ = scene.name;
  instantiateBlueprint(scene, false, nullptr);
}

// ---- Frame loop ---------------------------------------------------------------------------

void World::runStarts() {
  // What joined since the last step becomes part of the coming walk. The rounds below are capped
  // at 100, so that a start() which keeps making new objects cannot hang the game; the remainder
  // waits for the next call.
  walked_.insert(walked_.end(), joining_.begin(), joining_.end());
  joining_.clear();
  // start() may make new objects; theirs run here too, before anyone's next step.
  for (int round = 0; round < 100 && !unstarted_.empty(); ++round) {
    // The hidden ones wait, often the whole game: walk them only when something changed.
    if (shownEpoch_ == nothingToStartAt_) break;
    std::vector<Component*> batch;
    // The ready ones are taken out of unstarted_ before any start() runs, because start() may add
    // to that list.
    std::erase_if(unstarted_, [&](Component* c) {
      if (!c->awoken_ || !c->owner_->shown()) return false;
      batch.push_back(c);
      return true;
    });
    if (batch.empty()) {
      // Remembers the state in which nothing could start; until shownEpoch_ moves on, later calls
      // skip the scan. Any change that could make a component ready must therefore advance the
      // epoch.
      nothingToStartAt_ = shownEpoch_;
      break;
    }
    for (Component* c : batch) {
      c->started_ = true;
      c->start();
    }
    walked_.insert(walked_.end(), joining_.begin(), joining_.end());
    joining_.clear();
  }
}

void World::recordStepStart() {
  for (GameObject* o : order_) {
    if (!live(o) || !o->shown()) continue;
    GameObject::StepRecord& r = o->steps_;
    const Transform& t = o->transform_;
    // Blend from the last step's end only when nothing placed the object since then.
    bool continues =
        r.ended + 1 == fixedSteps_ && r.afterPosition == t.localPosition && r.afterRotation == t.localRotation;
    r.beforePosition = continues ? r.afterPosition : t.localPosition;
    r.beforeRotation = continues ? r.afterRotation : t.localRotation;
    // Marks the object as seen at this step's start; recordStepEnd() gives those without the mark
    // a blend that stands still.
    r.began = fixedSteps_;
  }
}

void World::recordStepEnd() {
  for (GameObject* o : order_) {
    if (!live(o) || !o->shown()) continue;
    GameObject::StepRecord& r = o->steps_;
    const Transform& t = o->transform_;
    if (r.began != fixedSteps_) {  // made or shown during the step: nothing to blend from
      r.beforePosition = t.localPosition;
      r.beforeRotation = t.localRotation;
    }
    r.afterPosition = t.localPosition;
    r.afterRotation = t.localRotation;
    r.ended = fixedSteps_;
  }
}

World::DrawnPlacement World::drawnPlacement(const GameObject& object) const {
  const GameObject::StepRecord& r = object.steps_;
  const Transform& t = object.transform_;
  Vec3 position = t.localPosition;
  Quat rotation = t.localRotation;
  // The record counts only if it belongs to the latest step and the object has not been placed
  // since; otherwise the current placement is drawn. For example, x going from 1 to 2 with a step
  // fraction of 0.25 is drawn at 1.25.
  if (r.ended == fixedSteps_ && r.ended != 0 && r.afterPosition == position && r.afterRotation == rotation) {
    // What did not move is drawn exactly where it stands: a blend of two equal turns would
    // come out a rounding off, a different one each frame.
    float f = std::clamp(stepFraction(), 0.0f, 1.0f);
    if (r.beforePosition != position) position = r.beforePosition + (r.afterPosition - r.beforePosition) * f;
    if (r.beforeRotation != rotation) rotation = nlerp(r.beforeRotation, r.afterRotation, f);
  }
  const GameObject* parent = object.parent();
  if (!parent) return {position, rotation};
  DrawnPlacement p = drawnPlacement(*parent);
  // Same sum as Transform::transformPoint(), but on the parent's drawn placement, so a child
  // follows its parent's blended motion. Scale is taken as it stands, not blended.
  return {p.position + p.rotation * position.scaled(parent->transform_.lossyScale()), p.rotation * rotation};
}

void World::fixedStep() {
  runStarts();
  // Counted before recordStepStart(), which compares the new number with the step its record ended
  // in: a record ended in step 7 continues into step 8.
  ++fixedSteps_;
  if (keepDrawnPlacements_) recordStepStart();
  time_.inFixedStep = true;
  time_.deltaTime = time_.fixedDeltaTime;
  services_.input.beginFixedStep();
  // The length is fixed up front: components made during the walk are in joining_ and first run
  // after the next runStarts(). Destroyed ones keep their place and storage, and shown() is asked
  // anew at each turn.
  const std::size_t n = walked_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = walked_[i];
    if (c->started_ && c->owner_->shown()) c->fixedUpdate();
  }
  if (physics_) {
    triggerEntries_.clear();
    physics_->step(*this, time_.fixedDeltaTime, triggerEntries_);
    for (const TriggerEntry& e : triggerEntries_) {
      // Earlier handlers may have destroyed or hidden either side, so both are looked up again for
      // each entry.
      GameObject* receiver = get(e.receiver);
      Collider* other = e.other.get();
      if (!receiver || !other || !receiver->shown()) continue;
      std::vector<Component*> listeners;
      // A copy, since a handler that adds a component to the receiver could reallocate components_
      // during the loop.
      for (auto& c : receiver->components_) listeners.push_back(c.get());
      for (Component* c : listeners) {
        if (c->started_ && receiver->shown() && e.other.get()) c->onTriggerEnter(*other);
      }
    }
  }
  services_.input.endFixedStep();
  time_.inFixedStep = false;
  if (keepDrawnPlacements_) recordStepEnd();
  if (observer_) observer_->fixedStepDone();
}

void World::updateStep(double dt) {
  runStarts();
  time_.deltaTime = static_cast<float>(dt);
  // Taken out before running, so an action that posts another leaves it for the next update step
  // instead of extending this loop.
  auto posted = std::move(posted_);
  posted_.clear();
  for (auto& action : posted) action();
  const std::size_t n = walked_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = walked_[i];
    if (c->started_ && c->owner_->shown()) c->update();
  }
}

void World::endOfFrame() {
  // Moved out first: whatever an onDestroy() queues for destruction waits for the end of the next
  // frame. An id whose object already went with an earlier entry gives null and is skipped.
  auto queue = std::move(destroyQueue_);
  destroyQueue_.clear();
  for (ObjectId id : queue) {
    if (GameObject* o = get(id)) destroyNow(*o);
  }
  purgeGone();
  if (!queuedScene_.empty()) {
    std::string name = std::move(queuedScene_);
    // Cleared before loading, so a scene that fails to load and throws is not tried again at the
    // next frame's end.
    queuedScene_.clear();
    loadSceneNow(name);
  }
}

namespace {
std::string pathOf(const GameObject& object) {
  std::string path = object.name();
  for (const GameObject* p = object.parent(); p; p = p->parent()) path.insert(0, p->name() + "/");
  return path;
}
}  // namespace

void World::describeTarget(const GameObject& object, OutsideCall& call) const {
  call.path = pathOf(object);
  // The ordinal tells apart objects with equal paths: the third shown "Canvas/Play" gets 2.
  // targetOf() must count by the same conditions in the same order, or a recorded call would reach
  // a different object.
  call.ordinal = 0;
  for (const GameObject* o : order_) {
    if (o == &object) return;
    if (live(o) && !o->unlisted_ && o->shown() && o->name() == object.name() && pathOf(*o) == call.path) ++call.ordinal;
  }
}

Component* World::targetOf(const OutsideCall& call) const {
  const ComponentType* type = registry().find(call.type);
  const Operation* op = type ? type->operation(call.operation) : nullptr;
  // The call must match the operation's form: an argument given where none is taken, or missing
  // where one is, finds no target.
  if (!op || op->takesFloat != call.argument.has_value()) return nullptr;
  if (call.path.empty()) return firstComponent(*type);
  // "Canvas/Play" gives "Play"; without a slash, npos + 1 wraps to 0 and the whole path is the
  // name. Comparing names first avoids building a path for most mismatches.
  const std::string name = call.path.substr(call.path.rfind('/') + 1);
  std::uint32_t seen = 0;
  for (GameObject* o : order_) {
    if (!live(o) || o->unlisted_ || !o->shown() || o->name() != name || pathOf(*o) != call.path) continue;
    if (seen++ == call.ordinal) return o->get(*type);
  }
  return nullptr;
}

bool World::deliver(const OutsideCall& call) {
  // The observer hears of the call before the lookup, so also of calls that find no target.
  if (observer_) observer_->outsideCallDelivered(call);
  Component* target = targetOf(call);
  if (!target) return false;
  registry().find(call.type)->operation(call.operation)->call(*target, call.argument.value_or(0));
  return true;
}

void World::setClock(const Clock& c) {
  // Needs the old time, so it comes before now is overwritten: going from 10 s to 4 s shifts the
  // scheduler by -6.
  scheduler_.shift(c.now - time_.now);
  time_.now = c.now;
  owed_ = c.owed;
  time_.frameCount = c.frames;
  fixedSteps_ = c.fixedSteps;
}

void World::frame(double dt) {
  if (observer_) observer_->frameBegins(dt);
  // Negative times become 0 and long ones are cut to the limit, which bounds the fixed steps a
  // single slow frame can cause. The observer above has been given the uncut value.
  dt = std::clamp(dt, 0.0, Time::kMaxOwedPerFrame);
  inFrame_ = true;
  time_.frameCount++;
  time_.now += dt;
  owed_ += dt;
  services_.input.beginFrame(static_cast<float>(dt));
  constexpr double kTolerance = 1e-9;  // keeps 0.02 s owed from slipping a step through rounding
  // What is left over carries into the next frame: with steps of 0.02 s, 0.005 s owed plus a frame
  // of 0.017 s plays one step and keeps 0.002 s.
  while (owed_ + kTolerance >= Time::kFixedStepSeconds) {
    owed_ -= Time::kFixedStepSeconds;
    fixedStep();
  }
  updateStep(dt);
  scheduler_.runDue(time_.now, time_.frameCount);
  if (draw_) draw_();
  // Must be cleared before endOfFrame(), whose queued scene change goes through loadSceneNow(),
  // which throws while the flag is set.
  inFrame_ = false;
  endOfFrame();
  services_.input.endFrame();
  if (observer_) observer_->frameEnded();
}

}  // namespace lumora
