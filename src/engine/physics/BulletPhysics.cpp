#include "engine/physics/BulletPhysics.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace lumora {

namespace {

// Bullet keeps the low filter bits for itself.
constexpr int kStaticGroup = 1 << 6;
constexpr int kTriggerGroup = 1 << 7;
constexpr std::size_t kNotShown = SIZE_MAX;
constexpr btScalar kBoxMargin = 0.04f;  // Bullet's usual margin; it rounds box and cylinder edges

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vec3 absolute(const Vec3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
btVector3 bt(const Vec3& v) { return {v.x, v.y, v.z}; }

std::string describeOwner(const Collider& c) { return c.typeName() + " on '" + c.gameObject().name() + "'"; }

/// Bullet's hashed pair cache, except that it knows each volume's partners. Bullet drops a
/// leaving volume's pairs by scanning every pair in the world, twice; when triggers overlap one
/// another, hiding or destroying all of them (leaving a scene) cost the square of their count.
/// Here it visits only the leaving volume's own pairs.
class PairCache : public btHashedOverlappingPairCache {
 public:
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {
      partners_[a].push_back(b);
      partners_[b].push_back(a);
    }
    return pair;
  }

  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override {
    if (findPair(a, b)) {
      forget(a, b);
      forget(b, a);
    }
    return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
  }

  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    auto it = partners_.find(proxy);
    if (it == partners_.end()) return;
    for (btBroadphaseProxy* other : it->second) {
      if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
    }
  }

  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    auto it = partners_.find(proxy);
    if (it == partners_.end()) return;
    std::vector<btBroadphaseProxy*> others = std::move(it->second);
    partners_.erase(it);
    for (btBroadphaseProxy* other : others) removeOverlappingPair(proxy, other, dispatcher);
  }

 private:
  void forget(btBroadphaseProxy* of, btBroadphaseProxy* other) {
    auto it = partners_.find(of);
    if (it == partners_.end()) return;
    std::erase(it->second, other);
    if (it->second.empty()) partners_.erase(it);
  }

  std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> partners_;
};

}  // namespace

/// What the physics system keeps for one collider it has heard of, shown or hidden.
struct Body {
  Ref<Collider> ref;  // tells whether the collider still lives
  Collider* collider = nullptr;
  ObjectId object;
  std::uint64_t order = 0;  // when it first joined: fixes the order of entries

  bool trigger = false;  // as Bullet has it: a ghost in the trigger group, or a static
  std::unique_ptr<btCollisionObject> co;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  bool inWorld = false;
  std::size_t shownAt = kNotShown;  // its place in the list of shown colliders
  std::uint64_t leftAfterStep = 0;  // steps done when it last left: its touches then are forgotten

  bool built = false;  // shape made from builtFrom at builtScale (maybe none)
  ColliderShape builtFrom;
  Vec3 builtScale;
  bool placed = false;  // co's transform is from position/rotation
  Vec3 position;
  Quat rotation;

  std::string layerName;
  std::uint64_t layersVersion = 0;  // the table version `layer` was looked up in
  int layer = -1;                   // index in the table; -1: unknown there

  bool meshNoted = false;
  bool numbersNoted = false;
};

