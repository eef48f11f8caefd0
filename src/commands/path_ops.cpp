#include "commands/path_ops.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace orvel::commands::paths {
namespace {

bool is_sep_byte(char c) { return c == '\\' || c == '/'; }
// Verbatim paths are passed to the system as they are, so only "\" divides them.
bool is_sep(char c, bool verbatim) { return verbatim ? c == '\\' : is_sep_byte(c); }
bool ends_with_sep(std::string_view s) { return !s.empty() && is_sep_byte(s.back()); }

bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool parse_drive(std::string_view p) { return p.size() >= 2 && is_ascii_alpha(p[0]) && p[1] == ':'; }
// Inside a verbatim prefix only an exact "C:" (then a separator or the end) is a drive.
bool parse_drive_exact(std::string_view p) { return (p.size() < 3 || is_sep_byte(p[2])) && parse_drive(p); }

// The text up to the first separator, and what follows that separator.
std::pair<std::string_view, std::string_view> next_component(std::string_view p, bool verbatim) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (is_sep(p[i], verbatim)) return {p.substr(0, i), p.substr(i + 1)};
  }
  return {p, std::string_view{}};
}

struct Parsed {
  std::string_view path;
  std::optional<Prefix> prefix;
  bool physical_root = false;
  bool cur_dir = false;  // a leading "." of a path without any root
  std::size_t body_start = 0;

  bool verbatim() const { return prefix && prefix->verbatim(); }
  std::size_t prefix_length() const { return prefix ? prefix->length : 0; }
  bool has_root() const { return physical_root || (prefix && prefix->implicit_root()); }
};

Parsed parse(std::string_view path) {
  Parsed r;
  r.path = path;
  r.prefix = parse_prefix(path);
  const std::size_t start = r.prefix_length();
  // A root may be written with either separator, even after a verbatim prefix.
  r.physical_root = path.size() > start && is_sep_byte(path[start]);
  if (!r.has_root()) {
    auto rest = path.substr(start);
    r.cur_dir = !rest.empty() && rest[0] == '.' && (rest.size() == 1 || is_sep(rest[1], r.verbatim()));
  }
  r.body_start = start + (r.physical_root ? 1 : 0) + (r.cur_dir ? 1 : 0);
  return r;
}

struct Token {
  ComponentKind kind;
  std::size_t start, end;
};

// The components after the prefix, root and leading ".": empty names and
// "." are not components, except that a verbatim path keeps its ".".
std::vector<Token> body_tokens(const Parsed& parsed) {
  std::vector<Token> out;
  const bool verbatim = parsed.verbatim();
  std::size_t begin = parsed.body_start;
  const std::size_t size = parsed.path.size();
  while (begin <= size) {
    std::size_t end = begin;
    while (end < size && !is_sep(parsed.path[end], verbatim)) ++end;
    auto name = parsed.path.substr(begin, end - begin);
    if (name == "..") {
      out.push_back({ComponentKind::ParentDir, begin, end});
    } else if (name == ".") {
      if (verbatim) out.push_back({ComponentKind::CurDir, begin, end});
    } else if (!name.empty()) {
      out.push_back({ComponentKind::Normal, begin, end});
    }
    if (end == size) break;
    begin = end + 1;
  }
  return out;
}

std::string_view root_text() { return "\\"; }

std::string_view text_of(const Parsed& parsed, const Token& token) {
  return parsed.path.substr(token.start, token.end - token.start);
}

// Resolves "." and ".." while appending onto a verbatim base, as the system
// would not.
std::string push_onto_verbatim(const std::string& base, std::string_view path) {
  std::vector<Component> parts = components(base);
  for (const auto& c : components(path)) {
    switch (c.kind) {
      case ComponentKind::Root:
        parts.resize(1);  // the base's prefix
        parts.push_back(c);
        break;
      case ComponentKind::CurDir:
        break;
      case ComponentKind::ParentDir:
        if (!parts.empty() && parts.back().kind == ComponentKind::Normal) parts.pop_back();
        break;
      default:
        parts.push_back(c);
    }
  }
  std::string out;
  bool need_sep = false;
  for (const auto& c : parts) {
    if (need_sep && c.kind != ComponentKind::Root) out += '\\';
    out += c.text;
    need_sep = c.kind != ComponentKind::Root;  // a verbatim prefix never ends in a separator of its own
  }
  return out;
}

