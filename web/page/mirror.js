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

  // "Pilot's Name: JOHN SMITH, editing, overwrite" for the field under the
  // cursor: its label is the row's text before the leader dots, its value
  // the field's own cells, which start after the leader and are painted in
  // the field's colours (the row may still show older text past them).
  function describeField(cells, rows, cursor) {
    if (!cursor.visible || cursor.row >= ROWS) return '';
    const line = rows[cursor.row];
    const leader = line.match(/^\s*(.*?)\.{2,}\s?/);
    if (!leader) return '';
    const label = leader[1].replace(/\.+$/, '').trim();
    const attributeAt = (column) => cells[(cursor.row * COLUMNS + column) * 2 + 1];
    const start = leader[0].length;
    let end = start;
    while (end < COLUMNS && attributeAt(end) === attributeAt(start)) ++end;
    const value = line.slice(start, end).trim();
    const mode = cursor.shape === INSERT_SHAPE ? 'insert' : 'overwrite';
    return `${label}: ${value || 'empty'}, editing, ${mode}`;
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
    }

    show(cells, cursor, glyphOf) {
      const rows = rowsOf(cells, glyphOf);
      rows.forEach((text, row) => {
        if (this.rows[row] === text) return;
        this.rows[row] = text;
        // A blank row keeps its height, so rows line up when copied.
        this.lines[row].textContent = text || '\u00a0';
      });
      const described = describeField(cells, rows, cursor);
      if (this.field.textContent !== described) this.field.textContent = described;
    }

    text() {
      return this.rows.map((row) => row || '');
    }
  }

  parts.Mirror = Mirror;
  parts.rowsOf = rowsOf;
})(window.hofeditParts = window.hofeditParts || {});