struct BulletPhysics::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btGhostPairCallback ghostPairs;
  PairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  std::unordered_map<const Collider*, std::unique_ptr<Body>> bodies;
  // The shown colliders by order, once tidied. A scene may show or hide thousands at once, so
  // hiding only clears a body's place and showing appends; tidyShown() restores the order.
  std::vector<Body*> shown;
  bool shownUntidy = false;
  std::uint64_t nextOrder = 1;

  struct Touch {
    std::uint64_t a, b;  // orders, a < b
    friend auto operator<=>(const Touch&, const Touch&) = default;
  };
  std::vector<Touch> touching;  // sorted; the pairs that touched at the last step
  std::uint64_t stepsDone = 0;

  // The layer table: the union of every shown PhysicsLayers' entries.
  std::vector<Ref<PhysicsLayers>> tables;             // in the order they were shown
  std::vector<std::vector<std::string>> tableCopies;  // their entries as last read
  bool haveTable = false;
  std::unordered_map<std::string, int> layerIndex;
  std::vector<std::vector<bool>> meets;
  std::uint64_t layersVersion = 1;
  std::set<std::string> noted;  // notes already written, so each goes to the log once

  btManifoldArray manifolds;   // scratch for touches()
  std::vector<Body*> joining;  // scratch for joinWorld()
  std::minstd_rand scramble;   // joinWorld()'s order; a fixed seed, so runs repeat exactly

  Impl() { broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs); }
  ~Impl() {
    for (auto& [c, b] : bodies) leaveWorld(*b);
  }

  void note(std::ostream& log, const std::string& key, const std::string& text) {
    if (noted.insert(key).second) log << "lumora: " << text << "\n";
  }

  // ---- Bodies ----

  void leaveWorld(Body& b) {
    if (!b.inWorld) return;
    world.removeCollisionObject(b.co.get());  // drops its broadphase pairs and their algorithms
    b.inWorld = false;
  }

  void hide(Body& b) {
    leaveWorld(b);
    b.leftAfterStep = stepsDone;
    unlist(b);
  }

  void list(Body& b) {
    if (b.shownAt != kNotShown) return;
    b.shownAt = shown.size();
    shown.push_back(&b);
    shownUntidy = true;
  }

  void unlist(Body& b) {
    if (b.shownAt == kNotShown) return;
    shown[b.shownAt] = nullptr;
    b.shownAt = kNotShown;
    shownUntidy = true;
  }

  void tidyShown() {
    if (!shownUntidy) return;
    std::erase(shown, nullptr);
    auto byOrder = [](const Body* x, const Body* y) { return x->order < y->order; };
    if (!std::is_sorted(shown.begin(), shown.end(), byOrder)) std::sort(shown.begin(), shown.end(), byOrder);
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->shownAt = i;
    shownUntidy = false;
  }

  void drop(const Collider* c) {
    auto it = bodies.find(c);
    if (it == bodies.end()) return;
    hide(*it->second);
    bodies.erase(it);
  }

  /// Makes Bullet's object anew, ghost or static, around the current shape.
  void remakeObject(Body& b, bool trigger) {
    leaveWorld(b);
    b.trigger = trigger;
    if (trigger) {
      b.co = std::make_unique<btPairCachingGhostObject>();
    } else {
      b.co = std::make_unique<btCollisionObject>();
      b.co->setCollisionFlags(b.co->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
    }
    b.co->setCollisionFlags(b.co->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b.co->setUserPointer(&b);
    if (b.shape) b.co->setCollisionShape(b.shape.get());
    b.placed = false;
  }

  void buildMesh(Body& b, const ColliderShape& s, const Vec3& scale) {
    const std::vector<Vec3>& vertices = *s.vertices;
    b.meshVertices.clear();
    b.meshIndices.clear();
    for (const Vec3& v : vertices) {
      Vec3 p = v.scaled(scale);
      b.meshVertices.insert(b.meshVertices.end(), {p.x, p.y, p.z});
    }
    std::size_t skipped = 0;
    auto index = [&](float f, int& out) {
      if (!(f >= 0 && f < float(vertices.size()) && f == std::floor(f))) return false;
      out = int(f);
      return true;
    };
    for (const Vec3& t : *s.triangles) {
      int i0, i1, i2;
      if (index(t.x, i0) && index(t.y, i1) && index(t.z, i2)) {
        b.meshIndices.insert(b.meshIndices.end(), {i0, i1, i2});
      } else {
        ++skipped;
      }
    }
    if (skipped && !b.meshNoted) {
      b.meshNoted = true;
      b.collider->world().log() << "lumora: " << describeOwner(*b.collider) << ": " << skipped << " of "
                                << s.triangles->size() << " triangles name vertices that are not there (it has "
                                << vertices.size() << "); they are left out\n";
    }
    if (b.meshIndices.empty() ||
        !std::all_of(b.meshVertices.begin(), b.meshVertices.end(), [](btScalar x) { return std::isfinite(x); })) {
      return;
    }
    b.meshArray = std::make_unique<btTriangleIndexVertexArray>(int(b.meshIndices.size() / 3), b.meshIndices.data(),
                                                               int(3 * sizeof(int)), int(vertices.size()),
                                                               b.meshVertices.data(), int(3 * sizeof(btScalar)));
    b.shape = std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true);
  }

  /// The Bullet shape for the collider's volume at this scale; none when it has no usable volume.
  void buildShape(Body& b, const ColliderShape& s, const Vec3& lossyScale) {
    leaveWorld(b);
    b.shape.reset();
    b.meshArray.reset();
    b.built = true;
    b.builtFrom = s;
    b.builtScale = lossyScale;
    Vec3 a = absolute(lossyScale);
    float widest = std::max({a.x, a.y, a.z});
    float across = std::max(a.x, a.z);  // capsules and cylinders stand along y
    auto usable = [&](std::initializer_list<float> sizes) {
      bool ok = finite(lossyScale) && finite(s.center) &&
                std::all_of(sizes.begin(), sizes.end(), [](float x) { return std::isfinite(x); });
      if (!ok && !b.numbersNoted) {
        b.numbersNoted = true;
        b.collider->world().log() << "lumora: " << describeOwner(*b.collider)
                                  << ": its size or scale is not a finite number; it meets nothing until it is\n";
      }
      return ok;
    };
    switch (s.kind) {
      case ColliderShape::Kind::None:
        break;
      case ColliderShape::Kind::Box: {
        Vec3 half = absolute(s.size.scaled(lossyScale)) * 0.5f;
        if (!usable({half.x, half.y, half.z})) break;
        auto box = std::make_unique<btBoxShape>(bt(half));
        box->setMargin(std::min({kBoxMargin, half.x, half.y, half.z}));
        b.shape = std::move(box);
        break;
      }
      case ColliderShape::Kind::Sphere: {
        float r = std::abs(s.radius) * widest;
        if (!usable({r})) break;
        b.shape = std::make_unique<btSphereShape>(r);
        break;
      }
      case ColliderShape::Kind::Capsule: {
        float r = std::abs(s.radius) * across;
        float h = std::abs(s.height) * a.y;
        if (!usable({r, h})) break;
        b.shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
        break;
      }
      case ColliderShape::Kind::Cylinder: {
        float r = std::abs(s.radius) * across;
        float hh = std::abs(s.height) * a.y * 0.5f;
        if (!usable({r, hh})) break;
        auto cylinder = std::make_unique<btCylinderShape>(btVector3(r, hh, r));
        cylinder->setMargin(std::min({kBoxMargin, r, hh}));
        b.shape = std::move(cylinder);
        break;
      }
      case ColliderShape::Kind::Mesh:
        if (!usable({}) || !s.vertices || !s.triangles) break;
        buildMesh(b, s, lossyScale);
        break;
    }
    if (b.co) b.co->setCollisionShape(b.shape.get());
    b.placed = false;
  }

  /// Brings Bullet's copy of one collider up to date. False when the collider is gone.
  bool sync(Body& b) {
    Collider* c = b.ref.get();
    if (!c) return false;
    const Transform& t = c->transform();
    Vec3 scale = t.lossyScale();
    ColliderShape s = c->shape();
    if (!b.built || s != b.builtFrom || scale != b.builtScale) buildShape(b, s, scale);
    if (!b.co || c->isTrigger != b.trigger) remakeObject(b, c->isTrigger);
    if (b.layersVersion != layersVersion || b.layerName != c->layer) resolveLayer(b);
    if (!b.shape) {
      leaveWorld(b);
      return true;
    }
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    if (!b.placed || position != b.position || rotation != b.rotation) {
      Quat q = rotation.normalized();
      Vec3 origin = position + q * s.center.scaled(scale);
      if (!finite(origin) || !std::isfinite(q.x + q.y + q.z + q.w)) {
        leaveWorld(b);
        if (!b.numbersNoted) {
          b.numbersNoted = true;
          c->world().log() << "lumora: " << describeOwner(*c)
                           << ": its placement is not a finite number; it meets nothing until it is\n";
        }
        b.placed = false;
        return true;
      }
      b.co->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(origin)));
      b.position = position;
      b.rotation = rotation;
      b.placed = true;
      if (b.inWorld) updateBounds(b);
    }
    if (!b.inWorld) joining.push_back(&b);
    return true;
  }

  /// Adds the colliders that join at this step to Bullet's world, in a scrambled order.
  ///
  /// Bullet's broadphase keeps its volumes in trees that grow a leaf at a time, each new leaf
  /// going down to the nearest one, and are never rebalanced as a whole. Volumes that join in
  /// the order they lie (pickups laid out along a road, one after another) build a chain as
  /// deep as their count, which every later join, pair query and removal walks: the cost of
  /// a scene's first steps grew with the square of its triggers. Joined in a random order,
  /// the trees stay about as deep as the logarithm of their size. Nothing reported depends on
  /// the order Bullet holds them in (see touches()).
  void joinWorld() {
    std::shuffle(joining.begin(), joining.end(), scramble);
    for (Body* b : joining) {
      int group = b->trigger ? kTriggerGroup : kStaticGroup;
      int mask = b->trigger ? (kTriggerGroup | kStaticGroup) : kTriggerGroup;
      world.addCollisionObject(b->co.get(), group, mask);
      b->inWorld = true;
    }
    joining.clear();
  }

  void updateBounds(Body& b) {
    btVector3 lo, hi;
    b.co->getCollisionShape()->getAabb(b.co->getWorldTransform(), lo, hi);
    btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    broadphase.setAabb(b.co->getBroadphaseHandle(), lo - slack, hi + slack, &dispatcher);
  }

  // ---- Layers ----

  void refreshLayers(std::ostream& log) {
    std::erase_if(tables, [](const Ref<PhysicsLayers>& t) { return !t; });
    bool same = tables.size() == tableCopies.size();
    for (std::size_t i = 0; same && i < tables.size(); ++i) same = tables[i]->meets == tableCopies[i];
    if (same && haveTable == !tables.empty()) return;

    ++layersVersion;
    haveTable = !tables.empty();
    tableCopies.clear();
    layerIndex.clear();
    std::vector<std::pair<int, int>> pairs;
    auto indexOf = [&](const std::string& name) {
      auto [it, added] = layerIndex.try_emplace(name, int(layerIndex.size()));
      return it->second;
    };
    for (const Ref<PhysicsLayers>& t : tables) {
      tableCopies.push_back(t->meets);
      for (const std::string& entry : t->meets) {
        std::istringstream words(entry);
        std::string first, second, extra;
        if (!(words >> first >> second) || (words >> extra)) {
          note(log, "meets:" + entry,
               "PhysicsLayers on '" + t.object()->name() + "': meets entry '" + entry +
                   "' is not two layer names; it is left out");
          continue;
        }
        pairs.emplace_back(indexOf(first), indexOf(second));
      }
    }
    meets.assign(layerIndex.size(), std::vector<bool>(layerIndex.size(), false));
    for (auto [x, y] : pairs) meets[x][y] = meets[y][x] = true;
  }

  void resolveLayer(Body& b) {
    b.layerName = b.collider->layer;
    b.layersVersion = layersVersion;
    auto it = layerIndex.find(b.layerName);
    b.layer = it == layerIndex.end() ? -1 : it->second;
    if (haveTable && b.layer < 0) {
      note(b.collider->world().log(), "layer:" + b.layerName,
           describeOwner(*b.collider) + ": layer '" + b.layerName +
               "' is in no PhysicsLayers table; colliders on it meet nothing");
    }
  }

  bool layersMeet(const Body& x, const Body& y) const {
    if (!haveTable) return true;
    return x.layer >= 0 && y.layer >= 0 && meets[x.layer][y.layer];
  }

  // ---- Touching ----

  /// Whether the pair's volumes overlap or meet, asked with the earlier collider first, whichever
  /// way round Bullet holds the pair, so that the answer cannot depend on its internal order.
  bool touches(btBroadphasePair& pair, const Body& first, const Body& second) {
    btCollisionObject* o0 = first.co.get();
    btCollisionObject* o1 = second.co.get();
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return false;
    btManifoldResult result(&w0, &w1);
    pair.m_algorithm->processCollision(&w0, &w1, world.getDispatchInfo(), &result);
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      for (int p = 0; p < manifolds[m]->getNumContacts(); ++p) {
        if (manifolds[m]->getContactPoint(p).getDistance() <= 0) return true;
      }
    }
    return false;
  }

  struct Contact {
    Touch key;
    Body* first;  // the earlier collider
    Body* second;
  };

  void findContacts(std::vector<Contact>& out) {
    for (Body* g : shown) {
      if (!g->inWorld || !g->trigger) continue;
      auto* ghost = static_cast<btPairCachingGhostObject*>(g->co.get());
      btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
      for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        auto* b0 =
            static_cast<Body*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
        auto* b1 =
            static_cast<Body*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
        Body* other = b0 == g ? b1 : b0;
        if (other->trigger && other->order < g->order) continue;  // the earlier ghost looks at it
        if (other->object == g->object || !layersMeet(*g, *other)) continue;
        Body* first = g->order < other->order ? g : other;
        Body* second = first == g ? other : g;
        if (!touches(pair, *first, *second)) continue;
        out.push_back({{first->order, second->order}, first, second});
      }
    }
    std::sort(out.begin(), out.end(), [](const Contact& x, const Contact& y) { return x.key < y.key; });
  }

  void step(World& w, std::vector<TriggerEntry>& entries) {
    refreshLayers(w.log());
    tidyShown();
    std::vector<Body*> gone;
    for (Body* b : shown) {
      if (!sync(*b)) gone.push_back(b);
    }
    for (Body* b : gone) drop(b->collider);
    tidyShown();
    joinWorld();
    world.computeOverlappingPairs();

    std::vector<Contact> now;
    findContacts(now);
    std::vector<Touch> keys;
    keys.reserve(now.size());
    auto before = touching.begin();
    for (const Contact& c : now) {
      keys.push_back(c.key);
      while (before != touching.end() && *before < c.key) ++before;
      bool left = c.first->leftAfterStep == stepsDone || c.second->leftAfterStep == stepsDone;
      if (before != touching.end() && *before == c.key && !left) continue;  // still touching: heard already
      entries.push_back({c.first->object, c.second->ref});
      entries.push_back({c.second->object, c.first->ref});
    }
    touching = std::move(keys);
    ++stepsDone;
  }
};

