/*
 * Runs web views as Chromium page targets driven over a DevTools pipe. ChromiumEngine starts the
 * browser on first use, creates and attaches one target per web view, and maps session ids to weak
 * PageSession pointers. The pipe's reader thread hands session events to on_event, which reposts
 * them to the main thread, where PageSession::handle tracks frames and execution contexts and
 * calls the web view handlers. Requests to the configured scheme hosts are paused through the
 * Fetch domain and answered by on_scheme_request.
 */
#include "host/chromium/chromium_engine.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bridge/script_render.hpp"
#include "host/chromium/base64.hpp"

namespace orvel::host::chromium {
namespace {

constexpr const char* kBinding = "__orvelBridgePost";

std::string host_of(const std::string& url) {
  auto start = url.find("://");
  if (start == std::string::npos) return {};
  start += 3;
  auto end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Joins console arguments with single spaces: string values as they are, other values as JSON
// text, and arguments without a value by their description, or else their type.
std::string console_text(const Json& args) {
  std::string text;
  for (const auto& arg : args) {
    if (!text.empty()) text += ' ';
    if (arg.contains("value")) {
      const auto& value = arg["value"];
      text += value.is_string() ? value.get<std::string>() : value.dump();
    } else {
      text += arg.value("description", arg.value("type", ""));
    }
  }
  return text;
}

}  // namespace

// One page target and what its handlers need; main-thread state except where noted.
class PageSession {
 public:
  PageSession(std::shared_ptr<DevToolsPipe> pipe, MainThread& main_thread, std::string target_id,
              std::string session_id, WebViewHandlers handlers)
      : pipe(std::move(pipe)), main_thread(main_thread), target_id(std::move(target_id)),
        session_id(std::move(session_id)), handlers(std::move(handlers)) {}

