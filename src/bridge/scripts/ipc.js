(function () {
  // Only used by the isolation pattern, which this shell does not produce.
  const isolationOrigin = __TEMPLATE_isolation_origin__;
  void isolationOrigin;
  const internals = window.__KIVRA_INTERNALS__;
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function ipc(message) {
      internals.postMessage(message);
    }),
  });
})();