BulletPhysics::BulletPhysics() : impl_(std::make_unique<Impl>()) {}
BulletPhysics::~BulletPhysics() = default;

void BulletPhysics::step(World& world, float, std::vector<TriggerEntry>& entries) { impl_->step(world, entries); }

void BulletPhysics::colliderShown(Collider& c) {
  auto& slot = impl_->bodies[&c];
  if (slot && slot->ref.get() != &c) {  // a collider gone unnoticed left its address to this one
    impl_->hide(*slot);
    slot.reset();
  }
  if (!slot) {
    slot = std::make_unique<Body>();
    slot->ref = Ref<Collider>(&c);
    slot->collider = &c;
    slot->object = c.gameObject().id();
    slot->order = impl_->nextOrder++;
  }
  impl_->list(*slot);
}

void BulletPhysics::colliderHidden(Collider& c) {
  auto it = impl_->bodies.find(&c);
  if (it != impl_->bodies.end()) impl_->hide(*it->second);
}

void BulletPhysics::colliderDestroyed(Collider& c) { impl_->drop(&c); }

void BulletPhysics::layersShown(PhysicsLayers& layers) {
  Ref<PhysicsLayers> ref(&layers);
  for (const auto& t : impl_->tables) {
    if (t.get() == &layers) return;
  }
  impl_->tables.push_back(ref);
}

void BulletPhysics::layersHidden(PhysicsLayers& layers) {
  std::erase_if(impl_->tables, [&](const Ref<PhysicsLayers>& t) { return t.get() == &layers || !t; });
}

std::size_t BulletPhysics::activeColliders() const {
  return std::count_if(impl_->shown.begin(), impl_->shown.end(), [](const Body* b) { return b && b->inWorld; });
}

}  // namespace lumora
