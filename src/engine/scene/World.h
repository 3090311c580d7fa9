#pragma once
// The world: every live object, the loaded scene, the clock and the frame loop. It owns the
// objects and hands out handles; it calls the components; it applies destruction and scene
// loads at the end of the frame.
//
// One frame, World::frame(dt):
//   1. the fixed steps owed by the clock (0.02 s each; a frame adds at most 1/3 s of owed
//      time): each runs every component's fixedUpdate, then the physics step with its trigger
//      callbacks; around each, every shown object's placement is noted for drawing
//      (drawnPlacement);
//   2. UI events posted for this frame, then every component's update;
//   3. due parts of timed sequences and due delayed calls;
//   4. drawing (windowed only, through the draw hook);
//   5. end of frame: destruction, then a queued scene load.
// Before each fixed step and before the per-frame step, components that have not started yet
// (and are shown) run start(). Walks go over the components that existed when the phase began:
// objects made during a walk join at the next phase, destruction waits for the end of the frame,
// so no walk sees the set change under it. Showing and hiding take effect at once.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/application/Application.h"
#include "engine/application/OnlineBoard.h"
#include "engine/display/Display.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/time/Scheduler.h"
#include "engine/time/Time.h"

namespace lumora {

class Input;
class Random;
class Registry;
class SaveStore;
class SceneLoader;
struct Blueprint;

/// The components of one type that the world keeps listed, seen as T: every live one, or only
/// those on shown objects. It walks the world's own list, so it copies and casts nothing. Made
/// objects and added components join the list at once: a walk that may make some sees them or
/// not, so such walks copy what they need first.
template <class T>
class ComponentView {
 public:
  class iterator {
   public:
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const std::vector<Component*>* list, std::size_t at, bool shownOnly)
        : list_(list), at_(at), shownOnly_(shownOnly) {
      skip();
    }
    T* operator*() const { return static_cast<T*>((*list_)[at_]); }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    // Compared by place alone: the end is reached when the place passes the list's end.
    bool operator==(const iterator& other) const { return done() == other.done() && (done() || at_ == other.at_); }

   private:
    bool done() const { return !list_ || at_ >= list_->size(); }
    void skip() {
      while (!done() && !Component::walkable(*(*list_)[at_], shownOnly_)) ++at_;
    }
    const std::vector<Component*>* list_ = nullptr;
    std::size_t at_ = 0;
    bool shownOnly_ = false;
  };

  ComponentView(const std::vector<Component*>& list, bool shownOnly) : list_(&list), shownOnly_(shownOnly) {}
  iterator begin() const { return iterator(list_, 0, shownOnly_); }
  iterator end() const { return iterator(); }
  bool empty() const { return begin() == end(); }
  /// The first one, or nullptr.
  T* front() const { return empty() ? nullptr : *begin(); }

 private:
  const std::vector<Component*>* list_;
  bool shownOnly_;
};

/// The facilities a world hands to its components. All outlive the world.
struct WorldServices {
  const Registry& registry;
  SceneLoader& loader;
  SaveStore& store;
  Input& input;
  Random& random;
  std::ostream& log;  ///< notes for people: "lumora: ..." lines
};

/// A call from outside the game's logic, delivered in a frame's per-frame step: a click, press or
/// release of a Button, a Slider moved, or an input script's call of an operation. Kept as data
/// so that a recorded run can deliver it again, to the same object, when it is played back.
struct OutsideCall {
  /// The object, by the names from its root down ("Menu/Play"), and which of the shown objects of
  /// that path in the order they were made; an empty path: the first component of the type anywhere.
  std::string path;
  std::uint32_t ordinal = 0;
  std::string type;       ///< the component type's name, "Button"
  std::string operation;  ///< one of its operations, "click"
  std::optional<float> argument;
};

/// Hears each frame, for a recorder: the frame's dt before anything runs, every fixed step once it
/// is done, every outside call as it is delivered, and the frame's end.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void frameBegins(double dt) = 0;
  virtual void fixedStepDone() = 0;
  virtual void outsideCallDelivered(const OutsideCall& call) = 0;
  virtual void frameEnded() = 0;
};

