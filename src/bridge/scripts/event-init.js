Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
  value: (eventData, ids) => {
    const registry = window['__internal_unstable_listeners_object_id__'];
    const listeners = (registry && registry[eventData.event]) || Object.create(null);
    for (const id of ids) {
      const listener = listeners[id];
      // Ids of an earlier document have no entry here and are skipped.
      if (listener) {
        eventData.id = id;
        window.__KIVRA_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  },
});
