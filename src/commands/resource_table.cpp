/*
 * Keeps per-owner tables that map random 32-bit ids to shared objects, plus a registry that finds
 * the table of a web view or window by label. Commands look an id up in the calling web view's
 * table first and then in its window's, and close it the same way. There are two lock levels: the
 * registry lock guards only the label maps, and each table's own lock guards its entries. No
 * method holds both at once, and objects being dropped are destroyed after every lock is let go.
 */
#include "commands/resource_table.hpp"

#include <vector>

#include "host/platform.hpp"

namespace orvel::resources {

// Every failed lookup and close uses this, so a missing id and an id naming an object of another
// kind give the same message.
Error invalid_id(ResourceId rid) { return fail("The resource id " + std::to_string(rid) + " is invalid."); }

// Must be called with mutex_ held, or another thread could take the drawn id between the check and
// the insert. The loop ends only when a draw misses every id in use.
ResourceId Table::fresh_id_locked() const {
  // Ids are drawn, not counted; a taken id is drawn again.
  for (;;) {
    ResourceId rid = host::random_u32();
    if (!entries_.count(rid)) return rid;
  }
}

// Each call gets a new id, even if the same object is already in the table; add_or_find is the
// variant that reuses one.
ResourceId Table::add(std::shared_ptr<Resource> object) {
  std::lock_guard lock(mutex_);
  ResourceId rid = fresh_id_locked();
  entries_.emplace(rid, std::move(object));
  return rid;
}

ResourceId Table::add_or_find(const std::shared_ptr<Resource>& object) {
  std::lock_guard lock(mutex_);
  // A linear scan that compares the stored pointers, so a match means the same object, not equal
  // contents. Its cost grows with the table size.
  for (const auto& [rid, held] : entries_) {
    if (held == object) return rid;
  }
  ResourceId rid = fresh_id_locked();
  entries_.emplace(rid, object);
  return rid;
}

// Returns null for an unknown id. The returned shared pointer keeps the object alive even if the
// id is closed meanwhile.
std::shared_ptr<Resource> Table::get(ResourceId rid) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  return it == entries_.end() ? nullptr : it->second;
}

Expected<std::shared_ptr<Resource>> Table::get(ResourceId rid, std::string_view kind) const {
  auto object = get(rid);
  // An id that names an object of another kind is reported exactly like an unknown id.
  if (!object || object->kind() != kind) return invalid_id(rid);
  return object;
}

Expected<void> Table::close(ResourceId rid) {
  std::shared_ptr<Resource> released;  // dropped after the lock is let go
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end()) return invalid_id(rid);
    // Moving the pointer out keeps the object alive past erase. Its destructor then runs at scope
    // end, outside the non-recursive mutex, so a destructor that calls back into this table cannot
    // deadlock.
    released = std::move(it->second);
    entries_.erase(it);
  }
  return {};
}

void Table::clear() {
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(mutex_);
    // The swap empties entries_ at once under the lock. The old objects are destroyed when
    // released leaves scope, after the lock is let go.
    released.swap(entries_);
  }
}

std::size_t Table::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::shared_ptr<Table> Tables::webview(const std::string& label) {
  std::lock_guard lock(mutex_);
  // For a new label, operator[] inserts an empty pointer that is filled just below, so repeated
  // calls with one label share one table.
  auto& table = webviews_[label];
  if (!table) table = std::make_shared<Table>();
  return table;
}

std::shared_ptr<Table> Tables::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto& table = windows_[label];
  if (!table) table = std::make_shared<Table>();
  return table;
}

// Looks a label up without creating a table. It takes the registry lock itself, so callers must
// not already hold it.
std::shared_ptr<Table> Tables::existing(const std::map<std::string, std::shared_ptr<Table>, std::less<>>& tables,
                                        std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = tables.find(label);
  return it == tables.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> Tables::find(const std::string& webview, const std::string& window, ResourceId rid) const {
  // The web view's table wins, so an id present in both tables resolves to the web view's object.
  // A label with no table is skipped rather than created.
  if (auto table = existing(webviews_, webview)) {
    if (auto object = table->get(rid)) return object;
  }
  if (auto table = existing(windows_, window)) return table->get(rid);
  return nullptr;
}

Expected<std::shared_ptr<Resource>> Tables::find(const std::string& webview, const std::string& window,
                                                 ResourceId rid, std::string_view kind) const {
  auto object = find(webview, window, rid);
  if (!object || object->kind() != kind) return invalid_id(rid);
  return object;
}

Expected<void> Tables::close(const std::string& webview, const std::string& window, ResourceId rid) {
  // Table::close fails for an id it lacks, so the window's table is tried next. The error is
  // returned only when neither table holds the id.
  if (auto table = existing(webviews_, webview); table && table->close(rid)) return {};
  if (auto table = existing(windows_, window); table && table->close(rid)) return {};
  return invalid_id(rid);
}

void Tables::drop_webview(const std::string& label) {
  std::shared_ptr<Table> table;
  {
    std::lock_guard lock(mutex_);
    auto it = webviews_.find(label);
    if (it == webviews_.end()) return;
    // Removing the map entry first means later lookups by this label miss, or create a fresh
    // table. The clearing runs after the registry lock is released. Anyone still holding the old
    // table pointer sees it empty.
    table = std::move(it->second);
    webviews_.erase(it);
  }
  table->clear();
}

void Tables::drop_window(const std::string& label) {
  std::shared_ptr<Table> table;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    table = std::move(it->second);
    windows_.erase(it);
  }
  table->clear();
}

void Tables::clear_all() {
  std::vector<std::shared_ptr<Table>> tables;
  {
    std::lock_guard lock(mutex_);
    // The tables stay registered and only their entries go. Pointers are copied under the registry
    // lock, and each table is cleared outside it.
    for (auto& [label, table] : webviews_) tables.push_back(table);
    for (auto& [label, table] : windows_) tables.push_back(table);
  }
  for (auto& table : tables) table->clear();
}

}  // namespace orvel::resources
