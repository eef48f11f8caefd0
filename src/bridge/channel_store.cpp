/*
 * Holds large bodies in a mutex-guarded map keyed by ids from an atomic counter, so store and take
 * may run on different threads.
 */
#include "bridge/channel_store.hpp"

namespace orvel::bridge {

std::uint32_t ChannelStore::store(StoredBody body) {
  // Unsigned atomic arithmetic wraps after 4294967295, as ids must.
  std::uint32_t id = next_id_.fetch_add(1);
  std::lock_guard guard(lock_);
  // insert_or_assign replaces a body that is still uncollected when the wrapped counter reaches
  // its id again.
  bodies_.insert_or_assign(id, std::move(body));
  return id;
}

// Returns nullopt for an unknown or already collected id.
std::optional<StoredBody> ChannelStore::take(std::uint32_t id) {
  std::lock_guard guard(lock_);
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return std::nullopt;
  StoredBody body = std::move(it->second);
  bodies_.erase(it);
  return body;
}

std::size_t ChannelStore::size() const {
  std::lock_guard guard(lock_);
  return bodies_.size();
}

}  // namespace orvel::bridge
