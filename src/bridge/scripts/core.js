(function () {
  const osName = __TEMPLATE_os_name__;
  const protocolScheme = __TEMPLATE_protocol_scheme__;
  void osName;
  const internals = window.__KIVRA_INTERNALS__;
  const define = (name, value) => Object.defineProperty(internals, name, { value });

  define('convertFileSrc', function convertFileSrc(filePath, protocol = 'asset') {
    return `${protocolScheme}://${protocol}.localhost/${encodeURIComponent(filePath)}`;
  });

  const callbacks = new Map();

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function transformCallback(callback, once) {
    const id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(
        `[KIVRA] Couldn't find callback id ${id}. This might happen when the page is reloaded while the shell is still working on an asynchronous operation.`,
      );
    }
  }

  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);

  define('invoke', function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((reason) => {
        reject(reason);
        unregisterCallback(callback);
      }, true);
      internals.ipc({ cmd, callback, error, payload, options });
    });
  });
})();