  // Runs `done` on the main thread with the answer.
  void send(const std::string& method, Json params, std::function<void(Expected<Json>)> done) {
    // Without a callback the command is sent and its answer ignored.
    if (!done) {
      pipe->send(method, std::move(params), session_id);
      return;
    }
    MainThread* main = &main_thread;
    // The answer may come off the main thread, so the callback is reposted there; it captures the
    // MainThread pointer, not the session.
    pipe->send(method, std::move(params), session_id, [main, done = std::move(done)](Expected<Json> result) mutable {
      main->post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
  }

  void handle(const std::string& method, const Json& params);

  std::shared_ptr<DevToolsPipe> pipe;
  MainThread& main_thread;
  const std::string target_id;
  const std::string session_id;
  WebViewHandlers handlers;
  std::function<void(const std::string&, const std::string&)> console;
  std::vector<std::string> schemes;
  // Set when the web view is destroyed, so events already posted to the main thread are skipped.
  bool closed = false;

 private:
  void on_request(const Json& params);
  std::string document_url(int context_id) const;

  struct Context {
    std::string origin;
    std::string frame_id;
  };
  // Execution context id to its origin and frame id, kept current from the Runtime context events.
  std::map<int, Context> contexts_;
  std::map<std::string, std::string> frame_urls_;
  std::string top_url_;
};

void PageSession::handle(const std::string& method, const Json& params) {
  if (method == "Fetch.requestPaused") {
    on_request(params);
  } else if (method == "Runtime.bindingCalled") {
    // Only calls to this shell's binding count; the payload goes with the URL of the document that
    // made the call.
    if (params.value("name", "") != kBinding || !handlers.on_message) return;
    handlers.on_message(params.value("payload", ""), document_url(params.value("executionContextId", 0)));
  } else if (method == "Runtime.executionContextCreated") {
    const auto& context = params.at("context");
    contexts_[context.value("id", 0)] = {context.value("origin", ""),
                                         context.value("auxData", Json::object()).value("frameId", "")};
  } else if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase(params.value("executionContextId", 0));
  } else if (method == "Runtime.executionContextsCleared") {
    contexts_.clear();
  } else if (method == "Page.frameNavigated") {
    const auto& frame = params.at("frame");
    const std::string url = frame.value("url", "");
    frame_urls_[frame.value("id", "")] = url;
    // A frame without parentId is the main frame: its navigation reports on_page_load with false,
    // and the later load event reports the same URL with true.
    if (!frame.contains("parentId")) {
      top_url_ = url;
      if (handlers.on_page_load) handlers.on_page_load(url, false);
    }
  } else if (method == "Page.loadEventFired") {
    if (handlers.on_page_load) handlers.on_page_load(top_url_, true);
  } else if (method == "Runtime.consoleAPICalled") {
    if (console) console(params.value("type", ""), console_text(params.value("args", Json::array())));
  }
}

// Prefers the URL of the context's frame, falls back to the context origin when that frame has no
// known URL, and gives an empty string for an unknown context.
std::string PageSession::document_url(int context_id) const {
  auto context = contexts_.find(context_id);
  if (context == contexts_.end()) return {};
  auto frame = frame_urls_.find(context->second.frame_id);
  if (frame != frame_urls_.end() && !frame->second.empty()) return frame->second;
  return context->second.origin;
}

void PageSession::on_request(const Json& params) {
  const std::string request_id = params.value("requestId", "");
  const auto& request = params.at("request");
  HttpRequest http;
  http.method = request.value("method", "GET");
  http.url = request.value("url", "");
  const Json headers = request.value("headers", Json::object());
  for (const auto& [name, value] : headers.items()) {
    http.headers.add(name, value.is_string() ? value.get<std::string>() : value.dump());
  }
  // postDataEntries holds the body as base64 pieces joined in order; plain postData is used only
  // when they are absent.
  if (request.contains("postDataEntries")) {
    for (const auto& entry : request["postDataEntries"]) {
      auto bytes = base64_decode(entry.value("bytes", ""));
      http.body.insert(http.body.end(), bytes.begin(), bytes.end());
    }
  } else if (request.contains("postData")) {
    http.body = to_bytes(request["postData"].get<std::string>());
  }

  const std::string host = host_of(http.url);
  std::string scheme;
  for (const auto& name : schemes) {
    if (host == name + ".localhost") scheme = name;
  }
  if (scheme.empty()) {
    // A document on its way in: top-level navigations ask the shell first.
    bool allowed = true;
    // Only a request whose frame id equals the target id, the page's main frame, asks
    // on_navigation; documents of other frames continue unasked.
    if (params.value("frameId", "") == target_id && handlers.on_navigation) allowed = handlers.on_navigation(http.url);
    if (allowed) pipe->send("Fetch.continueRequest", {{"requestId", request_id}}, session_id);
    else pipe->send("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Aborted"}}, session_id);
    return;
  }
  if (!handlers.on_scheme_request) {
    pipe->send("Fetch.failRequest", {{"requestId", request_id}, {"errorReason", "Failed"}}, session_id);
    return;
  }
  // The shared flag lets only the first call of the responder, or of any copy of it, send a
  // fulfil.
  auto answered = std::make_shared<bool>(false);
  // A weak reference keeps the responder from holding the pipe alive; a response that comes once
  // the pipe is gone is dropped.
  std::weak_ptr<DevToolsPipe> weak_pipe = pipe;
  HttpResponder respond = [weak_pipe, session = session_id, request_id, answered](HttpResponse response) {
    if (*answered) return;
    *answered = true;
    auto pipe = weak_pipe.lock();
    if (!pipe) return;
    Json headers = Json::array();
    // Headers go as a name/value array, so repeated names stay separate; the body is sent as
    // base64.
    for (const auto& [name, value] : response.headers.entries) headers.push_back({{"name", name}, {"value", value}});
    pipe->send("Fetch.fulfillRequest",
               {{"requestId", request_id},
                {"responseCode", response.status},
                {"responseHeaders", headers},
                {"body", base64_encode(response.body)}},
               session);
  };
  handlers.on_scheme_request(scheme, std::move(http), std::move(respond));
}

ChromiumWebView::~ChromiumWebView() {
  // Marks the session closed first so that main-thread events already queued for it do nothing;
  // closeTarget is sent without a session id, as a browser-level command.
  session_->closed = true;
  session_->pipe->send("Target.closeTarget", {{"targetId", session_->target_id}});
}

void ChromiumWebView::evaluate_script(const std::string& script) {
  session_->send("Runtime.evaluate", {{"expression", script}}, {});
}

void ChromiumWebView::navigate(const std::string& url) { session_->send("Page.navigate", {{"url", url}}, {}); }

// Awaits a returned promise and asks for the result by value; an exception reports its
// description, else the details text, else "exception", and a missing value gives a null Json.
void ChromiumWebView::evaluate(const std::string& expression, std::function<void(Expected<Json>)> done) {
  session_->send("Runtime.evaluate", {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}},
                 [done = std::move(done)](Expected<Json> answer) {
                   if (!answer) return done(fail(answer.error()));
                   if (answer->contains("exceptionDetails")) {
                     const auto& details = (*answer)["exceptionDetails"];
                     auto text = details.value("exception", Json::object()).value("description", "");
                     return done(fail(text.empty() ? details.value("text", "exception") : text));
                   }
                   done(answer->value("result", Json::object()).value("value", Json()));
                 });
}

