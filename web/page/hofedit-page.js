// The page around the editor: the session of the program on the page, its
// controls and the page's status. Drawing (screen.js), keys (keys.js), sound
// (speaker.js) and the user's files (files.js) live in modules of their own.
'use strict';

(function (parts) {
  const FILE_NAME = 'HALLFAME';
  const BACKUP_NAME = 'HALLFAME.BAK';
  const DIRECTORY = '/hof';
  // A hall of fame is a few hundred bytes; this keeps a wrong pick from
  // filling the page's memory.
  const LARGEST_FILE = 16 * 1024 * 1024;

  const $ = (id) => document.getElementById(id);

  window.addEventListener('resize', parts.fitScreen);
  parts.fitScreen();

  // --------------------------------------------------------------- session
  const screen = new parts.Screen($('screen'));
  const speaker = new parts.Speaker();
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
    await start(new parts.UserFile(bytes, handle, label));
  }

  function download(name) {
    const bytes = readMemoryFile(name);
    if (!bytes) {
      setStatus(`There is no ${name} yet.`);
      return;
    }
    parts.offerDownload(bytes, name);
    if (name === FILE_NAME) state.notDownloaded = false;
  }

  // ------------------------------------------------------------------ keys
  function wake() {
    const wakeUp = state.waker;
    state.waker = null;
    if (wakeUp) wakeUp();
  }

  parts.listenForKeys($('screen'), {
    module: () => (state.phase === 'running' ? state.module : null),
    wake,
    firstKey: () => speaker.start(),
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
      const writable = await parts.writableHandle(handle);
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
    start(previous && bytes ? new parts.UserFile(bytes, previous.handle, previous.label) : previous);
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
      await startWith(await handle.getFile(), await parts.writableHandle(handle), handle.name);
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
    cells: () => Array.from({ length: parts.COLUMNS * parts.ROWS },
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
})(window.hofeditParts);