bool is_reserved_device_name(std::string_view name) {
  auto stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(plain.begin(), plain.end(), upper) != plain.end()) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

}  // namespace

std::optional<Prefix> parse_prefix(std::string_view path) {
  // Prefix markers are matched with "/" read as "\" in the first bytes.
  std::array<char, 8> lead{};
  const std::size_t lead_size = std::min(path.size(), lead.size());
  for (std::size_t i = 0; i < lead_size; ++i) lead[i] = path[i] == '/' ? '\\' : path[i];
  auto marker_at = [&](std::size_t at, std::string_view marker) {
    return at + marker.size() <= lead_size && std::string_view(lead.data() + at, marker.size()) == marker;
  };

  if (!marker_at(0, "\\\\")) {
    if (parse_drive(path)) return Prefix{PrefixKind::Disk, 2};
    return std::nullopt;
  }
  // Verbatim only when "\\?\" is written with backslashes.
  if (marker_at(2, "?\\") && path.substr(0, 4).find('/') == std::string_view::npos) {
    if (marker_at(4, "UNC\\")) {
      auto [server, rest] = next_component(path.substr(8), true);
      auto share = next_component(rest, true).first;
      return Prefix{PrefixKind::VerbatimUnc, 8 + server.size() + (share.empty() ? 0 : 1 + share.size())};
    }
    auto rest = path.substr(4);
    if (parse_drive_exact(rest)) return Prefix{PrefixKind::VerbatimDisk, 6};
    return Prefix{PrefixKind::Verbatim, 4 + next_component(rest, true).first.size()};
  }
  if (marker_at(2, ".\\")) {
    return Prefix{PrefixKind::DeviceNs, 4 + next_component(path.substr(4), false).first.size()};
  }
  auto [server, rest] = next_component(path.substr(2), false);
  auto share = next_component(rest, false).first;
  if (server.empty() || share.empty()) return std::nullopt;
  return Prefix{PrefixKind::Unc, 2 + server.size() + 1 + share.size()};
}

std::vector<Component> components(std::string_view path) {
  const Parsed parsed = parse(path);
  std::vector<Component> out;
  if (parsed.prefix) out.push_back({ComponentKind::Prefix, path.substr(0, parsed.prefix->length)});
  if (parsed.physical_root || (parsed.prefix && parsed.prefix->implicit_root() && !parsed.verbatim())) {
    out.push_back({ComponentKind::Root, root_text()});
  } else if (parsed.cur_dir) {
    out.push_back({ComponentKind::CurDir, path.substr(parsed.prefix_length(), 1)});
  }
  for (const auto& token : body_tokens(parsed)) out.push_back({token.kind, text_of(parsed, token)});
  return out;
}

bool has_root(std::string_view path) { return parse(path).has_root(); }

bool is_absolute(std::string_view path) {
  const Parsed parsed = parse(path);
  return parsed.has_root() && parsed.prefix.has_value();
}

std::optional<std::string_view> parent(std::string_view path) {
  const Parsed parsed = parse(path);
  const auto tokens = body_tokens(parsed);
  if (tokens.size() >= 2) return path.substr(0, tokens[tokens.size() - 2].end);
  if (tokens.size() == 1) return path.substr(0, parsed.body_start);
  if (parsed.cur_dir) return path.substr(0, parsed.prefix_length());
  return std::nullopt;
}

std::optional<std::string_view> file_name(std::string_view path) {
  const Parsed parsed = parse(path);
  const auto tokens = body_tokens(parsed);
  if (tokens.empty() || tokens.back().kind != ComponentKind::Normal) return std::nullopt;
  return text_of(parsed, tokens.back());
}

