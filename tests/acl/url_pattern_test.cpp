/*
 * Tests the URL pattern compiler and matcher in three ways: against the standard test data loaded
 * from a JSON file, against capability patterns built from application origins, and by checking
 * that the quick matches() path agrees with the full exec() parse on awkward URLs. The helpers
 * reach the eight URL components by index, so kComponents, component_of, result_of and init_from
 * must keep the same order. For each data entry the test builds the pattern from its argument
 * list, compares the compiled components, then runs the inputs and compares every component's
 * input and groups.
 */
#include "acl/url_pattern.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json.hpp"
#include "common/url.hpp"

namespace orvel::acl {
namespace {

// Index i here names the field that each helper below picks with the same index.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// Returns a copy of the i-th component; i must be in 0..7, since nothing checks the range.
std::string component_of(const UrlPattern::Components& c, int i) {
  const std::string* all[] = {&c.protocol, &c.username, &c.password, &c.hostname,
                              &c.port,     &c.pathname, &c.search,   &c.hash};
  return *all[i];
}

const UrlPattern::ComponentResult& result_of(const UrlPattern::MatchResult& r, int i) {
  const UrlPattern::ComponentResult* all[] = {&r.protocol, &r.username, &r.password, &r.hostname,
                                              &r.port,     &r.pathname, &r.search,   &r.hash};
  return *all[i];
}

// Only the components the JSON object names are set; the others stay empty optionals, so the
// compiler can apply its own defaults.
UrlPattern::Init init_from(const Json& object) {
  UrlPattern::Init init;
  std::optional<std::string>* slots[] = {&init.protocol, &init.username, &init.password, &init.hostname,
                                         &init.port,     &init.pathname, &init.search,   &init.hash};
  for (int i = 0; i < 8; ++i)
    if (object.contains(kComponents[i])) *slots[i] = object[kComponents[i]].get<std::string>();
  if (object.contains("baseURL")) init.base_url = object["baseURL"].get<std::string>();
  return init;
}

bool is_surrogate_escape(const std::string& text, std::size_t i, char low, char high) {
  if (text.compare(i, 2, "\\u") != 0 || i + 6 > text.size()) return false;
  char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
  char b = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 3])));
  return a == 'd' && b >= low && b <= high;
}

// The data holds lone UTF-16 surrogates, which no UTF-8 text can carry; they
// become U+FFFD, which is just as invalid in the places they occur.
std::string replace_lone_surrogates(std::string text) {
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    // Stepping past the second backslash keeps a literal backslash followed by "ud800" from being
    // read as an escape.
    if (text[i] == '\\' && text[i + 1] == '\\') {
      ++i;  // an escaped backslash, not an escape
    } else if (is_surrogate_escape(text, i, '8', 'b')) {
      // A high half followed by a low half is a valid pair: i moves 11 here and 1 more in the
      // loop, past both escapes. A lone high half is replaced in place, and because the
      // replacement is also six characters long, the indices stay valid.
      if (is_surrogate_escape(text, i + 6, 'c', 'f')) i += 11;
      else text.replace(i, 6, "\\ufffd");
    } else if (is_surrogate_escape(text, i, 'c', 'f')) {
      // A low half reached here has no high half before it, since paired halves were skipped
      // above.
      text.replace(i, 6, "\\ufffd");
    }
  }
  return text;
}

// Reads the file as raw bytes. A parse failure records a test failure and yields an empty array,
// which the size check in the test also catches.
Json load_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = parse_json(replace_lone_surrogates(text.str()));
  if (!json.ok()) ADD_FAILURE() << path << ": " << json.error();
  return json.ok() ? *json : Json::array();
}

// The constructor's arguments: a string or an init, then an optional base
// URL and an optional options dictionary.
Expected<UrlPattern> compile_entry(const Json& args) {
  UrlPattern::Options options;
  std::optional<std::string> base;
  bool base_after_init = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].is_object()) {
      options.ignore_case = args[i].value("ignoreCase", false);
      // An options object at index 1 is refused only when more arguments follow it, so options
      // must come last.
      if (i == 1 && args.size() > 2) return fail("options before the base URL");
    } else {
      base = args[i].get<std::string>();
      // An init object together with a separate base URL string is refused further down.
      base_after_init = args[0].is_object();
    }
  }
  // With no arguments, the pattern is compiled from an empty init.
  if (args.empty()) return UrlPattern::compile(UrlPattern::Init{}, options);
  if (args[0].is_object()) {
    if (base_after_init) return fail("a base URL cannot go with an init");
    return UrlPattern::compile(init_from(args[0]), options);
  }
  if (base) return UrlPattern::compile(args[0].get<std::string>(), std::string_view(*base), options);
  return UrlPattern::compile(args[0].get<std::string>(), std::nullopt, options);
}

