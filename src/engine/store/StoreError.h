#pragma once

#include <stdexcept>
#include <string>

namespace lumora {

/// A fault that leaves the game unable to save: the data directory cannot be made or locked,
/// or the database cannot be opened for writing. Thrown by the store and the data directory
/// lock; what() names the path involved. The command line's store commands exit on it; a game
/// says so and plays on with its progress in memory (SaveStore::unsaved).
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumora
