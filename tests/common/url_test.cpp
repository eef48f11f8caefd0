#include "common/url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json.hpp"

namespace orvel {
namespace {

Json load_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = parse_json(text.str());
  if (!json.ok()) ADD_FAILURE() << path << ": " << json.error();
  return json.ok() ? *json : Json::array();
}

bool is_special_input(std::string_view input) {
  for (std::string_view scheme : {"http:", "https:", "ws:", "wss:", "ftp:", "file:"}) {
    if (input.size() >= scheme.size()) {
      bool same = true;
      for (std::size_t i = 0; i < scheme.size(); ++i)
        same = same && std::tolower(static_cast<unsigned char>(input[i])) == scheme[i];
      if (same) return true;
    }
  }
  return false;
}

// Internationalised domain names are not supported: non-ASCII hosts fail to
// parse and `xn--` labels are not validated. Cases whose outcome depends on
// that are skipped; every other case must pass.
bool needs_idna(const Json& test) {
  std::string input = test["input"];
  bool special = is_special_input(input) || (!test["base"].is_null() && is_special_input(test["base"].get<std::string>()));
  if (!special) return false;
  // The authority, roughly: what follows "//" up to the path, query or fragment.
  auto start = input.find("//");
  if (start == std::string::npos) return false;
  auto end = input.find_first_of("/\\?#", start + 2);
  std::string host = percent_decode(input.substr(start + 2, end == std::string::npos ? end : end - start - 2));
  bool non_ascii = false;
  for (char& c : host) {
    non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  bool punycode = host.find("xn--") != std::string::npos;
  // A non-ASCII host that IDNA would reject fails here as well, so those
  // failure cases still run.
  return punycode || (non_ascii && !test.contains("failure"));
}

TEST(UrlParse, WebPlatformTestData) {
  Json tests = load_json(std::string(ORVEL_ORACLES_DIR) + "/url/urltestdata.json");
  ASSERT_GT(tests.size(), 800u);
  int run = 0, skipped = 0;
  for (const auto& test : tests) {
    if (test.is_string()) continue;
    if (needs_idna(test)) {
      ++skipped;
      continue;
    }
    ++run;
    std::string input = test["input"];
    std::optional<Url> base;
    if (!test["base"].is_null()) {
      base = Url::parse(test["base"].get<std::string>());
      ASSERT_TRUE(base) << "base " << test["base"];
    }
    auto url = Url::parse(input, base ? &*base : nullptr);
    SCOPED_TRACE("input " + test["input"].dump() + " base " + test["base"].dump());
    if (test.contains("failure")) {
      EXPECT_FALSE(url) << "parsed as " << url->href();
      continue;
    }
    ASSERT_TRUE(url) << "expected " << test["href"];
    EXPECT_EQ(url->href(), test["href"]);
    if (test.contains("origin")) EXPECT_EQ(url->origin(), test["origin"]);
    EXPECT_EQ(url->protocol(), test["protocol"]);
    EXPECT_EQ(url->username(), test["username"]);
    EXPECT_EQ(url->password(), test["password"]);
    EXPECT_EQ(url->host(), test["host"]);
    EXPECT_EQ(url->hostname(), test["hostname"]);
    EXPECT_EQ(url->port(), test["port"]);
    EXPECT_EQ(url->pathname(), test["pathname"]);
    EXPECT_EQ(url->search(), test["search"]);
    EXPECT_EQ(url->hash(), test["hash"]);
  }
  EXPECT_LT(skipped, 60) << "the IDNA skip should stay narrow";
  RecordProperty("skipped_idna", skipped);
  std::cout << run << " cases run, " << skipped << " skipped (IDNA)\n";
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// The uses the shell makes of the parser.
TEST(UrlParse, ShellUses) {
  // An Origin header of "null" (or any bare word) is no absolute URL.
  EXPECT_FALSE(Url::parse("null"));
  EXPECT_FALSE(Url::parse(""));

  // Origins compare by scheme, host and port with default ports dropped.
  auto origin = Url::parse("HTTPS://App.Orvel.Example:443/a/../b?q#f");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->scheme(), "https");
  EXPECT_EQ(origin->hostname(), "app.orvel.example");
  EXPECT_FALSE(origin->port_number());
  EXPECT_EQ(origin->origin(), "https://app.orvel.example");
  EXPECT_EQ(origin->href(), "https://app.orvel.example/b?q#f");
  EXPECT_EQ(Url::parse("http://localhost:3000")->origin(), "http://localhost:3000");
  EXPECT_EQ(Url::parse("http://kivra.localhost:8080/x")->hostname(), "kivra.localhost");
  EXPECT_EQ(Url::parse("kivra://localhost/a")->origin(), "null");

  // App paths join onto the frontend URL as relative references.
  EXPECT_EQ(Url::parse("settings/a b.html", "https://app.orvel.example")->href(),
            "https://app.orvel.example/settings/a%20b.html");
  EXPECT_EQ(Url::parse("../up", "https://app.orvel.example/x/y/")->href(), "https://app.orvel.example/x/up");
  EXPECT_EQ(Url::parse("/root", "https://app.orvel.example/x/y")->href(), "https://app.orvel.example/root");
  EXPECT_FALSE(Url::parse("x", "not a url"));
}

TEST(PercentDecode, KeepsMalformedEscapes) {
  EXPECT_EQ(percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%e2%82%ac"), "\xe2\x82\xac");
}

}  // namespace
}  // namespace orvel
