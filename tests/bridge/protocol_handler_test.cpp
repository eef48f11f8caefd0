// The ipc protocol as a page's fetch sees it: preflight, refused methods, the
// ordered request parse with its 500 texts, and the replies of step 1.
#include <gtest/gtest.h>

#include "bridge/protocol_request.hpp"
#include "bridge_fixture.hpp"

namespace orvel::testing {
namespace {

using bridge::kMaxRequestBody;

// Every protocol answer allows any origin and exposes Kivra-Response, so page script can read the
// header on fetch replies.
void expect_cors(const CapturedAnswer& answer) {
  ASSERT_TRUE(answer.response);
  ASSERT_NE(answer.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*answer.header("Access-Control-Allow-Origin"), "*");
  ASSERT_NE(answer.header("Access-Control-Expose-Headers"), nullptr);
  EXPECT_EQ(*answer.header("Access-Control-Expose-Headers"), "Kivra-Response");
}

// Transport failures are plain-text 500s without a kivra-response header, unlike command errors,
// which come back as 200 with that header.
void expect_500(const CapturedAnswer& answer, const std::string& text) {
  ASSERT_EQ(answer.answers, 1);
  EXPECT_EQ(answer.response->status, 500);
  EXPECT_EQ(*answer.header("Content-Type"), "text/plain");
  EXPECT_EQ(answer.body_text(), text);
  EXPECT_EQ(answer.header("kivra-response"), nullptr);
  expect_cors(answer);
}

// A preflight gets an empty 200 that allows any header. Any other method is a 405, and the method
// is compared case-sensitively, so "post" is refused too.
TEST_F(BridgeTest, PreflightAndOtherMethods) {
  HttpRequest options{"OPTIONS", "http://ipc.localhost/plugin%3Aapp%7Cversion", {}, {}};
  auto preflight = t.send(options);
  ASSERT_EQ(preflight->answers, 1);
  EXPECT_EQ(preflight->response->status, 200);
  EXPECT_TRUE(preflight->response->body.empty());
  EXPECT_EQ(*preflight->header("Access-Control-Allow-Headers"), "*");
  expect_cors(*preflight);

  for (const char* method : {"GET", "PUT", "post"}) {
    auto request = TestShell::ipc_request("plugin:app|version");
    request.method = method;
    auto answer = t.send(request);
    ASSERT_EQ(answer->answers, 1) << method;
    EXPECT_EQ(answer->response->status, 405);
    EXPECT_EQ(answer->body_text(), "only POST and OPTIONS are allowed");
    expect_cors(*answer);
  }
}

// The handlers are kept and the webview closed before the request is delivered. No pump runs, so
// the 500 must be given before on_scheme_request returns.
TEST_F(BridgeTest, PostToAWebViewThatIsGone) {
  t.open_webview("side", "main");
  auto& handlers = t.engine.webview("side").handlers;
  t.close_webview("side");
  auto answer = std::make_shared<CapturedAnswer>();
  handlers.on_scheme_request("ipc", TestShell::ipc_request("plugin:app|version"), [answer](HttpResponse r) {
    answer->response = std::move(r);
    ++answer->answers;
  });
  expect_500(*answer, "failed to acquire webview reference");
}

// Each row breaks one thing of a good request; the first failure in the
// fixed order is the answer.
struct BadRequest {
  // Traces the failing row.
  const char* name;
  // Breaks one part of an otherwise good request.
  std::function<void(HttpRequest&)> change;
  // The exact 500 body text; an empty text means the body only has to contain "parse error".
  std::string message;
};

// Replaces the value of the first header whose name matches without regard to case, or appends a
// new header if none matches.
void set_header(HttpRequest& r, const std::string& name, const std::string& value) {
  for (auto& [k, v] : r.headers.entries)
    if (ascii_iequals(k, name)) {
      v = value;
      return;
    }
  r.headers.add(name, value);
}
// Removes every header whose name matches without regard to case.
void drop_header(HttpRequest& r, const std::string& name) {
  std::erase_if(r.headers.entries, [&](const auto& e) { return ascii_iequals(e.first, name); });
}

// The order is content type, invoke key, Origin, callback, error id, then body. Rows that break
// two headers show which is checked first. A charset parameter makes a different media type. Key
// and header values with control bytes or bytes above 126 are refused. "null" and relative paths
// are not URLs for Origin.
TEST_F(BridgeTest, MalformedRequestsAnswer500InParseOrder) {
  const std::vector<BadRequest> rows = {
      {"unparsable content type", [](auto& r) { set_header(r, "Content-Type", "json"); }, "unknown content type"},
      {"charset counts as another type", [](auto& r) { set_header(r, "Content-Type", "application/json; charset=utf-8"); },
       "content type application/json; charset=utf-8 is not implemented"},
      {"other type", [](auto& r) { set_header(r, "Content-Type", "text/plain"); },
       "content type text/plain is not implemented"},
      {"key reported before origin", [](auto& r) { drop_header(r, "Kivra-Invoke-Key"); drop_header(r, "Origin"); },
       "missing Kivra-Invoke-Key header"},
      {"key with a control byte", [](auto& r) { set_header(r, "Kivra-Invoke-Key", "ab\x01"); },
       "Kivra invoke key header value must be a string"},
      {"key with a byte above 126", [](auto& r) { set_header(r, "Kivra-Invoke-Key", "ab\xC3\xA9"); },
       "Kivra invoke key header value must be a string"},
      {"missing origin", [](auto& r) { drop_header(r, "Origin"); }, "missing Origin header"},
      {"origin with bad bytes", [](auto& r) { set_header(r, "Origin", "http://a\x7F"); },
       "Origin header value must be a string"},
      {"opaque origin", [](auto& r) { set_header(r, "Origin", "null"); }, "Origin header is not a valid URL"},
      {"relative origin", [](auto& r) { set_header(r, "Origin", "/index.html"); }, "Origin header is not a valid URL"},
      {"missing callback", [](auto& r) { drop_header(r, "Kivra-Callback"); drop_header(r, "Kivra-Error"); },
       "missing Kivra-Callback header"},
      {"callback with bad bytes", [](auto& r) { set_header(r, "Kivra-Callback", "1\n"); },
       "Kivra callback header value must be a string"},
      {"callback above 32 bits", [](auto& r) { set_header(r, "Kivra-Callback", "4294967296"); },
       "Kivra callback header value must be a numeric string"},
      {"empty callback", [](auto& r) { set_header(r, "Kivra-Callback", ""); },
       "Kivra callback header value must be a numeric string"},
      {"negative callback", [](auto& r) { set_header(r, "Kivra-Callback", "-1"); },
       "Kivra callback header value must be a numeric string"},
      {"lone plus", [](auto& r) { set_header(r, "Kivra-Callback", "+"); },
       "Kivra callback header value must be a numeric string"},
      {"missing error id", [](auto& r) { drop_header(r, "Kivra-Error"); }, "missing Kivra-Error header"},
      {"error id with bad bytes", [](auto& r) { set_header(r, "Kivra-Error", "\xFF"); },
       "Kivra error header value must be a string"},
      {"error id not a number", [](auto& r) { set_header(r, "Kivra-Error", "0x10"); },
       "Kivra error header value must be a numeric string"},
      {"bad JSON body", [](auto& r) { r.body = to_bytes("{\"a\":"); }, ""},
  };
  // Each row starts from a fresh, good request, so only its own change can fail.
  for (const auto& row : rows) {
    auto request = TestShell::ipc_request("plugin:app|version");
    row.change(request);
    auto answer = t.send(request);
    SCOPED_TRACE(row.name);
    ASSERT_EQ(answer->answers, 1);
    EXPECT_EQ(answer->response->status, 500);
    if (!row.message.empty()) EXPECT_EQ(answer->body_text(), row.message);
    else EXPECT_NE(answer->body_text().find("parse error"), std::string::npos) << answer->body_text();
    expect_cors(*answer);
  }
  // Malformed requests change nothing: nothing was queued or evaluated.
  EXPECT_EQ(t.pump(), 0);
  EXPECT_TRUE(t.scripts().empty());
}

TEST_F(BridgeTest, AcceptedHeaderForms) {
  // "+12" is 12; header names are matched without regard to case; a media
  // type is compared without regard to letter case.
  auto request = TestShell::ipc_request("plugin:app|version");
  set_header(request, "Kivra-Callback", "+12");
  set_header(request, "content-type", "Application/JSON");
  drop_header(request, "Kivra-Error");
  // The error header is re-added under an uppercase name; "+0000000013" still reads as 13.
  request.headers.add("KIVRA-ERROR", "+0000000013");
  auto answer = t.send(request);
  ASSERT_EQ(answer->answers, 1);
  EXPECT_EQ(answer->response->status, 200);
  EXPECT_EQ(answer->body_text(), "\"0.1.0\"");

  // parse_protocol_request reads only the request, so any command address such as "x" works. It
  // also shows the largest u32 accepted as an error id.
  auto with_plus = TestShell::ipc_request("x");
  set_header(with_plus, "Kivra-Callback", "+12");
  set_header(with_plus, "Kivra-Error", "4294967295");
  auto plus = bridge::parse_protocol_request(with_plus);
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->callback, 12u);
  EXPECT_EQ(plus->error, 4294967295u);
}

// An empty JSON body reads as an empty object, so resolve reports its missing key. Without a
// content type the body stays raw bytes even if it looks like JSON.
TEST_F(BridgeTest, BodyForms) {
  // Empty JSON body is the empty object; no content type means raw bytes.
  auto empty = TestShell::ipc_request("plugin:path|resolve", "");
  auto answer = t.send(empty);
  ASSERT_EQ(answer->answers, 1);
  EXPECT_EQ(answer->body_text(), "\"invalid args `value` for command `resolve`: command resolve missing required key value\"");

  auto parsed = bridge::parse_protocol_request(TestShell::ipc_request("plugin:path|resolve", ""));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<Json>(parsed->body), Json::object());