class World {
 public:
  explicit World(WorldServices services);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  // ---- Facilities ----
  const Registry& registry() const { return services_.registry; }
  SceneLoader& loader() const { return services_.loader; }
  SaveStore& store() const { return services_.store; }
  Input& input() const { return services_.input; }
  Random& random() const { return services_.random; }
  std::ostream& log() const { return services_.log; }
  Display& display() { return display_; }
  const Display& display() const { return display_; }
  Application& application() { return application_; }
  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  void setPhysics(PhysicsSystem* physics) { physics_ = physics; }
  PhysicsSystem* physics() const { return physics_; }
  /// The online board the game reaches; until one is set, the board that is always off.
  void setBoard(OnlineBoard* board) { board_ = board ? board : &noBoard_; }
  OnlineBoard& board() const { return *board_; }
  void setDrawHook(std::function<void()> draw) { draw_ = std::move(draw); }
  /// The one observer of the frames, or none (nullptr).
  void setObserver(FrameObserver* observer) { observer_ = observer; }

  // ---- Objects ----
  /// A new empty object, shown, at the top of the hierarchy or under `parent`.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  /// A copy of a template: its top object is named "<name>(Clone)", inner parts keep theirs.
  GameObject& instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  GameObject& instantiate(const TemplateRef& tmpl, GameObject* parent = nullptr);
  /// An object no name lookup finds (find, paths of outside calls): what only the window draws,
  /// such as a ghost car.
  GameObject& createUnlistedObject(std::string name, GameObject* parent = nullptr);
  /// Queues the object and its parts for destruction at the end of this frame. When that
  /// leaves the top object of a template copy with neither components nor parts, it goes too.
  void destroy(GameObject& object);
  void destroy(const ObjectRef& object);

  /// A shown object named exactly `name` (the first made, if several), or none.
  ObjectRef find(std::string_view name) const;
  /// The live object with this id, or nullptr.
  GameObject* get(ObjectId id) const;
  /// Every live object, in the order they were made.
  std::vector<GameObject*> objects() const;
  /// The first object carrying a component of this type: shown objects first, then hidden.
  Component* firstComponent(const ComponentType& type) const;
  /// The live components of type T (or derived from it), in the order their objects were made
  /// and, on one object, in the order they were added. What the back ends walk each frame.
  template <class T>
  ComponentView<T> components() const {
    return ComponentView<T>(listOf<T>(), false);
  }
  /// The same, on shown objects only.
  template <class T>
  ComponentView<T> shown() const {
    return ComponentView<T>(listOf<T>(), true);
  }

  // ---- Scenes ----
  /// Loads a scene at once (at start-up). Throws LoadError, leaving the world as it was.
  void loadSceneNow(const std::string& name);
  /// Replaces the scene with an already loaded blueprint (tests and tools).
  void loadSceneNow(const Blueprint& scene);
  /// Queues a scene load for the end of this frame.
  void loadScene(std::string name) { queuedScene_ = std::move(name); }
  const std::string& sceneName() const { return sceneName_; }

  // ---- The clock, between frames ----
  /// Where the clock stands: what a run's start keeps, to be played again from there.
  struct Clock {
    double now = 0;                ///< seconds of game time
    double owed = 0;               ///< seconds of fixed steps owed, 0 .. one fixed step
    std::uint64_t frames = 0;      ///< frames begun
    std::uint64_t fixedSteps = 0;  ///< fixed steps run
    bool operator==(const Clock&) const = default;
  };
  Clock clock() const { return {time_.now, owed_, time_.frameCount, fixedSteps_}; }
  /// Sets the clock between frames; what is scheduled keeps its time from now.
  void setClock(const Clock& c);

  // ---- Frame loop ----
  /// Runs one frame of `dt` seconds (see the account at the top of this file).
  void frame(double dt);
  /// Runs `action` at the start of this frame's per-frame step (UI events).
  void post(std::function<void()> action) { posted_.push_back(std::move(action)); }
  /// Delivers an outside call now (from a posted action): the observer hears it, then the
  /// operation runs on the type's component of the shown object it names. False when there is
  /// no such object, type, operation or component, or the argument does not fit the operation.
  bool deliver(const OutsideCall& call);
  /// The component an outside call would reach now, or nullptr (see deliver).
  Component* targetOf(const OutsideCall& call) const;
  /// The path and ordinal an outside call names the shown `object` by (see OutsideCall).
  void describeTarget(const GameObject& object, OutsideCall& call) const;

