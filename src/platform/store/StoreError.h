#pragma once

#include <stdexcept>
#include <string>

namespace lumora {

/// A fault that leaves the game without its saved progress: the data directory cannot be made
/// or locked, or the database cannot be opened. Thrown by the store and the data directory
/// lock; the command line catches it, prints what() and exits, because playing on without a
/// store would silently throw the player's progress away. what() names the path involved.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumora
