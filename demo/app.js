// The demo frontend: a page-drawn title bar and a live view of what the
// shell reports about its window. Plain script, no build step.
(function () {
  'use strict';

  const internals = window.__KIVRA_INTERNALS__;
  const $ = (id) => document.getElementById(id);
  const WINDOW = { kind: 'Window', label: 'main' };

  if (!internals) {
    $('title-status').textContent = 'open this page in Orvel to see the shell at work';
    return;
  }

  const invoke = (cmd, args = {}) => internals.invoke(cmd, args);
  const status = (text) => { $('title-status').textContent = text; };

  // --- events ---------------------------------------------------------------

  async function listen(event, handler, target = { kind: 'Any' }) {
    const handlerId = internals.transformCallback(handler);
    const id = await invoke('plugin:event|listen', { event, target, handler: handlerId });
    return async () => {
      window.__KIVRA_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, id);
      await invoke('plugin:event|unlisten', { event, eventId: id });
    };
  }

  const log = $('event-log');
  function record(name, payload) {
    const item = document.createElement('li');
    const time = new Date().toLocaleTimeString([], { hour12: false });
    item.innerHTML = '<span class="time"></span><span class="name"></span><span class="payload"></span>';
    item.children[0].textContent = time;
    item.children[1].textContent = name;
    item.children[2].textContent = payload === null || payload === undefined ? '' : JSON.stringify(payload);
    log.prepend(item);
    while (log.children.length > 200) log.lastChild.remove();
  }
  $('clear-log').addEventListener('click', () => { log.textContent = ''; });

  // --- window facts -----------------------------------------------------------

  const size = (s) => `${s.width} × ${s.height}`;
  const point = (p) => `${p.x}, ${p.y}`;

  async function refreshWindow() {
    const [inner, outer, scale, maximized, minimized, theme, webviews] = await Promise.all([
      invoke('plugin:window|inner_size'),
      invoke('plugin:window|outer_position'),
      invoke('plugin:window|scale_factor'),
      invoke('plugin:window|is_maximized'),
      invoke('plugin:window|is_minimized'),
      invoke('plugin:window|theme'),
      invoke('plugin:webview|get_all_webviews'),
    ]);
    $('inner-size').textContent = `${size(inner)} px`;
    $('outer-position').textContent = point(outer);
    $('scale-factor').textContent = `${scale}×  (${Math.round(inner.width / scale)} × ${Math.round(inner.height / scale)} logical)`;
    $('window-state').textContent = maximized ? 'maximized' : minimized ? 'minimized' : 'normal';
    $('theme').textContent = theme;
    $('webviews').textContent = webviews.map((w) => `${w.label} in ${w.window_label}`).join(', ');
    $('btn-maximize').title = maximized ? 'Restore' : 'Maximize';
  }

  async function refreshMonitors() {
    const [monitors, current] = await Promise.all([
      invoke('plugin:window|available_monitors'),
      invoke('plugin:window|current_monitor'),
    ]);
    const list = $('monitors');
    list.textContent = '';
    for (const m of monitors) {
      const item = document.createElement('li');
      const here = current && current.name === m.name && current.position.x === m.position.x ? ' · this window' : '';
      item.innerHTML = '<div class="name"></div><div class="detail"></div><div class="detail"></div>';
      item.children[0].textContent = (m.name || 'unnamed display') + here;
      item.children[1].textContent = `${size(m.size)} at ${point(m.position)}, scale ${m.scaleFactor}`;
      item.children[2].textContent = `work area ${size(m.workArea.size)} at ${point(m.workArea.position)}`;
      list.append(item);
    }
    if (!monitors.length) list.innerHTML = '<li class="muted">no monitor reported</li>';
  }

  let pending = null;
  function refreshSoon() {
    // Resize and move come in bursts; one query round per frame is plenty.
    if (pending) return;
    pending = requestAnimationFrame(() => {
      pending = null;
      refreshWindow().catch((e) => status(`window query failed: ${e}`));
    });
  }

  // --- title bar ----------------------------------------------------------------

  $('btn-minimize').addEventListener('click', () => invoke('plugin:window|minimize'));
  $('btn-maximize').addEventListener('click', () => invoke('plugin:window|toggle_maximize'));
  $('btn-close').addEventListener('click', () => invoke('plugin:window|close'));

  // --- close confirmation -------------------------------------------------------

  let stopConfirming = null;
  const dialog = $('confirm');

  $('confirm-close').addEventListener('change', async (e) => {
    if (e.target.checked) {
      // A listener aimed at this window keeps it open on a close request.
      stopConfirming = await listen('kivra://close-requested', () => { dialog.hidden = false; }, WINDOW);
    } else if (stopConfirming) {
      await stopConfirming();
      stopConfirming = null;
    }
  });
  $('confirm-cancel').addEventListener('click', () => { dialog.hidden = true; });
  $('confirm-ok').addEventListener('click', async () => {
    dialog.hidden = true;
    if (stopConfirming) await stopConfirming();
    stopConfirming = null;
    await invoke('plugin:window|close');
  });

  // --- start --------------------------------------------------------------------

  async function start() {
    const [name, version] = await Promise.all([invoke('plugin:app|name'), invoke('plugin:app|version')]);
    $('app-name').textContent = name;
    $('app-version').textContent = `v${version}`;
    document.title = name;

    const shown = ['kivra://resize', 'kivra://move', 'kivra://focus', 'kivra://blur', 'kivra://scale-change',
      'kivra://theme-changed', 'kivra://drag-enter', 'kivra://drag-drop', 'kivra://drag-leave',
      'kivra://close-requested'];
    // Logged with target Any: a close-requested listener aimed at the window
    // would keep it open, and only the toggle below may do that.
    for (const event of shown) {
      await listen(event, (e) => {
        record(e.event, e.payload);
        if (event === 'kivra://resize' || event === 'kivra://move' || event === 'kivra://scale-change') refreshSoon();
        if (event === 'kivra://scale-change') refreshMonitors();
        if (event === 'kivra://theme-changed') $('theme').textContent = e.payload;
        if (event === 'kivra://drag-enter') document.body.classList.add('dragging');
        if (event === 'kivra://drag-drop' || event === 'kivra://drag-leave') document.body.classList.remove('dragging');
      });
    }
    // Drag-over arrives many times a second: shown in the title bar, not logged.
    await listen('kivra://drag-over', (e) => status(`dragging at ${point(e.payload.position)}`));

    await Promise.all([refreshWindow(), refreshMonitors()]);
    status('connected to the shell');
    record('ready', { windows: await invoke('plugin:window|get_all_windows') });
  }

  start().catch((e) => status(`bridge error: ${e}`));
})();