  // ---- Drawing between fixed steps ----
  /// How far the clock is from the last fixed step toward the next one, 0 to 1.
  float stepFraction() const { return static_cast<float>(owed_ / Time::kFixedStepSeconds); }
  struct DrawnPlacement {
    Vec3 position;  ///< in the world frame
    Quat rotation;  ///< in the world frame
  };
  /// Where to draw an object this frame, for the back ends only. What a fixed step moved is
  /// blended from its placement before that step toward the one after it by stepFraction(), so
  /// motion stepped at 50 Hz shows on every frame; the drawing runs at most one step behind.
  /// An object that was moved since the last fixed step (placed by a call, a per-frame update
  /// or a scene load), that appeared in it or that was hidden before it draws where it is.
  DrawnPlacement drawnPlacement(const GameObject& object) const;
  /// Whether fixed steps note the placements drawnPlacement blends. Only a drawing run needs
  /// them, so headless runs (off by default) pay nothing for them; without them an object
  /// draws where it is.
  void setKeepDrawnPlacements(bool keep) { keepDrawnPlacements_ = keep; }

 private:
  friend class GameObject;
  friend class Component;

  // Object table
  struct Slot {
    std::unique_ptr<GameObject> object;
    std::uint32_t generation = 1;
  };
  GameObject& newObject(std::string name, GameObject* parent);
  bool live(const GameObject* o) const;  // still in its slot: not destroyed
  void indexName(GameObject& o);
  void unindexName(GameObject& o);
  std::vector<GameObject*> subtree(GameObject& root) const;  // pre-order

  // Component lifecycle
  void joined(Component& c);  // a new component, walked from the next phase on
  std::vector<Component*> componentsChangingWith(GameObject& root) const;
  void becameShown(GameObject& root);   // awake/onEnable across a newly shown subtree
  void becameHidden(GameObject& root);  // onDisable, routines end
  void wake(Component& c);              // awake if first time, then onEnable
  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  std::vector<GameObject*> instantiateBlueprint(const Blueprint& bp, bool asCopy, GameObject* parent,
                                                const Placement* place = nullptr);

  // Frame phases
  void runStarts();
  void fixedStep();
  void recordStepStart();  // each shown object's placement before the fixed step
  void recordStepEnd();    // and after it
  void updateStep(double dt);
  void endOfFrame();
  void destroyNow(GameObject& root);
  void destroySceneObjects();
  void purgeGone();  // drops destroyed components from the walk lists

  // Lists by type: made for a type the first time it is asked for, kept from then on.
  struct TypedList {
    bool (*matches)(const Component&);
    std::vector<Component*> members;  // in the order of their objects, then of joining
  };
  template <class T>
  const std::vector<Component*>& listOf() const {
    return typedList(std::type_index(typeid(T)),
                     [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  }
  const std::vector<Component*>& typedList(std::type_index type, bool (*matches)(const Component&)) const;
  void addToTypedLists(Component& c);

  WorldServices services_;
  Display display_;
  Application application_;
  Time time_;
  double owed_ = 0;                   // seconds of fixed steps owed
  std::uint64_t fixedSteps_ = 0;      // fixed steps run so far
  bool keepDrawnPlacements_ = false;  // note placements around each fixed step, for drawing
  Scheduler scheduler_;
  PhysicsSystem* physics_ = nullptr;
  OnlineBoard noBoard_;
  OnlineBoard* board_ = &noBoard_;
  std::function<void()> draw_;
  FrameObserver* observer_ = nullptr;

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<GameObject*> order_;  // live objects (and destroyed ones until the purge), in the order made
  std::uint64_t made_ = 0;          // objects made so far: the next one's place in that order
  // Counts changes that may change what an object's shown() answers (an object made, shown,
  // hidden, moved to another parent or destroyed) or which components may start (one joined or
  // woken): an object's kept answer holds while it stands, and so does a walk's finding that no
  // component could start.
  std::uint64_t shownEpoch_ = 1;
  std::uint64_t nothingToStartAt_ = 0;  // the count when runStarts last found none to start
  mutable std::unordered_map<std::type_index, TypedList> typed_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<ObjectId>, NameHash, std::equal_to<>> byName_;  // every live object

  std::vector<Component*> walked_;   // components the phases walk, in order of joining
  std::vector<Component*> joining_;  // made during the current phase
  std::vector<Component*> unstarted_;
  std::vector<ObjectId> destroyQueue_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;  // destroyed, freed at the next purge
  bool purgeNeeded_ = false;
  std::vector<std::function<void()>> posted_;
  std::vector<TriggerEntry> triggerEntries_;
  std::string sceneName_;
  std::string queuedScene_;
  bool inFrame_ = false;  // phases 1 to 4 of a frame are running
};

}  // namespace lumora