// The component pattern a test expects when it does not list it (the rule of
// the web-platform harness): an init's own value, "*" after an earlier given
// component, else the base URL's value, else "*".
std::string expected_component(const Json& entry, int i) {
  const std::string name = kComponents[i];
  const Json& expected = entry["expected_obj"];
  // A value given in expected_obj always wins; a name listed as exactly empty expects "" instead
  // of a default.
  if (expected.contains(name)) return expected[name];
  if (entry.contains("exactly_empty_components")) {
    for (const auto& c : entry["exactly_empty_components"])
      if (c == name) return "";
  }
  const Json& args = entry["pattern"];
  std::optional<std::string> base;
  // The base URL comes either from the init's baseURL key or from a string second argument.
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) base = args[0]["baseURL"];
  else if (args.size() > 1 && args[1].is_string()) base = args[1];
  // For each component, the components written before it in a URL. username and password have
  // empty lists, so this rule never widens them.
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  // For the init {"pathname": "/a"}, hash becomes "*" because pathname is listed before it, while
  // protocol has no earlier component and falls through to the base URL or "*".
  if (!args.empty() && args[0].is_object()) {
    if (args[0].contains(name)) return args[0][name];
    for (const auto& e : earlier.at(name))
      if (args[0].contains(e)) return "*";
  }
  // username and password are never taken from the base URL, and an unparsable base gives "*".
  if (base && name != "username" && name != "password") {
    auto url = Url::parse(*base);
    if (!url) return "*";
    if (name == "protocol") return url->scheme();
    if (name == "hostname") return url->hostname();
    if (name == "port") return url->port();
    if (name == "pathname") return url->pathname();
    // search and hash drop the first character of the parsed value.
    if (name == "search") return url->search().empty() ? "" : url->search().substr(1);
    if (name == "hash") return url->hash().empty() ? "" : url->hash().substr(1);
  }
  return "*";
}

// Cases left out, each for a stated reason; everything else must pass.
std::optional<std::string> skip_reason(const Json& entry) {
  // The whole entry is serialised and searched as text, so a marker anywhere in it, whether in the
  // pattern, the inputs or the expected values, skips the entry.
  std::string text = entry.dump();
  // Internationalised hostnames need IDNA, which the URL parser does not do.
  if (text.find("xn--") != std::string::npos) return "IDNA";
  // Set operations in character classes ("[[a-z]--a]", "[\\d&&[0-1]]") belong
  // to the newest regular-expression mode, which std::regex does not have.
  if (text.find("]--") != std::string::npos || text.find("&&[") != std::string::npos) return "regexp set notation";
  return std::nullopt;
}

TEST(UrlPatternStandard, WebPlatformTestData) {
  Json entries = load_json(std::string(ORVEL_ORACLES_DIR) + "/urlpattern/urlpatterntestdata.json");
  // A failed load gives an empty array, so this lower bound also stops the test when the file is
  // missing or unreadable.
  ASSERT_GT(entries.size(), 300u);
  int run = 0;
  // Counts per skip reason, printed at the end so that left-out cases stay visible.
  std::map<std::string, int> skipped;
  for (const auto& entry : entries) {
    if (auto reason = skip_reason(entry)) {
      ++skipped[*reason];
      continue;
    }
    ++run;
    SCOPED_TRACE("pattern " + entry["pattern"].dump() + " inputs " + entry.value("inputs", Json()).dump());
    auto pattern = compile_entry(entry["pattern"]);
    const bool has_expected_obj = entry.contains("expected_obj");
    // An expected_obj of "error" means construction must fail; nothing else is checked for that
    // entry.
    if (has_expected_obj && entry["expected_obj"] == "error") {
      EXPECT_FALSE(pattern.ok()) << "compiled";
      continue;
    }
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    // Components are compared only when the entry has an expected_obj; components it leaves out
    // are derived by expected_component.
    for (int i = 0; i < 8 && has_expected_obj; ++i)
      EXPECT_EQ(component_of(pattern->components(), i), expected_component(entry, i)) << kComponents[i];

    if (!entry.contains("inputs")) continue;
    const Json& inputs = entry["inputs"];
    // Starts as a successful, empty result; each branch below replaces it.
    Expected<std::optional<UrlPattern::MatchResult>> result = std::optional<UrlPattern::MatchResult>();
    std::optional<std::string_view> base;
    std::string base_text;
    // base_text owns the base URL string and base only views it, so base_text must outlive the
    // exec calls below.
    if (inputs.size() > 1) base = base_text = inputs[1].get<std::string>();
    if (inputs.empty()) result = pattern->exec(UrlPattern::Init{});
    else if (inputs[0].is_object()) result = pattern->exec(init_from(inputs[0]), base);
    else result = pattern->exec(inputs[0].get<std::string>(), base);

    // "error" expects exec to fail; null expects no match; otherwise the value is an object of
    // per-component results.
    const Json& expected = entry["expected_match"];
    if (expected == "error") {
      EXPECT_FALSE(result.ok());
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error();
    // matches() is checked only for a single string input, since it is given neither an init nor a
    // base.
    if (inputs.size() == 1 && inputs[0].is_string())
      EXPECT_EQ(pattern->matches(inputs[0].get<std::string>()), !expected.is_null()) << "matches()";
    if (expected.is_null()) {
      EXPECT_FALSE(result->has_value()) << "matched";
      continue;
    }
    ASSERT_TRUE(result->has_value()) << "no match";
    for (int i = 0; i < 8; ++i) {
      const std::string name = kComponents[i];
      // A component the expectation leaves out must have matched the empty string, with one group
      // "0" that is also empty.
      Json want = expected.contains(name) ? expected[name] : Json{{"input", ""}, {"groups", {{"0", ""}}}};
      // If the entry lists that component as exactly empty, it must have no groups at all.
      if (!expected.contains(name) && entry.contains("exactly_empty_components")) {
        for (const auto& c : entry["exactly_empty_components"])
          if (c == name) want["groups"] = Json::object();
      }
      const auto& got = result_of(**result, i);
      EXPECT_EQ(got.input, want["input"]) << name;
      // Compared as sorted objects: the group order is not part of the result.
      nlohmann::json groups = nlohmann::json::object();
      // A group with no value becomes JSON null, the same as null in the expected data.
      for (const auto& [key, value] : got.groups) groups[key] = value ? nlohmann::json(*value) : nlohmann::json();
      // Reparsed from its text so that both sides of the comparison are the same JSON type.
      nlohmann::json want_groups = nlohmann::json::parse(want["groups"].dump());
      EXPECT_EQ(groups, want_groups) << name << " groups";
    }
  }
  std::cout << run << " cases run;";
  for (const auto& [reason, count] : skipped) std::cout << " " << count << " skipped (" << reason << ")";
  std::cout << "\n";
}

}  // namespace
}  // namespace orvel::acl

