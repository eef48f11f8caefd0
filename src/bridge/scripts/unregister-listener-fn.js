(event, eventId) => {
  const registry = window['__internal_unstable_listeners_object_id__'];
  const listeners = registry ? registry[event] : undefined;
  if (listeners === undefined) return;
  const listener = listeners[eventId];
  if (listener) window.__KIVRA_INTERNALS__.unregisterCallback(listener.handlerId);
}
