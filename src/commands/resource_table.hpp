#pragma once
// Objects the shell holds for pages (images, menus), addressed by random
// 32-bit resource ids. Every web view and every window has its own table, each
// under its own lock; the lock is held only while an entry is added, looked up
// or removed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/expected.hpp"

namespace orvel::resources {

using ResourceId = std::uint32_t;

// The type tag of a held object: what a command checks before using it.
class Resource {
 public:
  virtual ~Resource() = default;
  virtual std::string_view kind() const = 0;
};

Error invalid_id(ResourceId rid);  // "The resource id <rid> is invalid."

class Table {
 public:
  ResourceId add(std::shared_ptr<Resource> object);
  // The id the object already has here, or a new one.
  ResourceId add_or_find(const std::shared_ptr<Resource>& object);
  std::shared_ptr<Resource> get(ResourceId rid) const;
  // The entry if it holds an object of that kind, else the invalid-id error.
  Expected<std::shared_ptr<Resource>> get(ResourceId rid, std::string_view kind) const;
  // Takes the entry out; the object lives on while others still hold it.
  Expected<void> close(ResourceId rid);
  void clear();
  std::size_t size() const;

 private:
  ResourceId fresh_id_locked() const;

  mutable std::mutex mutex_;
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> entries_;
};

class Tables {
 public:
  // The table of a web view or a window, made on first use.
  std::shared_ptr<Table> webview(const std::string& label);
  std::shared_ptr<Table> window(const std::string& label);

  // Looks in the web view's table, then in its window's.
  std::shared_ptr<Resource> find(const std::string& webview, const std::string& window, ResourceId rid) const;
  Expected<std::shared_ptr<Resource>> find(const std::string& webview, const std::string& window, ResourceId rid,
                                           std::string_view kind) const;
  // Removes from the web view's table or, failing that, from its window's.
  Expected<void> close(const std::string& webview, const std::string& window, ResourceId rid);

  // The owner went away: its table and every object only it held go too.
  void drop_webview(const std::string& label);
  void drop_window(const std::string& label);
  // Empties every table (program exit).
  void clear_all();

 private:
  std::shared_ptr<Table> existing(const std::map<std::string, std::shared_ptr<Table>, std::less<>>& tables,
                                  std::string_view label) const;

  mutable std::mutex mutex_;  // guards the two maps, not the tables
  std::map<std::string, std::shared_ptr<Table>, std::less<>> webviews_;
  std::map<std::string, std::shared_ptr<Table>, std::less<>> windows_;
};

// Typed view of an entry: the object as T when its kind tag matches.
template <class T>
Expected<std::shared_ptr<T>> typed(Expected<std::shared_ptr<Resource>> entry) {
  if (!entry) return fail(entry.error());
  return std::static_pointer_cast<T>(std::move(*entry));
}

}  // namespace orvel::resources
