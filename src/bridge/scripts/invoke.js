(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const osName = __TEMPLATE_os_name__;
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__;
  // Kept in this scope only: no global and no function text reveals it.
  const invokeKey = __TEMPLATE_invoke_key__;
  void osName;
  void fetchChannelDataCommand;

  const internals = window.__KIVRA_INTERNALS__;
  let customProtocolIpcFailed = false;

  function decodeResponse(response, record) {
    const callbackId = response.headers.get('Kivra-Response') === 'ok' ? record.callback : record.error;
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0];
    let body;
    switch (contentType) {
      case 'application/json':
        body = response.json();
        break;
      case 'text/plain':
        body = response.text();
        break;
      default:
        body = response.arrayBuffer();
    }
    return body.then((data) => [callbackId, data]);
  }

  function sendOverProtocol(record) {
    const { cmd, callback, error, payload, options } = record;
    const { contentType, data } = processIpcMessage(payload);
    const headers = new Headers((options && options.headers) || {});
    headers.set('Content-Type', contentType);
    headers.set('Kivra-Callback', String(callback));
    headers.set('Kivra-Error', String(error));
    headers.set('Kivra-Invoke-Key', invokeKey);
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
      .then((response) => decodeResponse(response, record))
      .then(
        ([callbackId, value]) => internals.runCallback(callbackId, value),
        (reason) => {
          console.warn('IPC custom protocol failed, Kivra will now use the postMessage interface instead', reason);
          customProtocolIpcFailed = true;
          sendIpcMessage(record);
        },
      );
  }

  function sendOverMessage(record) {
    const { cmd, callback, error, payload, options } = record;
    const message = {
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __KIVRA_INVOKE_KEY__: invokeKey,
    };
    window.ipc.postMessage(processIpcMessage(message).data);
  }

  function sendIpcMessage(record) {
    if (customProtocolIpcFailed) sendOverMessage(record);
    else sendOverProtocol(record);
  }

  Object.defineProperty(internals, 'postMessage', { value: (record) => sendIpcMessage(record) });
})();
