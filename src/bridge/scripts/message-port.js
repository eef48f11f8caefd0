// The low-level message sender. Each engine adapter provides
// window.chrome.webview.postMessage ahead of this script; it is taken now, so
// that a page replacing window.chrome later cannot cut the bridge off.
(function () {
  const webview = window.chrome && window.chrome.webview;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => (webview || window.chrome.webview).postMessage(message),
    }),
  });
})();
