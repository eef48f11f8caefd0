#pragma once
// Bodies too large to be written into a script wait here until the page
// collects them with the channel data command. Process-wide: data ids come
// from one wrapping counter, and an entry is removed only by its collection.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "bridge/invocation.hpp"

namespace orvel::bridge {

// A stored body: a JSON value or raw bytes.
using StoredBody = InvocationBody;

class ChannelStore {
 public:
  std::uint32_t store(StoredBody body);
  // Removes and returns the body; a body can be collected once.
  std::optional<StoredBody> take(std::uint32_t id);
  std::size_t size() const;

  // Starts the id counter elsewhere (to exercise its wrap-around).
  void set_next_id(std::uint32_t id) { next_id_.store(id); }

 private:
  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex lock_;
  std::unordered_map<std::uint32_t, StoredBody> bodies_;
};

}  // namespace orvel::bridge