namespace orvel::acl {
namespace {

// One row: the capability text, a URL, and whether that URL must match.
struct OriginCase {
  const char* pattern;
  const char* url;
  bool matches;
};

class CapabilityPattern : public testing::TestWithParam<OriginCase> {};

TEST_P(CapabilityPattern, CoversTheWholeOrigin) {
  const auto& c = GetParam();
  auto pattern = UrlPattern::compile_capability(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern->matches(c.url), c.matches) << c.pattern << " vs " << c.url;
  // The general path (full parse, group capture) agrees with the fast one.
  auto full = pattern->exec(c.url);
  ASSERT_TRUE(full.ok());
  // has_value() reports whether exec found a match, so it must equal the same expected flag.
  EXPECT_EQ(full->has_value(), c.matches);
}

// Scheme, host and port must match whole. Port 03000 counts as 3000, and https with :443 counts as
// https with no port, while 3001, 8443, another scheme, a longer host or a prefixed host fail. A
// bare origin ignores path, query, fragment and user info.
INSTANTIATE_TEST_SUITE_P(
    ShellOrigins, CapabilityPattern,
    testing::Values(OriginCase{"http://localhost:3000", "http://localhost:3000", true},
                    OriginCase{"http://localhost:3000", "http://localhost:3000/", true},
                    OriginCase{"http://localhost:3000", "http://localhost:3000/any/path?q=1#x", true},
                    OriginCase{"http://localhost:3000", "HTTP://LOCALHOST:3000/Any", true},
                    OriginCase{"http://localhost:3000", "http://localhost:3000/a/../b?x y#\"z\"", true},
                    OriginCase{"http://localhost:3000", "http://localhost:3001", false},
                    OriginCase{"http://localhost:3000", "https://localhost:3000", false},
                    OriginCase{"http://localhost:3000", "http://localhost", false},
                    OriginCase{"http://localhost:3000", "http://localhost:03000/", true},
                    OriginCase{"http://localhost:3000", "http://127.0.0.1:3000", false},
                    OriginCase{"http://localhost:3000", "http://user@localhost:3000", true},
                    OriginCase{"http://localhost:3000", "null", false},
                    OriginCase{"http://localhost:3000", "", false},
                    OriginCase{"https://app.orvel.example", "https://app.orvel.example", true},
                    OriginCase{"https://app.orvel.example", "https://app.orvel.example:443/x", true},
                    OriginCase{"https://app.orvel.example", "https://app.orvel.example/?q#h", true},
                    OriginCase{"https://app.orvel.example", "https://evil.example", false},
                    OriginCase{"https://app.orvel.example", "https://app.orvel.example.evil.com", false},
                    OriginCase{"https://app.orvel.example", "https://app.orvel.example:8443/", false},
                    OriginCase{"https://app.orvel.example", "http://app.orvel.example", false},
                    OriginCase{"https://app.orvel.example", "https://xapp.orvel.example", false},
                    // A capability with a path keeps it; its query and fragment stay open.
                    OriginCase{"https://app.orvel.example/app/*", "https://app.orvel.example/app/x?y#z", true},
                    OriginCase{"https://app.orvel.example/app/*", "https://app.orvel.example/other", false}));

TEST(CapabilityPatternCompile, WidensOnlyWhatWasLeftOpen) {
  auto origin = UrlPattern::compile_capability("http://localhost:3000/");
  ASSERT_TRUE(origin.ok());
  // A lone "/" counts as no path given, so the path widens to "*" just like query and fragment.
  EXPECT_EQ(origin->components().pathname, "*");
  EXPECT_EQ(origin->components().search, "*");
  EXPECT_EQ(origin->components().hash, "*");
  EXPECT_EQ(origin->components().port, "3000");

  auto with_query = UrlPattern::compile_capability("https://a.example/p?x=1");
  ASSERT_TRUE(with_query.ok());
  EXPECT_EQ(with_query->components().pathname, "/p");
  EXPECT_EQ(with_query->components().search, "x=1");
  EXPECT_EQ(with_query->components().hash, "*");
  // The given path and query stay fixed and only the fragment is open, so any fragment passes but
  // another query value fails.
  EXPECT_TRUE(with_query->matches("https://a.example/p?x=1#anything"));
  EXPECT_FALSE(with_query->matches("https://a.example/p?x=2"));

  // An unbalanced group and a bare path with no scheme or host are both refused.
  EXPECT_FALSE(UrlPattern::compile_capability("localhost:3000/(").ok());
  EXPECT_FALSE(UrlPattern::compile_capability("/relative/only").ok());
}

}  // namespace
}  // namespace orvel::acl

