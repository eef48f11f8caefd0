const osName = __TEMPLATE_os_name__;
void osName;
const ATTRIBUTE = 'data-kivra-drag-region';
const CLICKABLE_TAGS = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const CLICKABLE_ROLES = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function isClickable(element) {
  if (CLICKABLE_TAGS.has(element.tagName)) return true;
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = element.getAttribute('tabindex');
  if (tabindex !== null && tabindex !== '-1') return true;
  return CLICKABLE_ROLES.has(element.getAttribute('role'));
}

// Walks from the target outwards; the nearest deciding element wins.
function startsDrag(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) continue;
    const value = element.getAttribute(ATTRIBUTE);
    if (value === null) {
      if (isClickable(element)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    if (value === '' || value === 'true') return element === event.target;
  }
  return false;
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!startsDrag(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__KIVRA_INTERNALS__.invoke(command).catch(() => {});
});
