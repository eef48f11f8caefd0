// The WebKitGTK engine with its web-process extension, in a real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtk_test_support.hpp"
#include "host/linux/gtk_event_loop.hpp"
#include "host/linux/gtk_window_system.hpp"
#include "host/linux/webkit_engine.hpp"
#include "loopback_server.hpp"

namespace orvel::host::linux_gtk {
namespace {

using orvel::testing::LoopbackServer;
using orvel::testing::Pixel;
using orvel::testing::screen_pixel;
using orvel::testing::spin_for;
using orvel::testing::spin_until;

const std::map<std::string, std::string> kPages = {
    {"/page.html",
     "<!doctype html><html><head><title>engine test</title></head><body>"
     "<a id='blank' href='/popup.html' target='_blank'>popup</a>"
     "<iframe src='/frame.html'></iframe>"
     "<script>window.chrome.webview.postMessage('init seen: ' + window.__initRuns)</script>"
     "</body></html>"},
    {"/frame.html", "<!doctype html><script>window.chrome.webview.postMessage('from frame')</script>"},
    {"/popup.html", "<!doctype html>popup"},
};

// A borderless, centered 800 by 600 window named main, with an opaque background in the same color
// as the view's.
app::WindowRecord window_record() {
  app::WindowRecord r;
  r.label = "main";
  r.width = 800;
  r.height = 600;
  r.center = true;
  r.decorations = false;
  r.background_color = app::Color{14, 11, 20, 255};
  return r;
}

// One message posted from a page: its text and the URL reported for the posting document.
struct Message {
  std::string text, url;
};

// One request handed to the shell on a custom scheme, with the scheme it came in on.
struct SchemeCall {
  std::string scheme;
  HttpRequest request;
};

class EngineTest : public ::testing::Test {
 protected:
  // The window system gets a callback that ignores its integer argument.
  EngineTest() : windows_([](int) {}) {}

  // The timeout goes into extension_timeout_ms; the failing-extension test lowers it to 3000.
  WebKitEngineOptions options(int timeout_ms = 20000) {
    WebKitEngineOptions o;
    o.extensions_dir = default_extensions_dir();
    o.extension_timeout_ms = timeout_ms;
    return o;
  }

  WebViewSettings settings(const std::string& url) {
    WebViewSettings s;
    s.label = "main";
    s.url = url;
    s.incognito = true;  // no profile left behind by tests
    s.background = Rgba{14, 11, 20, 255};
    s.schemes = {"kivra", "ipc"};
    // The init script counts its runs on window, so a page that reports 1 saw it run exactly once
    // before its own script.
    s.init_scripts = {"window.__initRuns = (window.__initRuns || 0) + 1;"};
    return s;
  }

  WebViewHandlers handlers() {
    WebViewHandlers h;
    // The handlers only record what reaches the shell, and the tests assert on these vectors after
    // spinning the loop.
    h.on_message = [this](const std::string& text, const std::string& url) { messages_.push_back({text, url}); };
    // Every scheme request gets the same JSON answer "Orvel" with Kivra-Response ok;
    // Access-Control-Expose-Headers lets page script read that header on a cross-origin response.
    h.on_scheme_request = [this](const std::string& scheme, HttpRequest request, HttpResponder respond) {
      calls_.push_back({scheme, std::move(request)});
      HttpResponse response;
      response.headers.add("Content-Type", "application/json");
      response.headers.add("Access-Control-Allow-Origin", "*");
      response.headers.add("Access-Control-Expose-Headers", "Kivra-Response");
      response.headers.add("Kivra-Response", "ok");
      response.body = to_bytes("\"Orvel\"");
      respond(std::move(response));
    };
    h.on_navigation = [this](const std::string& url) {
      navigations_.push_back(url);
      // Returning true allows every navigation.
      return true;
    };
    h.on_focus = [this](bool focused) { focus_.push_back(focused); };
    return h;
  }

  NativeWindow* open_window() {
    auto created = windows_.create_window(window_record(), {});
    EXPECT_TRUE(created.ok());
    NativeWindow* w = *created;
    // Waits up to 5000 ms for the window to be shown and focused.
    spin_until([&] { return w->is_visible() && w->is_focused(); }, 5000);
    return w;
  }

