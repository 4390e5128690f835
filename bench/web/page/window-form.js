// The selected window's keys in a small form: its size in its units (size_mm), where it is
// anchored on the screen (position), whether it shows at first, its ident, its order and
// its background bitmap. A field changed (Enter, or leaving it) sets the key as typed; a
// field emptied clears it. Where it lies on the screen (window_pos, window_size) is shown,
// and set by dragging the window.

const POSITIONS = ['top left', 'top centre', 'top right', 'middle left', 'centre', 'middle right',
  'bottom left', 'bottom centre', 'bottom right'];

function element(tag, attributes = {}, text) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
  if (text !== undefined) e.textContent = text;
  return e;
}

export class WindowForm {
  // set(window, key, value or null): the edit; resolves once taken or refused.
  constructor(form, set) {
    this.form = form;
    this.set = set;
    this.window = null;
    this.fields = new Map();
    form.addEventListener('submit', (e) => e.preventDefault());
    const field = (key, label, control, help) => {
      const wrap = element('label', { title: help });
      wrap.append(`${label} `, control);
      control.dataset.key = key;
      control.setAttribute('aria-label', `${label} (${key})`);
      this.fields.set(key, control);
      form.appendChild(wrap);
      return control;
    };
    // Always there while editing, so that selecting a window moves nothing on the page.
    this.hint = element('span', { class: 'dim hint' }, 'Click a window where it has no gauge to select it and edit its keys here.');
    this.title = element('strong', { class: 'window-name' });
    form.append(this.hint, this.title);
    for (const [key, label, help, size] of [
      ['size_mm', 'Units', 'size_mm: its size in its own units, W,H (or W, the height from its bitmap)', 9],
      ['ident', 'Ident', 'ident: the name the simulator knows it by', 12],
      ['zorder', 'Order', 'zorder: windows of a higher order stack over the others', 3],
      ['file', 'Background', 'file: its bitmap, in the panel\'s folder', 16],
    ]) {
      const input = element('input', { type: 'text', size: String(size), spellcheck: 'false', autocomplete: 'off' });
      field(key, label, input, help);
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') { e.preventDefault(); this.commit(input); }
        if (e.key === 'Escape') { input.value = input.dataset.value; input.blur(); }
      });
      input.addEventListener('change', () => this.commit(input));
    }
    const position = element('select');
    position.appendChild(element('option', { value: '' }, 'by window_pos, else bottom centre'));
    POSITIONS.forEach((name, i) => position.appendChild(element('option', { value: String(i) }, `${i}: ${name}`)));
    field('position', 'Anchor', position, 'position: where on the screen it is anchored; setting one clears window_pos');
    position.addEventListener('change', () => this.commit(position));
    const visible = element('input', { type: 'checkbox' });
    field('visible', 'Shown at first', visible, 'visible: whether the window shows when the panel opens');
    visible.addEventListener('change', () => this.commit(visible));
    this.place = element('span', { class: 'dim window-place' });
    form.appendChild(this.place);
  }

  show(w) {
    this.window = w;
    this.form.classList.toggle('empty', !w);
    if (!w) return;
    const name = `[Window${String(w.number).padStart(2, '0')}]`;
    this.title.textContent = w.title ? `${name} ${w.title}` : name;
    for (const [key, control] of this.fields) {
      const value = w.keys[key];
      if (control.type === 'checkbox') {
        control.checked = value !== '0';
        control.dataset.value = control.checked ? '1' : '0';
      } else {
        const shown = value === null || value === undefined ? '' : value;
        if (document.activeElement !== control) control.value = shown;
        control.dataset.value = shown;
      }
    }
    const pos = w.keys.window_pos ? `window_pos ${w.keys.window_pos}` : 'no window_pos';
    const size = w.keys.window_size ? `window_size ${w.keys.window_size}` : 'no window_size';
    this.place.textContent = `${pos}, ${size}: drag the window to place it`;
  }

  async commit(control) {
    if (!this.window) return;
    const value = control.type === 'checkbox' ? (control.checked ? '1' : '0') : control.value.trim();
    if (value === control.dataset.value) return;
    control.dataset.value = value;
    await this.set(this.window.number, control.dataset.key, value === '' ? null : value);
  }
}