namespace orvel::acl {
namespace {

// matches() splits simple URLs itself and leaves the rest to the URL parser;
// both roads must agree on every URL, canonical or not.
TEST(UrlPatternMatches, FastSplitAgreesWithFullParse) {
  // Literal hosts, a named host group with an optional scheme letter and port, and wildcard hosts.
  const char* patterns[] = {"http://localhost:3000", "http://localhost:3000/b", "http://localhost:3000/b?q#f",
                            "https://app.orvel.example", "http{s}?://:host.example{:port}?/*",
                            "http://127.0.0.1:3000", "http://*:3000", "http://*/b"};
  // URLs chosen so a quick split could go wrong: dot segments, encoded dots, leading-zero,
  // default, empty or out-of-range ports, trailing-dot and numeric hosts, backslashes, user info,
  // spaces, non-ASCII bytes, surrounding whitespace and a bracketed address.
  const char* urls[] = {
      "http://localhost:3000",        "http://localhost:3000/",         "http://localhost:3000/b",
      "http://localhost:3000/a/../b", "http://localhost:3000/./b",      "http://localhost:3000/%2e/b",
      "http://localhost:3000/b?q#f",  "http://localhost:3000/b?q#f#g",  "http://localhost:3000?q#f",
      "http://localhost:3000#f",      "http://localhost:03000/b",       "http://localhost:80/b",
      "http://localhost:65536/",      "http://localhost:/b",            "http://LOCALHOST:3000/b",
      "http://localhost.:3000/b",     "http://127.0.0.1:3000/",         "http://127.1:3000/",
      "http://0x7f.0.0.1:3000/",      "http://a.1.:3000/",              "http://a.1:3000/",
      "http://a..:3000/",             "http://localhost:3000\\b",       "http://u:p@localhost:3000/b",
      "https://app.orvel.example:443", "https://app.orvel.example:0443/", "https://app.orvel.example/ x",
      "https://app.orvel.example/?'\"", "https://app.orvel.example/#`<>", "https://app.orvel.example/\xc3\xa9",
      "https://web.host.example:8080/x", "https://web.host.example/x",    "http://web.host.example:80/x",
      "http:///b",                    "http://",                         " http://localhost:3000/b",
      "http://localhost:3000/b\t",    "http://local_host:3000/",         "http://[::1]:3000/"};
  for (const char* p : patterns) {
    auto pattern = UrlPattern::compile(p);
    ASSERT_TRUE(pattern.ok()) << p << ": " << pattern.error();
    for (const char* url : urls) {
      // exec must succeed for every URL, so a bad URL has to show up as a missing match rather
      // than as an error.
      auto full = pattern->exec(url);
      ASSERT_TRUE(full.ok());
      EXPECT_EQ(pattern->matches(url), full->has_value()) << p << " vs " << url;
    }
  }
}

}  // namespace
}  // namespace orvel::acl
