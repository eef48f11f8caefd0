function processIpcMessage(message) {
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
    // fetch() would send an Array as its comma-joined text; send its bytes.
    const data = Array.isArray(message) ? new Uint8Array(message) : message;
    return { contentType: 'application/octet-stream', data };
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && '__KIVRA_TO_IPC_KEY__' in value) {
      return value['__KIVRA_TO_IPC_KEY__']();
    }
    return value;
  });
  return { contentType: 'application/json', data };
}
