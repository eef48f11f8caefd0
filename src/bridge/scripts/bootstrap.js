Object.defineProperty(window, 'isKivra', { value: true });
// A document cannot run before this script, so an existing object can only be
// ours from an earlier script of the same document.
if (!('__KIVRA_INTERNALS__' in window)) {
  Object.defineProperty(window, '__KIVRA_INTERNALS__', { value: { plugins: {} } });
}
