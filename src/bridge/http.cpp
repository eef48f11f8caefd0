/*
 * Provides case-insensitive ASCII name comparison and the header lookup built on it.
 */
#include "bridge/http.hpp"

namespace orvel {

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded, so "Content-TYPE" equals "content-type", while bytes outside ASCII
    // must match exactly.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Linear scan in insertion order, so a repeated header yields its first value.
const std::string* Headers::find(std::string_view name) const {
  for (const auto& [key, value] : entries) {
    if (ascii_iequals(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace orvel