  bool has_message(const std::string& text) {
    for (const auto& m : messages_)
      if (m.text == text) return true;
    return false;
  }
  const Message* message_starting(const std::string& prefix) {
    for (const auto& m : messages_)
      if (m.text.rfind(prefix, 0) == 0) return &m;
    return nullptr;
  }

  GtkWindowSystem windows_;
  LoopbackServer server_{kPages};
  std::vector<Message> messages_;
  std::vector<SchemeCall> calls_;
  std::vector<std::string> navigations_;
  std::vector<bool> focus_;
};

TEST_F(EngineTest, PageScriptsMessagesAndPseudoHostRequestsReachTheShell) {
  WebKitEngine engine(options());
  NativeWindow* window = open_window();
  auto view = engine.create_webview(window->native_parent(), settings(server_.url("/page.html")), handlers());
  ASSERT_TRUE(view.ok()) << view.error();

  // Init scripts run before the document's own, once per document.
  ASSERT_TRUE(spin_until([&] { return has_message("init seen: 1") && has_message("from frame"); }));
  // A message from the top document carries the page's own URL.
  EXPECT_EQ(message_starting("init seen")->url, server_.url("/page.html"));
  // The frame's own URL, reported by the web process, not the top page's.
  EXPECT_EQ(message_starting("from frame")->url, server_.url("/frame.html"));
  // The first navigation seen is the page itself.
  EXPECT_EQ(navigations_.front(), server_.url("/page.html"));

  // evaluate_script runs in order in the top document.
  for (const char* step : {"e1", "e2", "e3"})
    (*view)->evaluate_script(std::string("window.chrome.webview.postMessage('") + step + "')");
  ASSERT_TRUE(spin_until([&] { return has_message("e3"); }));
  std::vector<std::string> order;
  for (const auto& m : messages_)
    if (m.text.size() == 2 && m.text[0] == 'e') order.push_back(m.text);
  EXPECT_EQ(order, (std::vector<std::string>{"e1", "e2", "e3"}));

  // A POST to the ipc pseudo host arrives whole, and the page reads the answer.
  (*view)->evaluate_script(R"(
    fetch('http://ipc.localhost/plugin%3Awindow%7Ctitle?x=1', {
      method: 'POST', headers: {'Content-Type': 'application/json', 'Kivra-Callback': '12'},
      body: JSON.stringify({a: 1})
    }).then(r => r.text().then(t => window.chrome.webview.postMessage(
        'fetch ' + r.status + ' ' + r.headers.get('Content-Type') + ' ' + r.headers.get('Kivra-Response') + ' ' + t)))
      .catch(e => window.chrome.webview.postMessage('fetch failed ' + e));
    fetch('http://kivra.localhost/').then(r => window.chrome.webview.postMessage('kivra ' + r.status));
  )");
  ASSERT_TRUE(spin_until([&] { return message_starting("fetch") && message_starting("kivra"); }));
  EXPECT_EQ(message_starting("fetch")->text, "fetch 200 application/json ok \"Orvel\"");
  ASSERT_EQ(calls_.size(), 2u);
  // The two fetches can arrive in either order, so each call is found by its scheme.
  const auto& ipc = calls_[0].scheme == "ipc" ? calls_[0] : calls_[1];
  const auto& kivra = calls_[0].scheme == "ipc" ? calls_[1] : calls_[0];
  EXPECT_EQ(ipc.request.method, "POST");
  EXPECT_EQ(ipc.request.url, "http://ipc.localhost/plugin%3Awindow%7Ctitle?x=1");
  ASSERT_NE(ipc.request.headers.find("Origin"), nullptr);
  // Origin is the page server's URL with an empty path.
  EXPECT_EQ(*ipc.request.headers.find("Origin"), server_.url(""));
  // The page sent Kivra-Callback; the lowercase lookup still finds it.
  ASSERT_NE(ipc.request.headers.find("kivra-callback"), nullptr);
  EXPECT_EQ(*ipc.request.headers.find("kivra-callback"), "12");
  // The JSON body arrives byte for byte as the page serialised it.
  EXPECT_EQ(std::string(ipc.request.body.begin(), ipc.request.body.end()), R"({"a":1})");
  EXPECT_EQ(kivra.request.method, "GET");
  EXPECT_EQ(kivra.request.url, "http://kivra.localhost/");

  // The page's background is the view's: dark where the page draws nothing.
  const auto at = window->inner_position();
  const auto size = window->inner_size();
  spin_for(300);
  // A pixel 40 px in from the bottom-right inner corner must show the background 14, 11, 20, since
  // the page draws nothing there; the 300 ms spin gives time to paint.
  EXPECT_EQ(screen_pixel(at.x + int(size.width) - 40, at.y + int(size.height) - 40), (Pixel{0x0E, 0x0B, 0x14}));
  // At least one focus change reached the handler.
  EXPECT_FALSE(focus_.empty());
  window->destroy();
}

TEST_F(EngineTest, ACrossOriginIsolatedPageReachesTheShellOnBothPaths) {
  // Pages that want a fine performance.now() are served isolated.
  LoopbackServer isolated(kPages,
                          "Cross-Origin-Opener-Policy: same-origin\r\nCross-Origin-Embedder-Policy: require-corp\r\n");
  WebKitEngine engine(options());
  NativeWindow* window = open_window();
  auto view = engine.create_webview(window->native_parent(), settings(isolated.url("/page.html")), handlers());
  ASSERT_TRUE(view.ok()) << view.error();
  // The isolated server adds COOP same-origin and COEP require-corp headers, which makes the page
  // cross-origin isolated.
  ASSERT_TRUE(spin_until([&] { return has_message("init seen: 1"); }));
  (*view)->evaluate_script(R"(
    window.chrome.webview.postMessage('isolated ' + self.crossOriginIsolated);
    fetch('http://ipc.localhost/x', {method: 'POST', body: '{}'})
      .then(r => r.text().then(t => window.chrome.webview.postMessage('fetch ' + r.status + ' ' + t)))
      .catch(e => window.chrome.webview.postMessage('fetch failed ' + e));
  )");
  ASSERT_TRUE(spin_until([&] { return message_starting("fetch") != nullptr; }));
  // The page reports itself isolated, yet both the message path and the ipc fetch still reach the
  // shell.
  EXPECT_TRUE(has_message("isolated true"));
  EXPECT_EQ(message_starting("fetch")->text, "fetch 200 \"Orvel\"");

  // A page that floods the pseudo host gets every answer, in order.
  (*view)->evaluate_script(R"(
    (async () => {
      let ok = 0;
      for (let i = 0; i < 500; i++) {
        const r = await fetch('http://ipc.localhost/n', {method: 'POST', body: String(i)});
        if ((await r.text()) === '"Orvel"') ok++;
      }
      window.chrome.webview.postMessage('flood ' + ok);
    })();
  )");
  // The 500 fetches run one after another, each awaited, and get up to 60 seconds; the count
  // reaches 500 only if every body read back is the handler's answer.
  ASSERT_TRUE(spin_until([&] { return message_starting("flood") != nullptr; }, 60000));
  EXPECT_EQ(message_starting("flood")->text, "flood 500");
  window->destroy();
}

TEST_F(EngineTest, NewWindowRequestsOpenNothing) {
  WebKitEngine engine(options());
  NativeWindow* window = open_window();
  auto view = engine.create_webview(window->native_parent(), settings(server_.url("/page.html")), handlers());
  ASSERT_TRUE(view.ok()) << view.error();
  ASSERT_TRUE(spin_until([&] { return has_message("from frame"); }));
  // Counts the top-level GTK windows first, so any window the page opens would show up as a
  // difference.
  GList* before = gtk_window_list_toplevels();
  const guint toplevels = g_list_length(before);
  g_list_free(before);

  (*view)->evaluate_script(
      "const w = window.open('/popup.html');"
      "document.getElementById('blank').click();"
      "window.chrome.webview.postMessage('opened ' + (w === null))");
  // The page posts whether window.open returned null.
  ASSERT_TRUE(spin_until([&] { return message_starting("opened"); }));
  // An extra second gives a popup time to load or open a window before the checks below.
  spin_for(1000);
  EXPECT_EQ(message_starting("opened")->text, "opened true");
  // Zero hits shows the popup page was never requested from the server.
  EXPECT_EQ(server_.hits("/popup.html"), 0);
  GList* after = gtk_window_list_toplevels();
  EXPECT_EQ(g_list_length(after), toplevels);
  g_list_free(after);
  // The view inside the window's orvel-content-slot container still shows page.html, so the _blank
  // click did not navigate it either.
  EXPECT_EQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(
                gtk_bin_get_child(GTK_BIN(g_object_get_data(G_OBJECT(window->native_parent().handle),
                                                            "orvel-content-slot"))))),
            server_.url("/page.html"));
  window->destroy();
}

