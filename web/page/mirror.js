// Page 0 as text, for screen readers and for copying: one line per row,
// rewritten only when the row changes (a polite live region then reads just
// that row), and a sentence naming the field being edited.
'use strict';

(function (parts) {
  const { COLUMNS, ROWS } = parts;
  // The editor's cursor shapes: an underline while overwriting, the lower
  // half of the cell while inserting.
  const INSERT_SHAPE = 0x0407;

  // The text of each row, with every code shown as its glyph.
  function rowsOf(cells, glyphOf) {
    const rows = [];
    for (let row = 0; row < ROWS; ++row) {
      let text = '';
      for (let column = 0; column < COLUMNS; ++column) {
        const code = cells[(row * COLUMNS + column) * 2];
        text += code === 0 || code === 0x20 || code === 0xFF ? ' ' : String.fromCodePoint(glyphOf(code));
      }
      rows.push(text.replace(/\s+$/, ''));
    }
    return rows;
  }

  // The field under the cursor: its label (the row's text before the leader
  // dots), its own cells (from the leader on, as far as they keep the
  // field's colours: the row may still show older text past them), where the
  // cursor is in them and the editing mode; null while nothing is edited.
  function fieldAt(cells, rows, cursor) {
    if (!cursor.visible || cursor.row >= ROWS) return null;
    const line = rows[cursor.row];
    const leader = line.match(/^\s*(.*?)\.{2,}\s?/);
    if (!leader) return null;
    const attributeAt = (column) => cells[(cursor.row * COLUMNS + column) * 2 + 1];
    const start = leader[0].length;
    let end = start;
    while (end < COLUMNS && attributeAt(end) === attributeAt(start)) ++end;
    return {
      label: leader[1].replace(/\.+$/, '').trim(),
      text: line.slice(start, end).padEnd(end - start),
      cursor: Math.max(0, cursor.column - start),
      mode: cursor.shape === INSERT_SHAPE ? 'insert' : 'overwrite',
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

    show(cells, cursor, glyphOf) {
      const rows = rowsOf(cells, glyphOf);
      rows.forEach((text, row) => {
        if (this.rows[row] === text) return;
        this.rows[row] = text;
        // A blank row keeps its height, so rows line up when copied.
        this.lines[row].textContent = text || '\u00a0';
      });
      this.editing = fieldAt(cells, rows, cursor);
      const described = describeField(this.editing);
      if (this.field.textContent !== described) this.field.textContent = described;
    }

    text() {
      return this.rows.map((row) => row || '');
    }
  }

  parts.Mirror = Mirror;
  parts.rowsOf = rowsOf;
})(window.hofeditParts = window.hofeditParts || {});
