#pragma once
// Handles to scene objects: a slot index plus the generation of the object that filled the
// slot. Game code keeps handles, never raw pointers, so a destroyed object can never be
// reached: once its slot is freed the generation moves on and every old handle tests as none.

#include <cstdint>
#include <functional>

namespace lumora {

struct ObjectId {
  std::uint32_t index = 0;       ///< slot in the world's object table
  std::uint32_t generation = 0;  ///< 0 means none; bumped each time the slot is freed
  bool isNone() const { return generation == 0; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

}  // namespace lumora

template <>
struct std::hash<lumora::ObjectId> {
  std::size_t operator()(const lumora::ObjectId& id) const noexcept {
    return (std::size_t(id.generation) << 32) ^ id.index;
  }
};
