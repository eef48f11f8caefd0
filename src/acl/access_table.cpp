/*
 * Answers one access question against the resolved table. The command name selects its denied and
 * allowed entries, and a denial matching the origin refuses the call outright. Otherwise each
 * allowed entry is kept when both its origin and one of its window or web-view globs match. Every
 * lookup holds the table's mutex.
 */
#include "acl/access_table.hpp"

namespace orvel::acl {
namespace {

bool origin_matches(const ResolvedCommand& entry, const Origin& origin) {
  if (entry.local) return origin.local;
  return !origin.local && entry.remote && entry.remote->matches(origin.url);
}

bool label_matches(const ResolvedCommand& entry, std::string_view window_label, std::string_view webview_label) {
  // Web-view globs are tried before window globs and either one matching suffices. An entry with
  // both lists empty therefore matches no label at all.
  for (const auto& g : entry.webviews)
    if (g->matches(webview_label)) return true;
  for (const auto& g : entry.windows)
    if (g->matches(window_label)) return true;
  return false;
}

}  // namespace

std::vector<ResolvedCommand> AccessTable::lookup(std::string_view command, const Origin& origin,
                                                 std::string_view window_label, std::string_view webview_label) const {
  std::lock_guard guard(lock_);
  if (auto denied_it = denied.find(command); denied_it != denied.end()) {
    for (const auto& entry : denied_it->second)
      if (origin_matches(entry, origin)) return {};  // a denial follows the origin alone
  }
  std::vector<ResolvedCommand> granted;
  auto it = allowed.find(command);
  if (it == allowed.end()) return granted;
  for (const auto& entry : it->second)
    if (origin_matches(entry, origin) && label_matches(entry, window_label, webview_label)) granted.push_back(entry);
  return granted;
}

}  // namespace orvel::acl