  auto raw = TestShell::ipc_request("plugin:path|resolve", "{not json");
  drop_header(raw, "Content-Type");
  auto raw_parsed = bridge::parse_protocol_request(raw);
  ASSERT_TRUE(raw_parsed);
  EXPECT_EQ(std::get<Bytes>(raw_parsed->body), to_bytes("{not json"));
  // A header of odd bytes is not a content type: raw bytes as well.
  set_header(raw, "Content-Type", "application/json\x01");
  ASSERT_TRUE(std::holds_alternative<Bytes>(bridge::parse_protocol_request(raw)->body));

  // A bytes payload to a command that needs a JSON value is a command error with the error header,
  // not a transport 500.
  auto bytes_answer = t.send(raw);
  ASSERT_EQ(bytes_answer->answers, 1);
  EXPECT_EQ(*bytes_answer->header("kivra-response"), "error");
  EXPECT_EQ(bytes_answer->body_text(),
            "\"invalid args `value` for command `resolve`: command resolve expected a value for key value but the IPC "
            "call used a bytes payload\"");
}

// Bodies nested 10000 deep are refused with a 500 rather than parsed. A body one byte over
// kMaxRequestBody is refused by size. An 8 MiB string is accepted and echoed back as 8388608
// characters plus its two quotes.
TEST_F(BridgeTest, HostileBodiesAreAnsweredNotFollowed) {
  std::string deep(10000, '[');
  deep += std::string(10000, ']');
  auto nested = t.send(TestShell::ipc_request("plugin:path|resolve", deep));
  expect_500(*nested, "recursion limit exceeded");

  auto huge = TestShell::ipc_request("plugin:path|resolve");
  huge.body.assign(kMaxRequestBody + 1, ' ');
  auto refused = t.send(std::move(huge));
  expect_500(*refused, "request body of 67108865 bytes exceeds the limit of 67108864 bytes");

  // Many megabytes under the limit are fine.
  std::string big = "{\"value\":\"" + std::string(8 << 20, 'x') + "\"}";
  auto answer = t.send(TestShell::ipc_request("plugin:path|resolve", big));
  ASSERT_EQ(answer->answers, 1);
  EXPECT_EQ(answer->response->status, 200);
  EXPECT_EQ(answer->response->body.size(), (8u << 20) + 2);
}

