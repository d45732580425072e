// The page around the editor: the session of the program on the page, its
// controls and the page's status. Drawing (screen.js), the text mirror
// (mirror.js), keys (keys.js), sound (speaker.js), the user's files (files.js)
// and their earlier versions (history.js) live in modules of their own.
'use strict';

(function (parts) {
  const FILE_NAME = 'HALLFAME';
  const BACKUP_NAME = 'HALLFAME.BAK';
  const DIRECTORY = '/hof';
  // A hall of fame is a few hundred bytes; this keeps a wrong pick from
  // filling the page's memory.
  const LARGEST_FILE = 16 * 1024 * 1024;

  const $ = (id) => document.getElementById(id);


  // --------------------------------------------------------------- session
  const screen = new parts.Screen($('screen'));
  const picture = new parts.Picture(screen, $('monitor'));
  const mirror = new parts.Mirror($('screen-lines'), $('field'));
  const fieldView = new parts.FieldView($('field-view'));
  window.addEventListener('resize', () => picture.fit());

  // The picture's shape and steps and the text view, remembered in the browser.
  function remembered(name) {
    try { return localStorage.getItem(`hofedit.${name}`) === 'on'; } catch (error) { return false; }
  }
  function remember(name, on) {
    try { localStorage.setItem(`hofedit.${name}`, on ? 'on' : 'off'); } catch (error) { /* private mode */ }
  }
  $('four-three').checked = remembered('fourThree');
  $('whole-steps').checked = remembered('wholeSteps');
  picture.set({ fourThree: $('four-three').checked, wholeSteps: $('whole-steps').checked });
  $('four-three').addEventListener('change', () => {
    picture.set({ fourThree: $('four-three').checked });
    remember('fourThree', $('four-three').checked);
  });
  $('whole-steps').addEventListener('change', () => {
    picture.set({ wholeSteps: $('whole-steps').checked });
    remember('wholeSteps', $('whole-steps').checked);
  });
  $('show-text').checked = remembered('showText');
  document.body.classList.toggle('show-text', $('show-text').checked);
  $('show-text').addEventListener('change', () => {
    document.body.classList.toggle('show-text', $('show-text').checked);
    remember('showText', $('show-text').checked);
  });
  const speaker = new parts.Speaker();
  const history = new parts.History();
  // The single file (hofedit-standalone.html) carries the module, the font
  // and the sample inside it; the served page fetches them.
  const embedded = window.hofeditEmbedded || null;
  // Streaming needs the server to call the module application/wasm; any
  // other answer still compiles, only later.
  const wasmModule = embedded ? Promise.resolve(null) : WebAssembly.compileStreaming(fetch('hofedit.wasm'))
    .catch(async () => WebAssembly.compile(await (await fetch('hofedit.wasm')).arrayBuffer()));
  const font = new FontFace('HofeditPc', embedded ? `url(${embedded.font})` : 'url(fonts/pc-text.ttf)');
  const fontReady = font.load().then((face) => { document.fonts.add(face); });
  let glyphs = null;  // the character each code is drawn as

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
    editor: null,          // what the editor last told of its screen, pilot and field
    formChanged: false,    // a typed change the form holds, not saved yet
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
    present(cells, runs, row, column, shape, visible) {
      screen.show(cells, runs, row, column, shape, visible);
      if (glyphs) {
        mirror.show(cells, runs, { row, column, shape, visible }, (code) => glyphs[code], state.editor);
        fieldView.show(mirror.editing);
      }
      noteFormChange(cells);
      if (state.firstFrameAt === null) state.firstFrameAt = performance.now();
    },
    editorState(editor) {
      state.editor = editor;
    },
    // After a refusal the editor puts the old bytes back: the refusal is what
    // the user needs to read.
    saved(number, name) {
      if (!state.file || state.writeRefused) return;
      const what = `Pilot ${number}${name.trim() ? ` (${name.trim()})` : ''} saved`;
      const at = new Date().toLocaleTimeString();
      setStatus(state.file.handle
        ? `${what} at ${at}, written into ${state.file.label}.`
        : `${what} at ${at}, in this page: "Download HALLFAME" gives the file.`);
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
        history.keep(state.file.label, bytes, 'saved').then(showVersions);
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
      state.formChanged = false;
      const at = new Date().toLocaleTimeString();
      if (!state.file) setStatus(`The editor ended at ${at}.`);
      else if (state.file.handle && state.saves > 0) setStatus(`The editor ended at ${at}; the saves are in ${state.file.label}.`);
      else if (state.notDownloaded) setStatus(`The editor ended at ${at}; "Download HALLFAME" gives the saved file.`);
      else if (state.saves > 0) setStatus(`The editor ended at ${at}; the saved file was downloaded.`);
      else setStatus(`The editor ended at ${at}; nothing was saved, ${state.file.label} is as it was.`);
      $('restart').focus();
    },
  };

  // While the form is open, a change it holds (as the editor told it at the
  // field's start) or one typed into the field being edited since (its cells
  // against its text as it began) would be lost.
  function noteFormChange(cells) {
    const editor = state.editor;
    if (!editor || editor.screen !== 'form') {
      state.formChanged = false;
      return;
    }
    const field = editor.field;
    const typed = !!field && field.text.some((code, i) => cells[(field.row * parts.COLUMNS + field.column + i) * 2] !== code);
    state.formChanged = editor.formChanged || typed;
  }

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
    state.editor = null;
    state.report = '';
    state.waker = null;
    state.writeRefused = false;
    $('ended').hidden = true;
    $('open').hidden = true;
    $('files').hidden = file === null;
    const note = file ? parts.sizeNote(file.label, file.bytes.length) : '';
    setStatus(file ? `${note || `Editing ${file.label}.`} ${saveWay(file)}` : 'No file chosen.');
    if (file) history.keep(file.label, file.bytes, 'opened').then(showVersions);
    // A touch screen's keyboard comes up with a tap on the screen, not before.
    if (touch()) keyTarget.showHint();
    else focusTyping();
    showScreenAndStatus();
    const options = {
      page,
      preRun: [(module) => {
        state.module = module;
        if (!glyphs) glyphs = Array.from({ length: 256 }, (_, code) => module._hofedit_glyph(code));
        if (!screen.atlas) screen.buildAtlas((code) => glyphs[code]);
        module.FS.mkdir(DIRECTORY);
        if (file) module.FS.writeFile(`${DIRECTORY}/${FILE_NAME}`, file.bytes);
        module.FS.chdir(DIRECTORY);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => fail(`The editor stopped: ${what}`),
    };
    if (compiled) {
      options.instantiateWasm = (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      };
    }
    await createHofedit(options);
  }

  // Scrolls the page (past its heading) so that the screen and the status
  // line under it are in the window together, where they fit.
  function showScreenAndStatus() {
    const top = $('display').getBoundingClientRect().top;
    const short = $('hint').getBoundingClientRect().bottom - window.innerHeight;
    if (short > 0 && top > 0) window.scrollBy(0, Math.min(short, top));
  }

  // The file's earlier versions, each offered as a download.
  async function showVersions() {
    const list = $('versions');
    const label = state.file ? state.file.label : null;
    const versions = label ? await history.list(label) : [];
    list.replaceChildren();
    if (!versions.length && history.failure) {
      const item = document.createElement('li');
      item.textContent = `This browser keeps no versions here (${history.failure.message || history.failure}).`;
      list.appendChild(item);
    }
    for (const version of versions) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      const when = new Date(version.at).toLocaleString();
      button.textContent = `${version.why === 'opened' ? 'As opened' : 'Saved'} ${when}`;
      button.addEventListener('click', () => parts.offerDownload(new Uint8Array(version.bytes), FILE_NAME));
      item.appendChild(button);
      list.appendChild(item);
    }
  }

  // Said once, when a file is opened: where F1 puts the pilot (on a touch
  // screen, the key bar's F1).
  function saveWay(file) {
    const f1 = touch() ? 'F1 on the key bar' : 'F1';
    if (file.handle) return `${f1} writes the pilot into ${file.label}.`;
    return 'showOpenFilePicker' in window
      ? `${f1} saves in this page; "Download HALLFAME" gives the file (or open it with "Open HALLFAME…" to save into it).`
      : `This browser lets no page write your file: ${f1} saves in this page, and "Download HALLFAME" gives the file.`;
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

  // A file that may not be a hall of fame (by its name or its size) opens
  // only once the user says so; the bundled sample is one.
  async function startWith(blob, handle, label, { known = false } = {}) {
    if (blob.size > LARGEST_FILE) {
      openError(`${label} is ${blob.size} bytes: too large for a hall of fame, so it was not opened.`);
      return;
    }
    $('open-error').hidden = true;
    const doubt = known ? null : parts.openingDoubt(label, blob.size);
    if (doubt && !(await parts.askToOpen($('open-question'), doubt))) return;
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

  const keySession = {
    module: () => (state.phase === 'running' ? state.module : null),
    wake,
    firstKey: () => speaker.start(),
  };
  parts.listenToKeyBar($('key-bar'), keySession);
  parts.listenToTypedText($('typing'), keySession);

  const keyTarget = new parts.KeyTarget({
    screen: $('screen'), typing: $('typing'), hint: $('hint'), running: () => state.phase === 'running',
  });
  const touch = () => keyTarget.touch();
  const focusTyping = () => keyTarget.focus();

  // ------------------------------------------------------------- controls
  parts.listenToPicker($('open-in-place'), startWith);
  $('file-input').addEventListener('change', async (event) => {
    const picked = event.target.files[0];
    event.target.value = '';
    if (picked) await startWith(picked, null, picked.name);
  });

  $('use-sample').addEventListener('click', async () => {
    const blob = embedded
      ? new Blob([Uint8Array.from(atob(embedded.sample), (c) => c.charCodeAt(0))])
      : await (await fetch('samples/HALLFAME')).blob();
    await startWith(blob, null, 'the sample', { known: true });
  });

  $('start-empty').addEventListener('click', () => start(null));
  $('download').addEventListener('click', () => download(FILE_NAME));
  $('download-backup').addEventListener('click', () => download(BACKUP_NAME));
  $('restart').addEventListener('click', () => {
    const previous = state.file;
    const bytes = readMemoryFile(FILE_NAME);
    start(previous && bytes ? new parts.UserFile(bytes, previous.handle, previous.label) : previous);
  });

  // Saves that exist only in the page would go with it, and so would a
  // change typed into the form and not saved.
  window.addEventListener('beforeunload', (event) => {
    if (!state.notDownloaded && !(state.phase === 'running' && state.formChanged)) return;
    event.preventDefault();
    event.returnValue = '';
  });

  parts.listenForDrops(startWith, {
    running: () => state.phase === 'running',
    refuse: () => setStatus('The editor is running: Esc on the browse screen ends it; then drop the file again.'),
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
    // How many cells the frames handed to the screen have had painted.
    cellsPainted: () => screen.framesPainted,
    soundSchedule: () => speaker.schedule.map((entry) => ({ ...entry })),
    // The character each code is drawn as.
    glyphs: () => (glyphs ? [...glyphs] : null),
    // The text mirror's rows and the field it names.
    mirrorRows: () => mirror.text(),
    fieldDescription: () => $('field').textContent,
    // The room the picture is fitted to, in CSS pixels.
    pictureRoom: () => picture.room(),
    // The large field of a narrow screen: whether it shows, what it holds
    // and the character the cursor stands on.
    fieldView: () => fieldView.state(),
    formChanged: () => state.formChanged,
    versions: () => history.list(state.file ? state.file.label : ''),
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
    // editor: what the editor would tell with them ({ field: { label, row,
    // column, width, insertCursor } }), or null.
    window.hofedit.draw = (cells, row, column, shape, visible = true, editor = null) => {
      screen.show(new Uint8Array(cells), parts.EVERY_ROW, row, column, shape, visible);
      if (glyphs) mirror.show(new Uint8Array(cells), parts.EVERY_ROW, { row, column, shape, visible }, (code) => glyphs[code], editor);
      fieldView.show(mirror.editing);
    };
    window.hofedit.blinkOn = () => screen.blinkOn;
    window.hofedit.cursorOn = () => screen.cursorOn;
    // Keeps the page's thread busy for this long with a task of its own from
    // the moment the nth tone is queued, as a page busy with something else
    // would while the tones play.
    window.hofedit.busyAfterTone = (nth, milliseconds) => {
      let queued = 0;
      speaker.onQueued = () => {
        if (++queued !== nth) return;
        setTimeout(() => {
          const until = performance.now() + milliseconds;
          while (performance.now() < until) { /* busy */ }
        }, 0);
      };
    };
    window.hofedit.keepVersion = (label, bytes) => history.keep(label, new Uint8Array(bytes), 'saved');
    window.hofedit.versionsOf = (label) => history.list(label);
  }

  // Served, the page keeps its files for offline use; the single file has
  // everything inside it already.
  if (!embedded && 'serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('service-worker.js').catch((error) => {
      console.warn(`hofedit: the page cannot be kept for offline use: ${error.message}`);
    });
  }

  const autostart = query.get('start');
  if (autostart === 'sample') $('use-sample').click();
  if (autostart === 'empty') start(null);
})(window.hofeditParts);
