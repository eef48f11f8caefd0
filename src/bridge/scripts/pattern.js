(function () {
  function deepFreeze(object) {
    for (const key of Reflect.ownKeys(object)) {
      const value = object[key];
      if ((value !== null && typeof value === 'object') || typeof value === 'function') deepFreeze(value);
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window.__KIVRA_INTERNALS__, '__KIVRA_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__),
  });
})();