TEST_F(BridgeTest, RepliesOnTheProtocolPath) {
  auto ok = call("plugin:app|version");
  EXPECT_EQ(ok->response->status, 200);
  EXPECT_EQ(*ok->header("kivra-response"), "ok");
  EXPECT_EQ(*ok->header("Content-Type"), "application/json");
  EXPECT_EQ(ok->body_text(), "\"0.1.0\"");
  expect_cors(*ok);

  auto bytes = call("plugin:image|rgba", {{"size", 3}});
  EXPECT_EQ(*bytes->header("kivra-response"), "ok");
  EXPECT_EQ(*bytes->header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(bytes->response->body, Bytes(3, 7));

  // An ACL refusal is an ordinary 200 reply marked "error" with a JSON body, not a 500.
  auto refused = call("plugin:window|set_title", {{"title", "x"}});
  EXPECT_EQ(refused->response->status, 200);
  EXPECT_EQ(*refused->header("kivra-response"), "error");
  EXPECT_EQ(*refused->header("Content-Type"), "application/json");
  EXPECT_EQ(refused->body_text(), "\"Command plugin:window|set_title not allowed by ACL\"");
  expect_cors(*refused);

  // Async commands answer from the worker pool, through the main thread.
  auto async = t.invoke("plugin:window|title", "{\"label\":\"other\"}");
  ASSERT_TRUE(t.pump_until([&] { return async->answered(); }));
  EXPECT_EQ(async->answers, 1);
  EXPECT_EQ(async->body_text(), "\"title of other\"");

  // A command that throws becomes an error reply.
  auto thrown = call("plugin:window|scale_factor");
  EXPECT_EQ(*thrown->header("kivra-response"), "error");
  EXPECT_NE(thrown->body_text().find("no monitor"), std::string::npos);
}

// A wrong key gets no answer and no script. Diagnostics gets exactly one line, naming the key
// offered but never the real one.
TEST_F(BridgeTest, WrongInvokeKeyGetsNoAnswerAtAll) {
  auto request = TestShell::ipc_request("plugin:app|version");
  set_header(request, "Kivra-Invoke-Key", "not-the-key");
  auto answer = t.send(request);
  t.pump();
  EXPECT_FALSE(answer->answered());
  EXPECT_TRUE(t.scripts().empty());
  const std::string notice = diagnostics.str();
  EXPECT_NE(notice.find("not-the-key"), std::string::npos);
  EXPECT_EQ(notice.find(kTestInvokeKey), std::string::npos);
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1);

  // A key that differs only in a trailing byte is just as wrong.
  set_header(request, "Kivra-Invoke-Key", std::string(kTestInvokeKey) + " ");
  EXPECT_FALSE(t.send(request)->answered());
}

}  // namespace
}  // namespace orvel::testing