TEST_F(EngineTest, CreationFailsClosedWithoutTheExtension) {
  // One directory holds no extension; the other holds a file with the extension's name that is not
  // a shared object. The process id keeps the names apart between runs.
  const auto empty = std::filesystem::temp_directory_path() / ("orvel-no-extension-" + std::to_string(::getpid()));
  const auto bogus = std::filesystem::temp_directory_path() / ("orvel-bad-extension-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(bogus);
  std::ofstream(bogus / "liborvel_web_extension.so") << "not a shared object";

  for (const auto& dir : {empty, bogus}) {
    // A 3000 ms timeout keeps each failing creation short.
    WebKitEngineOptions o = options(3000);
    o.extensions_dir = dir.string();
    WebKitEngine engine(o);
    NativeWindow* window = open_window();
    auto view = engine.create_webview(window->native_parent(), settings(server_.url("/page.html")), handlers());
    ASSERT_FALSE(view.ok()) << dir;
    // Only the start of the error is fixed; the rest may vary between the two directories.
    EXPECT_EQ(view.error().rfind("failed to create webview: the web process extension", 0), 0u) << view.error();
    window->destroy();
    // A short spin lets the destroyed window be processed before the next iteration opens another
    // one.
    spin_for(100);
  }
  // Nothing was navigated, so no request left the shell.
  EXPECT_EQ(server_.hits("/page.html"), 0);
  std::filesystem::remove_all(empty);
  std::filesystem::remove_all(bogus);
}

TEST_F(EngineTest, AMissingRuntimeShowsTheDialogAndFails) {
  WebKitEngineOptions o = options();
  // With runtime_missing set, runtime_available reports false and create_webview fails with the
  // missing-runtime error.
  o.runtime_missing = true;
  WebKitEngine engine(o);
  EXPECT_FALSE(engine.runtime_available());
  NativeWindow* window = open_window();

  std::string title, text;
  // Pointers to the two strings travel through the timer's user data, since the GLib callback is a
  // plain function without captures.
  std::pair<std::string*, std::string*> seen{&title, &text};
  // The timer fires 300 ms later, reads the title and text of each message dialog and answers it
  // with OK; the checks after create_webview rely on this running before that call returns.
  g_timeout_add(300, [](gpointer data) -> gboolean {
    auto* seen = static_cast<std::pair<std::string*, std::string*>*>(data);
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w != nullptr; w = w->next) {
      if (!GTK_IS_MESSAGE_DIALOG(w->data)) continue;
      *seen->first = gtk_window_get_title(GTK_WINDOW(w->data));
      gchar* markup = nullptr;
      // The text property comes back as a new copy, which is why it is freed with g_free once it
      // has been copied into the string.
      g_object_get(w->data, "text", &markup, nullptr);
      *seen->second = markup != nullptr ? markup : "";
      g_free(markup);
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
    }
    g_list_free(all);
    // G_SOURCE_REMOVE makes this a one-shot timer.
    return G_SOURCE_REMOVE;
  }, &seen);

  auto view = engine.create_webview(window->native_parent(), settings(server_.url("/page.html")), handlers());
  ASSERT_FALSE(view.ok());
  // The returned error differs from the dialog text, which is checked only by fragments.
  EXPECT_EQ(view.error(), "Could not find the webview runtime, make sure it is installed");
  EXPECT_EQ(title, "Error");
  EXPECT_NE(text.find("Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from <a href="),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n\nYou may have it installed on another user account, but it is not available for this one.\n"),
            std::string::npos);
  window->destroy();
}

}  // namespace
}  // namespace orvel::host::linux_gtk
