// The header on one line at any width: the control groups it has no room for go, the last
// first, into one menu button, while the file's name, the count of what is wrong with the
// panel and the status stay. And the notice below it: one line that says what happened to
// the panel's file, with the buttons that say what may be done about it.

export class Header {
  // elements: header, menu, menuButton, leaving (the elements that may go into the menu, the
  // first to go first), keepOpen (ids of buttons pressed in it again and again).
  constructor(elements) {
    Object.assign(this, elements);
    this.home = this.leaving.map((e) => ({ element: e, parent: e.parentNode, next: e.nextSibling }));
    this.menuButton.addEventListener('click', () => this.openMenu(this.menu.hidden));
    // A button pressed in the menu has done what it is for (zooming aside, which is done again and again).
    this.menu.addEventListener('click', (e) => {
      const button = e.target.closest('button');
      if (button && !this.keepOpen.includes(button.id)) this.openMenu(false);
    });
    document.addEventListener('pointerdown', (e) => {
      if (!this.menu.hidden && !this.menu.contains(e.target) && !this.menuButton.contains(e.target)) this.openMenu(false);
    });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !this.menu.hidden) {
        this.openMenu(false);
        this.menuButton.focus();
      }
    });
  }

  openMenu(open) {
    this.menu.hidden = !open;
    this.menuButton.setAttribute('aria-expanded', String(open));
  }

  overflows() {
    return this.header.scrollWidth > this.header.clientWidth + 0.5;
  }

  // Everything home, then into the menu one group at a time until the line holds; last,
  // the status gives up its room.
  fit() {
    for (const { element, parent, next } of [...this.home].reverse()) parent.insertBefore(element, next && next.parentNode === parent ? next : null);
    this.menuButton.hidden = true;
    this.header.classList.remove('tight');
    if (this.overflows()) {
      this.menuButton.hidden = false;
      for (const { element } of this.home) {
        this.menu.appendChild(element);
        if (!this.overflows()) break;
      }
      if (this.overflows()) this.header.classList.add('tight');
    }
    if (this.menuButton.hidden) this.openMenu(false);
    document.body.dataset.menu = String(this.menu.children.length);
  }
}

export class Notice {
  constructor(box, text, actions, changed) {
    this.box = box;
    this.text = text;
    this.actions = actions;
    this.changed = changed;
    this.kind = null;
  }

  // One line, and a button for each of `actions` ({label, run}); `kind` names what it is
  // about, so that only that is taken back (hide(kind)).
  show(kind, message, actions = []) {
    this.kind = kind;
    this.box.dataset.kind = kind;
    this.text.textContent = message;
    this.actions.textContent = '';
    for (const { label, run } of [...actions, { label: 'Close', run: () => this.hide() }]) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', run);
      this.actions.appendChild(button);
    }
    const appeared = this.box.hidden;
    this.box.hidden = false;
    if (appeared) this.changed();
  }

  hide(kind) {
    if (this.box.hidden || (kind && kind !== this.kind)) return;
    this.box.hidden = true;
    this.kind = null;
    delete this.box.dataset.kind;
    this.changed();
  }
}
