// The page around the editor: it draws video page 0, turns keyboard events
// into PC keys through the module, plays the speaker, and moves the
// hall-of-fame file between the user's disk and the module's memory.
'use strict';

(function () {
  const COLUMNS = 80;
  const ROWS = 25;
  const CELL_WIDTH = 9;   // the 9 x 16 character cell of the PC's 720 x 400 text mode
  const CELL_HEIGHT = 16;
  const PAGE_BYTES = COLUMNS * ROWS * 2;
  const FILE_NAME = 'HALLFAME';
  const BACKUP_NAME = 'HALLFAME.BAK';
  const DIRECTORY = '/hof';
  // A hall of fame is a few hundred bytes; this keeps a wrong pick from
  // filling the page's memory.
  const LARGEST_FILE = 16 * 1024 * 1024;

  // The PC's 16 text colours.
  const PALETTE = [
    '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
  ];
  // At 70 frames a second the adapter blinks characters every 16 frames and
  // the cursor every 8.
  const BLINK_MS = 16 * 1000 / 70;
  const CURSOR_BLINK_MS = 8 * 1000 / 70;

  const $ = (id) => document.getElementById(id);

  // ---------------------------------------------------------------- screen
  class Screen {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.cells = new Uint8Array(PAGE_BYTES);
      this.shown = null;  // what the canvas holds, to draw only changed cells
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

    show(page, row, column, shape, visible) {
      this.cells.set(page);
      this.cursor = { row, column, shape, visible };
      this.cursorOn = true;
      this.draw();
    }

    draw() {
      if (!this.atlas) return;
      const first = this.shown === null;
      if (first) this.shown = new Uint8Array(PAGE_BYTES);
      for (let cell = 0; cell < COLUMNS * ROWS; ++cell) {
        const i = cell * 2;
        if (!first && this.cells[i] === this.shown[i] && this.cells[i + 1] === this.shown[i + 1]) continue;
        this.drawCell(cell);
      }
      this.shown.set(this.cells);
      this.drawCursorCell();
      this.lastCursor = { ...this.cursor };
    }

    drawCell(cell) {
      const ch = this.cells[cell * 2];
      const attribute = this.cells[cell * 2 + 1];
      const x = (cell % COLUMNS) * CELL_WIDTH;
      const y = Math.floor(cell / COLUMNS) * CELL_HEIGHT;
      const c = this.context;
      // Bit 7 blinks the character; the background has the low eight colours.
      c.fillStyle = PALETTE[(attribute >> 4) & 7];
      c.fillRect(x, y, CELL_WIDTH, CELL_HEIGHT);
      if ((attribute & 0x80) === 0 || this.blinkOn) {
        c.drawImage(this.atlas, ch * CELL_WIDTH, (attribute & 15) * CELL_HEIGHT,
          CELL_WIDTH, CELL_HEIGHT, x, y, CELL_WIDTH, CELL_HEIGHT);
      }
    }

    redrawBlinking() {
      if (!this.shown) return;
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
      if (!this.shown) return;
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
        this.context.fillRect(column * CELL_WIDTH, row * CELL_HEIGHT + lines.top,
          CELL_WIDTH, lines.bottom - lines.top + 1);
      }
      this.lastCursor = { ...this.cursor };
    }
  }

  // --------------------------------------------------------------- speaker
  // Square-wave tones on the audio clock. Sound starts with the first key
  // (browsers allow it only after a user gesture); before that, tones are
  // recorded in the schedule but not played.
  class Speaker {
    constructor() {
      this.context = null;
      this.schedule = [];     // {kind, frequency, start, end} in audio-clock seconds
      this.direct = null;     // {oscillator, entry} while the speaker is driven directly
      this.cursor = 0;        // where the directly driven speaker's next change goes
      this.queueEnds = [];    // end times of the queued tones still pending
      this.voices = new Set();
    }

    start() {
      if (!this.context) {
        const AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType) return;
        this.context = new AudioContextType();
      }
      if (this.context.state === 'suspended') this.context.resume();
    }

    running() {
      return this.context !== null && this.context.state === 'running';
    }

    now() {
      return this.context ? this.context.currentTime : 0;
    }

    // Sound this soon after the call, so a tone is never scheduled in the past.
    static get lead() { return 0.03; }

    record(entry) {
      this.schedule.push(entry);
      if (this.schedule.length > 500) this.schedule.splice(0, this.schedule.length - 500);
      return entry;
    }

    voice(frequency, start) {
      if (!this.running()) return null;
      const oscillator = this.context.createOscillator();
      const gain = this.context.createGain();
      oscillator.type = 'square';
      oscillator.frequency.setValueAtTime(frequency, start);
      gain.gain.setValueAtTime(0.08, start);
      oscillator.connect(gain).connect(this.context.destination);
      oscillator.start(start);
      this.voices.add(oscillator);
      oscillator.onended = () => this.voices.delete(oscillator);
      return oscillator;
    }

    // Where the next change of the directly driven speaker goes: straight
    // after the last, unless the program fell behind the audio clock.
    directTime() {
      if (this.cursor < this.now()) this.cursor = this.now() + Speaker.lead;
      return this.cursor;
    }

    on(frequency) {
      this.endDirect();
      const at = this.directTime();
      const entry = this.record({ kind: 'speaker', frequency, start: at, end: null });
      this.direct = { oscillator: this.voice(frequency, at), entry };
    }

    off() {
      this.endDirect();
    }

    // A run ends when the program's waits since it began have passed.
    endDirect() {
      if (!this.direct) return;
      if (this.direct.oscillator) this.direct.oscillator.stop(this.cursor);
      this.direct.entry.end = this.cursor;
      this.direct = null;
    }

    advance(milliseconds) {
      this.cursor = this.directTime() + milliseconds / 1000;
    }

    // Resolves once the tone is queued: at once while fewer than two are
    // pending, else when the older of the two has ended.
    async queueTone(frequency, milliseconds) {
      if (this.running()) {
        this.queueEnds = this.queueEnds.filter((end) => end > this.now());
        while (this.queueEnds.length >= 2) {
          const wait = this.queueEnds[this.queueEnds.length - 2] - this.now();
          await new Promise((resolve) => setTimeout(resolve, Math.max(1, wait * 1000)));
          this.queueEnds = this.queueEnds.filter((end) => end > this.now());
        }
      }
      // A tone follows the one still sounding directly; after silence it
      // starts as soon as it can.
      const last = this.queueEnds.length ? this.queueEnds[this.queueEnds.length - 1] : 0;
      const start = last > this.now() ? last : this.now() + Speaker.lead;
      const end = start + milliseconds / 1000;
      this.record({ kind: 'tone', frequency, start, end });
      if (milliseconds > 0) {
        const oscillator = this.voice(frequency, start);
        if (oscillator) oscillator.stop(end);
        if (this.running()) this.queueEnds.push(end);
      }
    }

    silence() {
      for (const oscillator of this.voices) oscillator.stop();
      this.voices.clear();
      this.queueEnds = [];
      if (this.direct) {
        this.direct.entry.end = this.now();
        this.direct = null;
      }
    }
  }

  // ------------------------------------------------------------------ file
  // The user's file: its bytes as last known on disk and, where the browser
  // lets the page write it, its handle.
  class UserFile {
    constructor(bytes, handle, label) {
      this.bytes = bytes;
      this.handle = handle;
      this.label = label;
    }

    // Writes the bytes that differ from the copy on disk, in place, so the
    // rest of the file is left as it is.
    async writeBack(bytes) {
      if (!this.handle) {
        this.bytes = bytes;
        return true;
      }
      let first = 0;
      while (first < bytes.length && first < this.bytes.length && bytes[first] === this.bytes[first]) ++first;
      let end = bytes.length;
      if (bytes.length === this.bytes.length) {
        while (end > first && bytes[end - 1] === this.bytes[end - 1]) --end;
      }
      if (first >= end && bytes.length === this.bytes.length) return true;
      const writable = await this.handle.createWritable({ keepExistingData: true });
      try {
        await writable.write({ type: 'write', position: first, data: bytes.slice(first, end) });
        if (bytes.length < this.bytes.length) await writable.truncate(bytes.length);
        await writable.close();
      } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
      }
      this.bytes = bytes;
      return true;
    }
  }

  // Each canvas pixel as a whole number of device pixels, so every glyph keeps
  // its shape; a window too narrow for that gets the screen scaled down.
  function fitScreen() {
    const canvas = $('screen');
    const ratio = window.devicePixelRatio || 1;
    const room = canvas.parentElement.clientWidth * ratio;
    canvas.style.width = room >= 720
      ? `${(720 * Math.min(4, Math.floor(room / 720))) / ratio}px` : '100%';
  }
  window.addEventListener('resize', fitScreen);
  fitScreen();

  // --------------------------------------------------------------- session
  const screen = new Screen($('screen'));
  const speaker = new Speaker();
  // Streaming needs the server to call the module application/wasm; any
  // other answer still compiles, only later.
  const wasmModule = WebAssembly.compileStreaming(fetch('hofedit.wasm'))
    .catch(async () => WebAssembly.compile(await (await fetch('hofedit.wasm')).arrayBuffer()));
  const font = new FontFace('HofeditPc', 'url(fonts/pc-text.ttf)');
  const fontReady = font.load().then((face) => { document.fonts.add(face); });

  const state = {
    phase: 'idle',      // idle, running, ended
    module: null,
    file: null,         // the UserFile being edited, or null
    waker: null,        // resumes the program waiting for a key
    report: '',
    firstFrameAt: null,
    saves: 0,
    writeRefused: false,
    notDownloaded: false,  // saved in the page's memory only, since the last download
    error: null,
  };

  function setStatus(text) {
    $('status').textContent = text;
  }

  function readMemoryFile(name) {
    if (!state.module) return null;
    try {
      return state.module.FS.readFile(`${DIRECTORY}/${name}`);
    } catch (error) {
      return null;
    }
  }

  const page = {
    speaker,
    present(cells, row, column, shape, visible) {
      screen.show(cells, row, column, shape, visible);
      if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
    },
    waitForKey(wakeUp) {
      state.waker = wakeUp;
    },
    async fileFlushed(name) {
      const bytes = readMemoryFile(name);
      if (!bytes || !state.file) return true;
      try {
        await state.file.writeBack(bytes);
        state.saves += 1;
        if (!state.file.handle) state.notDownloaded = true;
        // After a refusal the editor puts the old bytes back: the refusal is
        // what the user needs to read.
        if (!state.writeRefused) {
          setStatus(state.file.handle
            ? `Written into ${state.file.label} at ${new Date().toLocaleTimeString()}.`
            : `Saved at ${new Date().toLocaleTimeString()}: use "Download HALLFAME" to keep the file.`);
        }
        return true;
      } catch (error) {
        state.writeRefused = true;
        setStatus(`Could not write ${state.file.label}: ${error.message}. "Download HALLFAME" still has the editor's copy.`);
        return false;
      }
    },
    ended(report) {
      state.phase = 'ended';
      state.waker = null;
      state.report = report;
      speaker.silence();
      $('report').textContent = report;
      $('ended').hidden = false;
      $('open').hidden = false;
      setStatus('');
      $('restart').focus();
    },
  };

  async function start(file) {
    if (state.phase === 'running') return;
    $('open-error').hidden = true;
    let compiled;
    try {
      await fontReady;
      compiled = await wasmModule;
    } catch (error) {
      openError(`The editor could not be loaded (${error.message}); the page must be served over HTTP, as make web-demo does.`);
      return;
    }
    state.phase = 'running';
    state.file = file;
    state.report = '';
    state.waker = null;
    state.writeRefused = false;
    $('ended').hidden = true;
    $('open').hidden = true;
    $('files').hidden = file === null;
    setStatus(file ? `Editing ${file.label}.` : 'No file chosen.');
    $('screen').focus();
    await createHofedit({
      page,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
      preRun: [(module) => {
        state.module = module;
        if (!screen.atlas) screen.buildAtlas((code) => module._hofedit_glyph(code));
        module.FS.mkdir(DIRECTORY);
        if (file) module.FS.writeFile(`${DIRECTORY}/${FILE_NAME}`, file.bytes);
        module.FS.chdir(DIRECTORY);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => fail(`The editor stopped: ${what}`),
    });
  }

  function fail(message) {
    state.error = message;
    state.phase = 'ended';
    setStatus(message);
    $('ended').hidden = false;
    $('open').hidden = false;
  }

  function openError(message) {
    $('open-error').textContent = message;
    $('open-error').hidden = false;
  }

  async function startWith(blob, handle, label) {
    if (blob.size > LARGEST_FILE) {
      openError(`${label} is ${blob.size} bytes: too large for a hall of fame, so it was not opened.`);
      return;
    }
    const bytes = new Uint8Array(await blob.arrayBuffer());
    await start(new UserFile(bytes, handle, label));
  }

  // A handle that the page may write, or null when the user says no.
  async function writableHandle(handle) {
    if (!handle || !handle.requestPermission) return null;
    try {
      return (await handle.requestPermission({ mode: 'readwrite' })) === 'granted' ? handle : null;
    } catch (error) {
      return null;
    }
  }

  function download(name) {
    const bytes = readMemoryFile(name);
    if (!bytes) {
      setStatus(`There is no ${name} yet.`);
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    if (name === FILE_NAME) state.notDownloaded = false;
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // ------------------------------------------------------------------ keys
  function keyFlags(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('AltGraph') ? 8 : 0) | (event.getModifierState('NumLock') ? 16 : 0);
  }

  // Hands a key to the program; true when the PC took it.
  function deliverKey(code, key, flags) {
    const module = state.module;
    const stack = module.stackSave();
    const took = module._hofedit_key_event(
      module.allocateUTF8OnStack(code), module.allocateUTF8OnStack(key), flags);
    module.stackRestore(stack);
    return took !== 0;
  }

  function wake() {
    const wakeUp = state.waker;
    state.waker = null;
    if (wakeUp) wakeUp();
  }

  $('screen').addEventListener('keydown', (event) => {
    speaker.start();
    if (state.phase !== 'running' || !state.module) return;
    // Meta combinations and keys still being composed belong to the system;
    // Ctrl-Shift-V pastes, as in a terminal.
    if (event.metaKey || event.isComposing || event.keyCode === 229) return;
    if (event.ctrlKey && event.shiftKey && !event.altKey && event.code === 'KeyV') return;
    if (!deliverKey(event.code, event.key, keyFlags(event))) return;
    event.preventDefault();
    wake();
  });

  // Pasted text is typed: characters the PC has, one line's worth at most, as
  // every one a field refuses beeps.
  const LONGEST_PASTE = 80;
  document.addEventListener('paste', (event) => {
    if (state.phase !== 'running' || !state.module || document.activeElement !== $('screen')) return;
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    const line = Array.from(text.split(/\r?\n/)[0]).slice(0, LONGEST_PASTE);
    for (const character of line) deliverKey('', character, 0);
    wake();
  });

  $('screen').addEventListener('blur', () => {
    if (state.phase === 'running') setStatus('Click the screen to type.');
  });
  $('screen').addEventListener('focus', () => {
    if ($('status').textContent === 'Click the screen to type.') setStatus('');
  });

  // ------------------------------------------------------------- controls
  if ('showOpenFilePicker' in window) {
    $('open-in-place').hidden = false;
    $('open-in-place').addEventListener('click', async () => {
      let handle;
      try {
        [handle] = await window.showOpenFilePicker({ multiple: false });
      } catch (error) {
        return;  // the user closed the picker
      }
      const writable = await writableHandle(handle);
      await startWith(await handle.getFile(), writable, handle.name);
    });
  }

  $('file-input').addEventListener('change', async (event) => {
    const picked = event.target.files[0];
    event.target.value = '';
    if (picked) await startWith(picked, null, picked.name);
  });

  $('use-sample').addEventListener('click', async () => {
    const response = await fetch('samples/HALLFAME');
    await startWith(await response.blob(), null, 'the sample');
  });

  $('start-empty').addEventListener('click', () => start(null));
  $('download').addEventListener('click', () => download(FILE_NAME));
  $('download-backup').addEventListener('click', () => download(BACKUP_NAME));
  $('restart').addEventListener('click', () => {
    const previous = state.file;
    const bytes = readMemoryFile(FILE_NAME);
    start(previous && bytes ? new UserFile(bytes, previous.handle, previous.label) : previous);
  });

  // Saves that exist only in the page would go with it.
  window.addEventListener('beforeunload', (event) => {
    if (!state.notDownloaded) return;
    event.preventDefault();
    event.returnValue = '';
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    if (state.phase === 'running') {
      setStatus('The editor is running: Esc on the browse screen ends it; then drop the file again.');
      return;
    }
    // The dropped item is readable only while the event is handled: take both
    // forms of it before waiting for either.
    const item = event.dataTransfer.items && event.dataTransfer.items[0];
    const dropped = event.dataTransfer.files[0];
    let handle = null;
    try {
      handle = item && item.getAsFileSystemHandle ? await item.getAsFileSystemHandle() : null;
    } catch (error) {
      handle = null;
    }
    if (handle && handle.kind === 'file') {
      await startWith(await handle.getFile(), await writableHandle(handle), handle.name);
    } else if (dropped) {
      await startWith(dropped, null, dropped.name);
    }
  });

  // ------------------------------------------------------ for tests and bench
  window.hofedit = {
    phase: () => state.phase,
    // The program is waiting for a key (and has shown its screen).
    waiting: () => state.waker !== null,
    // Page 0 as last shown: [character, attribute] per cell, row by row.
    cells: () => Array.from({ length: COLUMNS * ROWS },
      (_, cell) => [screen.cells[cell * 2], screen.cells[cell * 2 + 1]]),
    cursor: () => ({ ...screen.cursor }),
    soundSchedule: () => speaker.schedule.map((entry) => ({ ...entry })),
    // The character each code is drawn as.
    glyphs: () => (state.module ? Array.from({ length: 256 }, (_, code) => state.module._hofedit_glyph(code)) : null),
    status: () => $('status').textContent,
    audioRunning: () => speaker.running(),
    memoryFile: (name) => { const bytes = readMemoryFile(name); return bytes ? Array.from(bytes) : null; },
    report: () => state.report,
    error: () => state.error,
    saves: () => state.saves,
    firstFrameAt: () => state.firstFrameAt,
    // Opens a file through a handle, as the picker does where it exists.
    openHandle: async (handle) => startWith(await handle.getFile(), handle, handle.name),
  };

  const query = new URLSearchParams(location.search);
  // Test mode: cells drawn without the program (for what it never shows, such
  // as blinking), and the blink phase to read them in.
  if (query.has('test')) {
    window.hofedit.draw = (cells, row, column, shape, visible = true) =>
      screen.show(new Uint8Array(cells), row, column, shape, visible);
    window.hofedit.blinkOn = () => screen.blinkOn;
    window.hofedit.cursorOn = () => screen.cursorOn;
  }

  const autostart = query.get('start');
  if (autostart === 'sample') $('use-sample').click();
  if (autostart === 'empty') start(null);
})();