void ChromiumWebView::command(const std::string& method, Json params, std::function<void(Expected<Json>)> done) {
  session_->send(method, std::move(params), std::move(done));
}

void ChromiumWebView::on_console(std::function<void(const std::string&, const std::string&)> handler) {
  session_->console = std::move(handler);
}

ChromiumEngine::ChromiumEngine(MainThread& main_thread, Options options)
    : main_thread_(main_thread), options_(std::move(options)) {}

ChromiumEngine::~ChromiumEngine() {
  // Handlers may still hold the pipe; what matters is that the browser and
  // the reader thread (which calls back into this object) are gone.
  if (pipe_) pipe_->shut_down();
  std::error_code ignored;
  // Only a profile folder made by start is removed; one given in the options stays.
  if (!owned_profile_.empty()) std::filesystem::remove_all(owned_profile_, ignored);
}

bool ChromiumEngine::runtime_available() { return access(options_.executable.c_str(), X_OK) == 0; }

void ChromiumEngine::show_missing_runtime_dialog() {
  std::fprintf(stderr, "Chromium was not found at %s\n", options_.executable.c_str());
}

Expected<void> ChromiumEngine::start() {
  // Once the pipe exists this returns at once, so create_webview can call it for every web view.
  if (pipe_) return {};
  LaunchOptions launch;
  launch.executable = options_.executable;
  launch.log_file = options_.log_file;
  launch.user_data_dir = options_.user_data_dir;
  if (launch.user_data_dir.empty()) {
    auto pattern = (std::filesystem::temp_directory_path() / "orvel-chromium-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return fail("cannot create a browser profile folder");
    // Recorded before the launch, so the destructor removes the folder even when the launch below
    // fails.
    owned_profile_ = launch.user_data_dir = pattern;
  }
  auto pipe = DevToolsPipe::launch(launch, [this](const std::string& method, const Json& params,
                                                  const std::string& session) { on_event(method, params, session); });
  if (!pipe) return fail(pipe.error());
  pipe_ = std::move(*pipe);
  // The first answer shows that the browser speaks on the pipe.
  auto version = pipe_->call("Browser.getVersion", Json::object());
  if (!version) return fail("the browser did not answer: " + version.error());
  return {};
}

void ChromiumEngine::on_event(const std::string& method, const Json& params, const std::string& session) {
  // Events without a session id belong to the browser itself and are not routed to any page.
  if (session.empty()) return;
  std::shared_ptr<PageSession> page;
  {
    // Runs on the pipe's reader thread, so the map is read under its lock; lock() yields null once
    // no owner holds the session.
    std::lock_guard guard(sessions_lock_);
    auto it = sessions_.find(session);
    if (it != sessions_.end()) page = it->second.lock();
  }
  if (!page) return;
  // Handling moves to the main thread, where PageSession state lives; closed is checked there
  // because the web view may be destroyed before the task runs.
  main_thread_.post([page, method, params] {
    if (!page->closed) page->handle(method, params);
  });
}

std::string ChromiumEngine::message_port_preamble() {
  // Defines window.chrome.webview.postMessage, which passes its argument as a string to the
  // binding; an existing chrome.webview is left as it is.
  return std::string("(function () {\n"
                     "  const binding = '") + kBinding + "';\n"
                     "  if (!window.chrome) window.chrome = {};\n"
                     "  if (window.chrome.webview) return;\n"
                     "  Object.defineProperty(window.chrome, 'webview', {\n"
                     "    value: Object.freeze({ postMessage: (message) => window[binding](String(message)) }),\n"
                     "  });\n"
                     "})();";
}

Expected<std::unique_ptr<WebView>> ChromiumEngine::create_webview(NativeParent, const WebViewSettings& settings,
                                                                  WebViewHandlers handlers) {
  if (auto started = start(); !started) return fail(started.error());
  auto target = pipe_->call("Target.createTarget", {{"url", "about:blank"}});
  if (!target) return fail(target.error());
  // Flatten attaches over the same pipe, so the returned session id tags this page's commands and
  // events.
  auto attached =
      pipe_->call("Target.attachToTarget", {{"targetId", target->value("targetId", "")}, {"flatten", true}});
  if (!attached) return fail(attached.error());
  const std::string session_id = attached->value("sessionId", "");
  auto page = std::make_shared<PageSession>(pipe_,
                                            main_thread_, target->value("targetId", ""), session_id,
                                            std::move(handlers));
  {
    std::lock_guard guard(sessions_lock_);
    // Registered before the setup commands, so that events they trigger, such as the contexts
    // Runtime.enable reports, reach this session.
    sessions_[session_id] = page;
  }

  page->schemes = settings.schemes;
  Json patterns = Json::array();
  for (const auto& scheme : settings.schemes) {
    patterns.push_back(
        {{"urlPattern", std::string(settings.https_scheme ? "https" : "http") + "://" + scheme + ".localhost/*"}});
  }
  // Documents too, so that the shell can refuse a navigation before it starts.
  patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}});
  std::vector<std::pair<std::string, Json>> setup = {
      {"Page.enable", Json::object()},
      {"Runtime.enable", Json::object()},
      {"Fetch.enable", {{"patterns", patterns}}},
      {"Runtime.addBinding", {{"name", kBinding}}},
  };
  // Registered one after the other, each before the next: they run in this order.
  std::vector<std::string> scripts = {message_port_preamble(), bridge::message_port_script()};
  scripts.insert(scripts.end(), settings.init_scripts.begin(), settings.init_scripts.end());
  for (const auto& script : scripts) setup.emplace_back("Page.addScriptToEvaluateOnNewDocument", Json{{"source", script}});
  // Each setup call waits for its answer in turn; the first failure ends creation, with the method
  // name in the error.
  for (auto& [method, params] : setup) {
    auto done = pipe_->call(method, std::move(params), session_id);
    if (!done) return fail(method + ": " + done.error());
  }
  auto view = std::make_unique<ChromiumWebView>(page);
  // The target was created on about:blank, so that URL or an empty one needs no navigation.
  if (!settings.url.empty() && settings.url != "about:blank") view->navigate(settings.url);
  return std::unique_ptr<WebView>(std::move(view));
}

}  // namespace orvel::host::chromium
