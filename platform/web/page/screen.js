// Video page 0 on the canvas: the 9 x 16 glyphs of the screen font in the
// PC's 16 colours, blinking characters and the cursor in its scan lines.
'use strict';

(function (parts) {
  const COLUMNS = 80;
  const ROWS = 25;
  const CELL_WIDTH = 9;   // the 9 x 16 character cell of the PC's 720 x 400 text mode
  const CELL_HEIGHT = 16;
  const PAGE_BYTES = COLUMNS * ROWS * 2;
  // The runs of cells to draw, three bytes each (row, first column, end
  // column): here every row whole.
  const EVERY_ROW = Uint8Array.from({ length: ROWS * 3 }, (_, i) => [Math.floor(i / 3), 0, COLUMNS][i % 3]);

  // The PC's 16 text colours.
  const PALETTE = [
    '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
  ];
  // At 70 frames a second the adapter blinks characters every 16 frames and
  // the cursor every 8.
  const BLINK_MS = 16 * 1000 / 70;
  const CURSOR_BLINK_MS = 8 * 1000 / 70;

  class Screen {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.cells = new Uint8Array(PAGE_BYTES);
      this.painted = false;  // the canvas holds page 0: from then on only the changed runs are drawn
      this.framesPainted = 0;  // cells drawn for the frames handed over, the cursor's and blinking's aside
      this.cursor = { row: 0, column: 0, shape: 0x2000, visible: false };
      this.blinkOn = true;
      this.cursorOn = true;
      this.atlas = null;
      setInterval(() => { this.blinkOn = !this.blinkOn; this.redrawBlinking(); }, BLINK_MS);
      setInterval(() => { this.cursorOn = !this.cursorOn; this.drawCursorCell(); }, CURSOR_BLINK_MS);
    }

    // One strip of the 256 glyphs per colour, drawn once from the font and
    // cut to whole pixels so that every cell is drawn as the adapter would.
    buildAtlas(glyphOf) {
      const mask = document.createElement('canvas');
      mask.width = 256 * CELL_WIDTH;
      mask.height = CELL_HEIGHT;
      const m = mask.getContext('2d');
      m.font = `${CELL_HEIGHT}px HofeditPc`;
      m.textBaseline = 'alphabetic';
      m.fillStyle = '#ffffff';
      const block = m.measureText('\u2588');
      const ascent = Math.round(block.fontBoundingBoxAscent || block.actualBoundingBoxAscent || 12);
      for (let code = 0; code < 256; ++code) {
        m.save();
        m.beginPath();
        m.rect(code * CELL_WIDTH, 0, CELL_WIDTH, CELL_HEIGHT);
        m.clip();
        m.fillText(String.fromCodePoint(glyphOf(code)), code * CELL_WIDTH, ascent);
        m.restore();
      }
      const image = m.getImageData(0, 0, mask.width, mask.height);
      for (let i = 3; i < image.data.length; i += 4) {
        const on = image.data[i] >= 128;
        image.data[i - 3] = image.data[i - 2] = image.data[i - 1] = 255;
        image.data[i] = on ? 255 : 0;
      }
      m.putImageData(image, 0, 0);
      const atlas = document.createElement('canvas');
      atlas.width = mask.width;
      atlas.height = CELL_HEIGHT * 16;
      const a = atlas.getContext('2d');
      const strip = document.createElement('canvas');
      strip.width = mask.width;
      strip.height = CELL_HEIGHT;
      const s = strip.getContext('2d');
      for (let colour = 0; colour < 16; ++colour) {
        // source-in keeps the mask's pixels in the colour and clears the rest
        // of the canvas it draws on: hence one strip at a time.
        s.globalCompositeOperation = 'copy';
        s.drawImage(mask, 0, 0);
        s.globalCompositeOperation = 'source-in';
        s.fillStyle = PALETTE[colour];
        s.fillRect(0, 0, strip.width, strip.height);
        a.drawImage(strip, 0, colour * CELL_HEIGHT);
      }
      this.atlas = atlas;
    }

    // page: page 0; runs: the cells that changed since the last show, as
    // the program found them (EVERY_ROW where nothing was shown before).
    show(page, runs, row, column, shape, visible) {
      this.cells.set(page);
      this.cursor = { row, column, shape, visible };
      this.cursorOn = true;
      this.draw(runs);
    }

    draw(runs) {
      // Before the glyphs are ready nothing is drawn: then all of it at once.
      if (!this.atlas) {
        this.painted = false;
        return;
      }
      const drawn = this.painted ? runs : EVERY_ROW;
      for (let i = 0; i < drawn.length; i += 3) {
        const start = drawn[i] * COLUMNS;
        for (let column = drawn[i + 1]; column < drawn[i + 2]; ++column) this.drawCell(start + column);
        this.framesPainted += drawn[i + 2] - drawn[i + 1];
      }
      this.painted = true;
      this.drawCursorCell();
      this.lastCursor = { ...this.cursor };
    }

    drawCell(cell) {
      const ch = this.cells[cell * 2];
      const attribute = this.cells[cell * 2 + 1];
      const x = (cell % COLUMNS) * CELL_WIDTH;
      const y = Math.floor(cell / COLUMNS) * CELL_HEIGHT;
      const c = this.context;
      this.changed = true;
      // Bit 7 blinks the character; the background has the low eight colours.
      c.fillStyle = PALETTE[(attribute >> 4) & 7];
      c.fillRect(x, y, CELL_WIDTH, CELL_HEIGHT);
      if ((attribute & 0x80) === 0 || this.blinkOn) {
        c.drawImage(this.atlas, ch * CELL_WIDTH, (attribute & 15) * CELL_HEIGHT,
          CELL_WIDTH, CELL_HEIGHT, x, y, CELL_WIDTH, CELL_HEIGHT);
      }
    }

    redrawBlinking() {
      if (!this.painted) return;
      for (let cell = 0; cell < COLUMNS * ROWS; ++cell) {
        if (this.cells[cell * 2 + 1] & 0x80) this.drawCell(cell);
      }
      this.drawCursorCell();
    }

    // The scan lines the cursor fills, or null while it is hidden. Its shape
    // gives its first and last scan line in the eight lines of the start-up
    // mode's cell; the 16-line cell doubles them.
    cursorLines() {
      if (!this.cursor.visible) return null;
      const start = this.cursor.shape >> 8;
      const end = this.cursor.shape & 0xff;
      return { top: Math.min(start, 7) * 2, bottom: Math.min(end, 7) * 2 + 1 };
    }

    drawCursorCell() {
      if (!this.painted) return;
      const previous = this.lastCursor;
      if (previous && (previous.row !== this.cursor.row || previous.column !== this.cursor.column)) {
        if (previous.row < ROWS && previous.column < COLUMNS) this.drawCell(previous.row * COLUMNS + previous.column);
      }
      const { row, column } = this.cursor;
      if (row >= ROWS || column >= COLUMNS) return;
      const cell = row * COLUMNS + column;
      this.drawCell(cell);
      const lines = this.cursorLines();
      if (lines && this.cursorOn) {
        // The cursor takes the colour of the character under it.
        this.context.fillStyle = PALETTE[this.cells[cell * 2 + 1] & 15];
        this.changed = true;
        this.context.fillRect(column * CELL_WIDTH, row * CELL_HEIGHT + lines.top,
          CELL_WIDTH, lines.bottom - lines.top + 1);
      }
      this.lastCursor = { ...this.cursor };
    }
  }

  parts.COLUMNS = COLUMNS;
  parts.ROWS = ROWS;
  parts.PAGE_BYTES = PAGE_BYTES;
  parts.EVERY_ROW = EVERY_ROW;
  parts.Screen = Screen;
})(window.hofeditParts = window.hofeditParts || {});
