/*
 * Checks the Z85 encoder and decoder against reference vectors and invalid inputs read from JSON
 * files, in both directions. It then checks that each invoke key is a fresh 20-character string
 * over the Z85 alphabet that decodes back to 16 bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/invoke_key.hpp"
#include "app/z85.hpp"

namespace orvel::app {
namespace {

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  // Reads two hex digits at a time; an odd trailing digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

nlohmann::json oracle(const char* file) {
  std::ifstream in(std::string(ORVEL_ORACLES_DIR) + "/z85/" + file);
  return nlohmann::json::parse(in);
}

TEST(Z85, PublishedVectorsBothWays) {
  for (const char* file : {"z85_vectors.json", "z85_derived_vectors.json"}) {
    for (const auto& v : oracle(file)) {
      auto bytes = from_hex(v["hex"]);
      EXPECT_EQ(z85_encode(bytes), v["z85"].get<std::string>()) << v["hex"];
      EXPECT_EQ(z85_decode(v["z85"].get<std::string>()), bytes) << v["z85"];
    }
  }
}

TEST(Z85, InvalidInputsAreRefused) {
  auto invalid = oracle("z85_invalid.json");
  for (const auto& v : invalid["decode_must_fail"]) {
    auto raw = from_hex(v["z85_bytes_hex"]);
    // The raw bytes are decoded as they stand, including bytes outside the alphabet.
    EXPECT_FALSE(z85_decode(std::string(raw.begin(), raw.end()))) << v["reason"];
  }
  // Lengths that are not multiples of 4 cannot be encoded.
  for (std::size_t length : {1, 3, 42}) EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>(length)));
}

TEST(InvokeKey, TwentyAlphabetCharactersFreshEachTime) {
  const std::string alphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key);
    // 16 bytes make 4 groups of 4, and each group encodes as 5 characters, giving 20.
    EXPECT_EQ(key->size(), 20u);
    EXPECT_EQ(key->find_first_not_of(alphabet), std::string::npos) << *key;
    // Round trip: the key is the encoding of 16 bytes.
    EXPECT_EQ(z85_decode(*key)->size(), 16u);
    seen.insert(*key);
  }
  // Twenty calls must give twenty distinct keys.
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
}  // namespace orvel::app