std::optional<std::string_view> extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  const auto dot = name->rfind('.');
  // No dot, or only a leading one (".bashrc"): no extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

void push(std::string& base, std::string_view path) {
  const Parsed self = parse(base);
  bool need_sep = !base.empty() && !is_sep_byte(base.back());
  // "C:" + "x" is "C:x", the drive's current directory, not "C:\x".
  if (self.prefix && self.prefix->is_drive() && self.prefix->length == base.size()) need_sep = false;

  const Parsed other = parse(path);
  // Absolute paths all have a prefix; so does drive-relative "C:x".
  if (other.prefix) {
    base.assign(path);
  } else if (self.verbatim() && !path.empty()) {
    base = push_onto_verbatim(base, path);
  } else if (other.has_root()) {
    base.resize(self.prefix_length());
    base.append(path);
  } else {
    if (need_sep) base += '\\';
    base.append(path);
  }
}

std::string lexically_normal(std::string_view path) {
  const Parsed parsed = parse(path);
  std::string out(path.substr(0, parsed.prefix_length()));
  // Only a written root counts here: "\\server\share" stays without a
  // trailing "\" although Windows treats the share as rooted.
  if (parsed.physical_root) out += '\\';
  for (const auto& token : body_tokens(parsed)) {
    switch (token.kind) {
      case ComponentKind::ParentDir:
        // What was built is re-read, so a prefix or root is never removed.
        if (auto up = parent(out)) out.resize(up->size());
        break;
      case ComponentKind::Normal:
        if (!out.empty() && !ends_with_sep(out)) out += '\\';
        out += text_of(parsed, token);
        break;
      default:
        break;
    }
  }
  return out;
}

std::string normalize(std::string_view path) {
  std::string out = lexically_normal(path);
  if (out.empty() && (path == ".." || path == ".")) return std::string(path);
  if (ends_with_sep(path)) out += '\\';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    joined += part;
    if (!part.empty() && !ends_with_sep(part)) joined += '\\';
  }
  std::string out = lexically_normal(joined);
  return out.empty() ? std::string(".") : out;
}

std::string resolve(std::string_view current_dir, const std::vector<std::string>& parts) {
  std::string path(current_dir);
  for (const auto& part : parts) push(path, part);
  return lexically_normal(path);
}

Expected<std::string> dirname(std::string_view path) {
  auto up = parent(path);
  if (!up) return fail("path does not have a parent");
  return std::string(*up);
}

Expected<std::string> extname(std::string_view path) {
  auto ext = extension(path);
  if (!ext) return fail("path does not have an extension");
  return std::string(*ext);
}

Expected<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  auto name = file_name(path);
  if (!name) return fail("path does not have a basename");
  std::string_view out = *name;
  if (ext && !ext->empty() && out.ends_with(*ext)) out.remove_suffix(ext->size());
  return std::string(out);
}

std::string without_redundant_verbatim(std::string path) {
  auto prefix = parse_prefix(path);
  if (!prefix || prefix->kind != PrefixKind::VerbatimDisk) return path;
  std::string_view plain = std::string_view(path).substr(4);  // "C:\..."
  // Without its root "C:" would mean the drive's current directory; past
  // MAX_PATH or with "/" the plain form is read differently.
  if (plain.size() < 3 || plain[2] != '\\' || path.size() >= 260 || plain.find('/') != std::string_view::npos)
    return path;
  std::string_view rest = plain.substr(3);
  while (!rest.empty()) {
    auto [name, tail] = next_component(rest, true);
    // Plain paths merge "\", drop "." and "..", trailing dots and spaces,
    // and read device names as devices; verbatim ones keep them all.
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ' ||
        is_reserved_device_name(name))
      return path;
    rest = tail;
  }
  return std::string(plain);
}

}  // namespace orvel::commands::paths
