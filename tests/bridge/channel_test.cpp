// Channels: the argument form, sends with their thresholds and indexes, the
// data store and its one-time fetch, and the end marker.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "bridge/channel_store.hpp"
#include "bridge_fixture.hpp"

namespace orvel::testing {
namespace {

// Every callback script the bridge evaluates starts with this prefix, so the expected scripts
// below are built from it and compared whole.
const std::string kRun = "window.__KIVRA_INTERNALS__.runCallback(";

// Builds the script a send produces once its message is stored instead of written inline: it
// fetches the data id through the channel fetch command's header and hands the response to
// callback 5, with `then` as the argument. For example, fetch_script(0, "{ message: response,
// index: 1 }") is the second message of a channel whose first stored data got id 0.
std::string fetch_script(std::uint32_t data, std::string_view then) {
  return "window.__KIVRA_INTERNALS__.invoke('plugin:__KIVRA_CHANNEL__|fetch', null, { headers: { "
         "'Kivra-Channel-Id': '" + std::to_string(data) + "' } }).then((response) => " + kRun + "5, " +
         std::string(then) + ")).catch(console.error)";
}

// Each test starts with one channel of id 5 kept in kept_channel, so every send below targets
// callback 5.
class ChannelTest : public BridgeTest {
 protected:
  ChannelTest() {
    // The string "__CHANNEL__:5" is read as a Channel argument; menu|new keeps it and answers its
    // id, hence the body "5".
    auto answer = call("plugin:menu|new", {{"handler", "__CHANNEL__:5"}});
    EXPECT_EQ(answer->body_text(), "5");
  }

  // Sends the channel fetch command straight over the protocol path, with the data id in a
  // lowercase header name, and pumps once so the answer is in before returning.
  std::shared_ptr<CapturedAnswer> fetch(const std::string& id, const std::string& origin = kLocalOrigin) {
    auto request = TestShell::ipc_request("plugin:__KIVRA_CHANNEL__|fetch", "null", origin);
    request.headers.add("kivra-channel-id", id);
    auto answer = t.send(request);
    t.pump();
    return answer;
  }

