// On a narrow screen (a phone's) the PC's cells are too small to read: the
// field being edited is shown large above the key bar, with its label, its
// text, the cursor in it and the mode, and it follows the cursor from field
// to field and along a field wider than the view. Screen readers hear the
// field from the text mirror instead.
'use strict';

(function (parts) {
  class FieldView {
    constructor(element) {
      this.element = element;
      this.label = element.querySelector('.label');
      this.text = element.querySelector('.text');
      this.mode = element.querySelector('.mode');
      this.shown = '';
    }

    // field: the mirror's field being edited, or null.
    show(field) {
      const key = field ? JSON.stringify(field) : '';
      if (key === this.shown) return;
      this.shown = key;
      this.element.hidden = !field;
      if (!field) return;
      this.label.textContent = field.label;
      this.mode.textContent = field.mode;
      const at = Math.min(field.cursor, field.text.length);
      const cursor = document.createElement('span');
      cursor.className = `cursor ${field.mode}`;
      // Past the field's end the cursor stands on a blank.
      cursor.textContent = field.text[at] || ' ';
      this.text.replaceChildren(field.text.slice(0, at), cursor, field.text.slice(at + 1));
      this.follow(cursor);
    }

    // What the view shows (for tests): whether it shows, the label, the
    // text, the text before the cursor, the mode, and whether the cursor is
    // in view.
    state() {
      const box = this.text.getBoundingClientRect();
      const cursor = this.text.querySelector('.cursor');
      const at = cursor ? cursor.getBoundingClientRect() : null;
      return {
        shown: this.element.getClientRects().length > 0,
        label: this.label.textContent,
        text: this.text.textContent,
        before: (this.text.firstChild || {}).textContent || '',
        mode: this.mode.textContent,
        cursorInView: !!at && at.left >= box.left - 0.5 && at.right <= box.right + 0.5,
      };
    }

    // Scrolls the text, and only the text, so that the cursor is in view
    // (the text is the cursor's offset parent: its left is the text's).
    follow(cursor) {
      const box = this.text;
      const left = cursor.offsetLeft;
      const right = left + cursor.offsetWidth;
      if (left < box.scrollLeft) box.scrollLeft = left;
      else if (right > box.scrollLeft + box.clientWidth) box.scrollLeft = right - box.clientWidth;
    }
  }

  parts.FieldView = FieldView;
})(window.hofeditParts = window.hofeditParts || {});
