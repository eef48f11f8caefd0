#pragma once
// Messages between the shell and its web-process extension. Shared by both
// sides; plain constants, no WebKit types.

namespace orvel::host::linux_gtk::extension_protocol {

// Extension → shell, once per web page: the extension is in place and
// rewrites pseudo-host requests for this page.
inline constexpr const char* kReady = "orvel-extension-ready";
// Extension → shell: window.chrome.webview.postMessage(text), parameters
// "(ss)": the text and the URL of the posting frame as the web process
// knows it (the page cannot forge it).
inline constexpr const char* kPost = "orvel-post-message";
// The extension's file name inside the extensions folder.
inline constexpr const char* kLibraryName = "liborvel_web_extension.so";

}  // namespace orvel::host::linux_gtk::extension_protocol