  // Pumps first so sends queued by kept_channel are evaluated; an empty string stands for "no
  // script yet".
  std::string last_script() {
    t.pump();
    return t.scripts().empty() ? "" : t.scripts().back();
  }
};

// A leading plus and the full u32 range are accepted. Negative, overflowing, empty, wrongly
// prefixed and trailing-character forms all get the same format error. A non-string value fails
// earlier, with a type error.
TEST_F(ChannelTest, ArgumentForms) {
  EXPECT_EQ(call("plugin:menu|new", {{"handler", "__CHANNEL__:+7"}})->body_text(), "7");
  EXPECT_EQ(call("plugin:menu|new", {{"handler", "__CHANNEL__:4294967295"}})->body_text(), "4294967295");
  for (const char* bad : {"__CHANNEL__:-1", "__CHANNEL__:4294967296", "__CHANNEL__:", "CHANNEL:1", "__CHANNEL__:1x"}) {
    EXPECT_EQ(call("plugin:menu|new", {{"handler", bad}})->body_text(),
              "\"invalid args `handler` for command `new`: invalid channel value `" + std::string(bad) +
                  "`, expected a string in the `__CHANNEL__:ID` format\"");
  }
  EXPECT_EQ(call("plugin:menu|new", {{"handler", 5}})->body_text(),
            "\"invalid args `handler` for command `new`: invalid type: integer `5`, expected a string\"");
}

TEST_F(ChannelTest, JsonThreshold) {
  // 8191 bytes of JSON text go into the script, 8192 through the store.
  Json at = std::string(8189, 'a'), over = std::string(8190, 'a');
  // 8189 characters plus the two quotes make 8191 bytes, one below the size that sends a message
  // through the store.
  ASSERT_EQ(to_json_text(at).size(), 8191u);
  kept_channel->send(at);
  EXPECT_EQ(last_script(), kRun + "5, { message: " + to_json_text(at) + ", index: 0 })");
  kept_channel->send(over);
  // The message index is 1 while the data id is 0, because store ids are counted apart from
  // message indexes.
  EXPECT_EQ(last_script(), fetch_script(0, "{ message: response, index: 1 }"));

  auto fetched = fetch("0");
  EXPECT_EQ(*fetched->header("kivra-response"), "ok");
  EXPECT_EQ(*fetched->header("Content-Type"), "application/json");
  // The fetched body is the stored JSON text, unchanged.
  EXPECT_EQ(fetched->body_text(), to_json_text(over));
  // Collected once.
  EXPECT_EQ(fetch("0")->body_text(), "\"data not found\"");
}

// For bytes the cut is 1023 versus 1024: the smaller buffer is written inline as a Uint8Array
// literal, and the larger one is stored.
TEST_F(ChannelTest, BytesThreshold) {
  kept_channel->send(Bytes(1023, 1));
  std::string inline_script = last_script();
  // rfind with position 0 returning 0 is a prefix check.
  EXPECT_EQ(inline_script.rfind(kRun + "5, { message: new Uint8Array([1,1,", 0), 0u);
  EXPECT_TRUE(inline_script.ends_with("]).buffer, index: 0 })"));
  kept_channel->send(Bytes(1024, 2));
  EXPECT_EQ(last_script(), fetch_script(0, "{ message: response, index: 1 }"));

  // "+0" reads as id 0. A page of an unrelated origin still gets the data, as the dispatch tests
  // show for the fetch command.
  auto fetched = fetch("+0", "https://any.site.test");
  EXPECT_EQ(*fetched->header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(fetched->response->body, Bytes(1024, 2));
}

// Ids that don't parse as u32 decimals are refused before any lookup, so the stored entry survives
// all five. An unknown id is "data not found", and id 0 is then fetched whole.
TEST_F(ChannelTest, FetchHeaderMustBeAnId) {
  kept_channel->send(Bytes(2000, 3));
  for (const char* bad : {"abc", "", "-0", "4294967296", "0 "}) {
    EXPECT_EQ(fetch(bad)->body_text(), "\"missing channel id header\"") << bad;
  }
  // Still one entry: none of the refused fetches consumed the data.
  EXPECT_EQ(t.shell.channel_data->size(), 1u);
  EXPECT_EQ(fetch("1")->body_text(), "\"data not found\"");
  EXPECT_EQ(fetch("0")->response->body.size(), 2000u);
}

// The end marker's index equals the number of messages sent: three sends use indexes 0 to 2, so
// the end carries 3.
TEST_F(ChannelTest, EndMarkerCountsMessages) {
  for (int i = 0; i < 3; ++i) kept_channel->send(Json(i));
  // Pumping before the reset evaluates the three message scripts, so the end script is the last
  // one.
  t.pump();
  kept_channel.reset();
  EXPECT_EQ(last_script(), kRun + "5, { end: true, index: 3 })");
}

// Data ids wrap around: from the largest u32 the next id is 0. take removes the entry, so a second
// take of the same id is empty.
TEST(ChannelStoreTest, DataIdsWrap) {
  bridge::ChannelStore store;
  store.set_next_id(4294967295u);
  EXPECT_EQ(store.store(Json(1)), 4294967295u);
  EXPECT_EQ(store.store(Json(2)), 0u);
  EXPECT_EQ(std::get<Json>(*store.take(4294967295u)), Json(1));
  EXPECT_FALSE(store.take(4294967295u));
}

// 8 threads send 250 messages each, 2000 in all. Each script must carry an index from 0 to 1999
// exactly once; seen.at throws on an index outside that range.
TEST_F(ChannelTest, ConcurrentSendsGetDistinctIndexes) {
  constexpr int kThreads = 8, kPerThread = 250;
  std::vector<std::thread> senders;
  for (int i = 0; i < kThreads; ++i) {
    senders.emplace_back([this, i] {
      for (int k = 0; k < kPerThread; ++k) {
        // Some messages go through the store, so its lock and counter are raced too.
        if (k % 25 == 0) kept_channel->send(Json(std::string(9000, 'x')));
        else kept_channel->send(Json(i * kPerThread + k));
      }
    });
  }
  for (auto& s : senders) s.join();
  t.pump();
  std::vector<int> seen(kThreads * kPerThread, 0);
  // Inline and stored messages both end in "index: N }", so one pattern reads the index from
  // either form.
  std::regex index(R"(index: (\d+) \})");
  for (const auto& script : t.scripts()) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, index)) << script.substr(0, 200);
    ++seen.at(std::stoul(m[1]));
  }
  EXPECT_EQ(t.scripts().size(), seen.size());
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
  // k % 25 == 0 is true for 10 of the 250 k values, so 8 threads store 80 bodies; nothing fetches
  // them, so all 80 remain.
  EXPECT_EQ(t.shell.channel_data->size(), static_cast<std::size_t>(kThreads * kPerThread / 25));
}

}  // namespace
}  // namespace orvel::testing
