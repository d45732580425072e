// Page 0 as text, for screen readers and for copying: one line per row,
// rewritten only when the row changes (a polite live region then reads just
// that row), and a sentence naming the field being edited, as the editor
// tells it.
'use strict';

(function (parts) {
  const { COLUMNS, ROWS } = parts;

  // A cell's code as text: its glyph, a blank for the codes that show none.
  function glyphText(code, glyphOf) {
    return code === 0 || code === 0x20 || code === 0xFF ? ' ' : String.fromCodePoint(glyphOf(code));
  }

  // The text of a row, every code shown as its glyph, without the blanks it ends in.
  function rowText(cells, row, glyphOf) {
    let text = '';
    for (let column = 0; column < COLUMNS; ++column) text += glyphText(cells[(row * COLUMNS + column) * 2], glyphOf);
    return text.replace(/\s+$/, '');
  }

  // The field being edited, as the editor told it, while its cursor shows:
  // its label, its own cells, where the cursor is in them and the mode its
  // cursor's shape says; null while nothing is edited.
  function fieldAt(cells, cursor, editor, glyphOf) {
    const field = editor && editor.field;
    if (!field || !cursor.visible) return null;
    let text = '';
    for (let i = 0; i < field.width; ++i) text += glyphText(cells[(field.row * COLUMNS + field.column + i) * 2], glyphOf);
    return {
      label: field.label,
      text,
      cursor: Math.max(0, cursor.column - field.column),
      mode: cursor.shape === field.insertCursor ? 'insert' : 'overwrite',
    };
  }

  // "Pilot's Name: JOHN SMITH, editing, overwrite" for the field being edited.
  function describeField(field) {
    if (!field) return '';
    return `${field.label}: ${field.text.trim() || 'empty'}, editing, ${field.mode}`;
  }

  class Mirror {
    constructor(lines, field) {
      this.field = field;
      this.lines = [];
      for (let row = 0; row < ROWS; ++row) {
        const element = document.createElement('div');
        lines.appendChild(element);
        this.lines.push(element);
      }
      this.rows = new Array(ROWS).fill(null);
      this.editing = null;  // the field being edited, as fieldAt gives it
    }

    // runs: the cells that changed (row, first column, end column each), as
    // the screen is handed them; editor: what the editor last told.
    show(cells, runs, cursor, glyphOf, editor) {
      for (let i = 0; i < runs.length; i += 3) {
        const row = runs[i];
        // A row's runs come one after the other.
        if (i > 0 && runs[i - 3] === row) continue;
        const text = rowText(cells, row, glyphOf);
        if (this.rows[row] === text) continue;
        this.rows[row] = text;
        // A blank row keeps its height, so rows line up when copied.
        this.lines[row].textContent = text || '\u00a0';
      }
      this.editing = fieldAt(cells, cursor, editor, glyphOf);
      const described = describeField(this.editing);
      if (this.field.textContent !== described) this.field.textContent = described;
    }

    text() {
      return this.rows.map((row) => row || '');
    }
  }

  parts.Mirror = Mirror;
})(window.hofeditParts = window.hofeditParts || {});
