// The page end to end in one browser engine (HOFEDIT_ENGINE: chromium,
// firefox or webkit): the built page driven by real key events, checked
// against runs of the same keys on the scripted PC (tests/web/reference),
// which is what the terminal build shows and saves. ctest runs it once per
// engine.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { PALETTE, harness, webBuild } from './harness.mjs';
import { CTRL_C, CTRL_END, DOWN, ESC, F1, LOWER_E, SPACE, TAB, word } from './keyWords.mjs';

let h;
before(async () => {
  h = await harness();
  console.log(`# ${h.engine} ${h.version}`);
});
after(async () => { if (h) await h.close(); });

describe(`the page in ${process.env.HOFEDIT_ENGINE || 'chromium'}`, () => {
  test('the browse screen and every pilot match the scripted PC cell for cell', async () => {
    const keys = Array(8).fill(SPACE);
    const expected = h.reference(h.glyphSample(), keys);
    const page = await h.open();
    await page.loadFile(h.glyphSample());
    h.sameScreen(await page.cells(), expected.frames[0], 'the first pilot');
    await page.screenshot('browse.png');
    await page.checkPixels();
    for (let i = 0; i < keys.length; ++i) {
      await page.press('Space');
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after Space ${i + 1}`);
      if (i === 0) {
        await page.screenshot('pilot-2-control-glyphs.png');
        await page.checkPixels();
      }
    }
    await page.close();
  });

  test('a name typed with é is saved as the scripted PC saves it, and downloaded', async () => {
    const steps = [
      ['e', LOWER_E], ['Control+End', CTRL_END], ['Shift+KeyZ', word(0x2C5A, 0x02)], ['o', word(0x186F)],
      [{ key: 'é', code: 'Digit2' }, word(0x0082)], ['Backspace', word(0x0E08)],
      [{ key: 'é', code: 'Digit2' }, word(0x0082)], ['Tab', TAB], ['F1', F1],
    ];
    const expected = h.reference(h.sample(), steps.map(([, word]) => word));
    const page = await h.open();
    await page.loadFile(h.sample());
    // Said once: how F1 saves in this browser. Only Chromium lets a page write
    // the user's file.
    assert.match(await page.status(), h.engine === 'chromium'
      ? /^Editing HALLFAME\. F1 saves in this page; "Download HALLFAME" gives the file \(or open it/
      : /^Editing HALLFAME\. This browser lets no page write your file: F1 saves in this page, and "Download HALLFAME" gives the file\.$/);
    // Seen after the screen's own handler: whether it kept each key from the browser.
    await page.evaluate(() => {
      window.hofeditTestKeys = [];
      window.addEventListener('keydown', (event) => window.hofeditTestKeys.push([event.code, event.defaultPrevented, event.key]));
    });
    for (let i = 0; i < steps.length; ++i) {
      await page.press(steps[i][0]);
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after ${JSON.stringify(steps[i][0])}`);
    }
    assert.equal(await page.focused(), 'typing', 'Tab stayed with the screen\'s typing field');
    const prevented = await page.evaluate(() => window.hofeditTestKeys);
    for (const code of ['KeyE', 'End', 'KeyZ', 'Backspace', 'Tab', 'F1']) {
      assert.ok(prevented.some(([c, kept]) => c === code && kept), `${code} was kept from the browser`);
    }
    // Only Chromium's driver gives the é its key's place (WebDriver sends the character alone).
    assert.ok(prevented.some(([, kept, key]) => key === 'é' && kept), 'é was kept from the browser');
    assert.ok(prevented.some(([c, kept]) => c === 'ShiftLeft' && !kept), 'Shift alone is left to the browser');
    assert.match(await page.status(), /^Pilot 1 \(Zoé\) saved at .+, in this page: "Download HALLFAME" gives the file\.$/);
    await page.screenshot('saved.png');
    assert.deepEqual(await page.download('#download'), expected.file, 'the downloaded HALLFAME');
    assert.deepEqual(await page.download('#download-backup'), h.sample(), 'HALLFAME.BAK is the file as opened');
    assert.notDeepEqual(expected.file, h.sample(), 'the save changed the file');
    // The browser's own storage keeps the file as opened and as saved (the
    // newest two of the versions of files by this name).
    await page.waitFor(async () => ((await window.hofedit.versions())[0] || {}).why === 'saved');
    const versions = await page.evaluate(async () => (await window.hofedit.versions()).map((v) => [v.why, v.bytes]));
    assert.deepEqual(versions.slice(0, 2).map(([why, bytes]) => [why, Buffer.from(bytes)]),
      [['saved', expected.file], ['opened', h.sample()]], 'the versions kept');
    await page.close();
  });

  test('text composed by a dead key or an input method is typed as its characters; what the PC lacks beeps', async () => {
    // Composed whole: a word, a character the PC lacks (refused as Ctrl-C is,
    // with the beep), an accent sent apart from its letter, a capital.
    const steps = [
      ['e', [LOWER_E]], ['Control+End', [CTRL_END]],
      [{ compose: 'Zoë' }, [word(0x2C5A), word(0x186F), word(0x0089)]],
      [{ compose: '€' }, [CTRL_C]],
      [{ compose: 'e\u0301' }, [word(0x0082)]],
      [{ compose: 'Ü' }, [word(0x009A)]],
      ['F1', [F1]],
    ];
    const words = steps.flatMap(([, w]) => w);
    const expected = h.reference(h.sample(), words);
    const page = await h.open();
    await page.loadFile(h.sample());
    assert.equal(await page.focused(), 'typing', 'the keys go to the typing field');
    let frame = 0;
    for (const [step, stepWords] of steps) {
      if (step.compose) await page.compose(step.compose);
      else await page.press(step);
      frame += stepWords.length;
      h.sameScreen(await page.cells(), expected.frames[frame], `after ${JSON.stringify(step)}`);
    }
    assert.deepEqual(await page.memoryFile('HALLFAME'), expected.file, 'the saved file');
    await page.waitFor(() => window.hofedit.audioRunning());
    const beeps = (sounds) => sounds.filter((s) => s.kind === 'speaker').map((s) => s.frequency);
    const wanted = beeps(h.segments(expected.sounds));
    assert.ok(wanted.length > 0, 'the PC beeps for the euro sign');
    assert.deepEqual(beeps(await page.evaluate(() => window.hofedit.soundSchedule())), wanted, 'the beep played');
    await page.close();
  });

  // The engine's own composition: Chromium's driver composes as an input
  // method does; WebKit's MiniBrowser is a real window on its own X server,
  // where a dead key is sent as the keyboard would with a layout that has
  // them. Firefox runs headless and takes keys only from its driver, which
  // sends no dead keys.
  const composes = { chromium: true, webkit: true }[process.env.HOFEDIT_ENGINE || 'chromium'];
  if (composes) test('an accent composed by the engine itself reaches the field', async () => {
    const words = [LOWER_E, CTRL_END, word(0x0082), word(0x0081), word(0x1E61)];
    const expected = h.reference(h.sample(), words);
    const page = await h.open();
    await page.loadFile(h.sample());
    await page.press('e');
    await page.press('Control+End');
    await page.evaluate(() => {
      window.hofeditComposed = [];
      document.getElementById('typing').addEventListener('compositionend', (event) => window.hofeditComposed.push(event.data));
    });
    if (h.engine === 'chromium') {
      for (const [accent, letter] of [['´', 'é'], ['¨', 'ü']]) {
        await page.tab.cdp.send('Input.imeSetComposition', { text: accent, selectionStart: 1, selectionEnd: 1 });
        await page.tab.cdp.send('Input.insertText', { text: letter });
        await page.waitWaiting();
      }
      await page.press('a');
    } else {
      const env = { ...process.env, DISPLAY: h.browser.display };
      execFileSync('setxkbmap', ['-layout', 'us', '-variant', 'intl'], { env });
      try {
        // The last of MiniBrowser's windows is the one that takes keys.
        const windows = execFileSync('xdotool', ['search', '--class', 'MiniBrowser'], { env, encoding: 'utf8' }).trim().split('\n');
        execFileSync('xdotool', ['windowfocus', '--sync', windows[windows.length - 1]], { env });
        execFileSync('xdotool', ['key', '--delay', '30', 'dead_acute', 'e', 'dead_diaeresis', 'u', 'a'], { env });
      } finally {
        execFileSync('setxkbmap', ['-layout', 'us'], { env });
      }
      await page.waitFor((row) => window.hofedit.mirrorRows()[4].slice(24, 27) === row, 'éüa');
      await page.waitWaiting();
    }
    h.sameScreen(await page.cells(), expected.frames[words.length], 'after the composed accents');
    assert.deepEqual((await page.evaluate(() => window.hofeditComposed)).filter(Boolean), ['é', 'ü'],
      'the engine composed them');
    await page.close();
  });

  test('a file that may not be a hall of fame opens only when the user says so, and its size is told', async () => {
    const sample = h.sample();
    const shape = 'hall of fame is 258 \\(pilots 1–8 from offset 2\\)';
    const saveWay = '(F1 saves|This browser lets no page write)';
    const cases = [
      ['notes.txt', Buffer.from('hello'),
        'notes.txt is not named HALLFAME and is 5 bytes, where a hall of fame is 258. Open it as a hall of fame?',
        `^notes\\.txt is 5 bytes; a full ${shape}; what is missing reads as zeros\\. ${saveWay}`],
      ['HALLFAME', sample.subarray(0, 10), 'HALLFAME is 10 bytes, where a hall of fame is 258. Open it as a hall of fame?',
        `^HALLFAME is 10 bytes; a full ${shape}; what is missing reads as zeros\\. ${saveWay}`],
      ['HallFame', Buffer.concat([sample, Buffer.from([1, 2, 3])]),
        'HallFame is 261 bytes, where a hall of fame is 258. Open it as a hall of fame?',
        `^HallFame is 261 bytes; a ${shape}; the bytes past it are left as they are\\. ${saveWay}`],
      ['pilots.dat', sample, 'pilots.dat is not named HALLFAME. Open it as a hall of fame?', `^Editing pilots\\.dat\\. ${saveWay}`],
      ['hallfame', sample, null, `^Editing hallfame\\. ${saveWay}`],
    ];
    for (const [name, bytes, question, status] of cases) {
      // Kept as it is: a short file is edited as the editor reads it.
      const expected = h.reference(bytes, [LOWER_E, F1]);
      const page = await h.open();
      if (question !== null) {
        assert.equal(await page.loadFile(bytes, name, { open: false }), question, `${name}: asked`);
        assert.equal(await page.phase(), 'idle', `${name}: not opened when the answer is no`);
        assert.equal(await page.visible('#open-question'), false, `${name}: the question answered`);
      }
      assert.equal(await page.loadFile(bytes, name), question, `${name}: asked again, and opened`);
      h.sameScreen(await page.cells(), expected.frames[0], name);
      assert.match(await page.status(), new RegExp(status), name);
      for (const key of ['e', 'F1']) await page.press(key);
      assert.deepEqual(await page.memoryFile('HALLFAME'), expected.file, `${name}: saved as the editor saves it`);
      await page.close();
    }
  });

  // The window's sizes people use: the picture, the share of its pixels in
  // the palette's exact colours (the smooth scale blends only at pixel
  // edges), and, with whole steps alone, the screen itself at a whole step.
  async function pictureNow(page) {
    // A frame for the picture to be painted after a change of size.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    return page.evaluate((palette) => {
      const picture = document.getElementById('monitor');
      const screen = document.getElementById('screen');
      const main = document.querySelector('main');
      const status = document.getElementById('hint').getBoundingClientRect().bottom;
      const result = {
        room: main.clientWidth, roomHeight: window.hofedit.pictureRoom().height, windowHeight: window.innerHeight,
        ratio: window.devicePixelRatio || 1,
        screenAndStatus: status - document.getElementById('display').getBoundingClientRect().top,
        smooth: !picture.hidden, rendering: getComputedStyle(screen).imageRendering,
        shownWidth: (picture.hidden ? screen : picture).getBoundingClientRect().width,
        deviceWidth: picture.hidden ? null : picture.width,
      };
      if (!picture.hidden) {
        const data = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
        let exact = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (palette.some(([r, g, b]) => data[i] === r && data[i + 1] === g && data[i + 2] === b)) ++exact;
        }
        result.exactShare = exact / (data.length / 4);
      }
      return result;
    }, PALETTE);
  }

  test('the screen fills the window as far as its shape allows, or takes whole steps alone when asked', async () => {
    const sizes = [[1280, 800], [1920, 1080]];
    for (const [width, height] of sizes) {
      const page = await h.open();
      await page.tab.resize({ width, height });
      await page.loadFile(h.sample());
      const shown = await pictureNow(page);
      const what = `${width} x ${height}: ${JSON.stringify(shown)}`;
      const fits = Math.floor(Math.min(shown.room, shown.roomHeight * 720 / 400) * shown.ratio);
      assert.ok(shown.roomHeight >= shown.windowHeight - 100, `the room is the window's, less the status line: ${what}`);
      assert.ok(shown.screenAndStatus <= shown.windowHeight, `the screen and its status line fit in the window: ${what}`);
      assert.equal(shown.smooth, true, `past a whole step, drawn through the picture: ${what}`);
      assert.equal(shown.deviceWidth, fits, `as wide as the room allows: ${what}`);
      assert.ok(shown.shownWidth > 720 * 1.5, what);
      assert.ok(shown.exactShare > 0.8, `pixel edges kept sharp: ${what}`);
      await page.tab.screenshotWindow(path.join(h.shots, `window-${width}x${height}.png`));
      await page.click('#whole-steps');
      const stepped = await pictureNow(page);
      const steps = Math.floor(fits / 720);
      assert.deepEqual([stepped.smooth, stepped.shownWidth * stepped.ratio, stepped.rendering],
        [false, 720 * steps, 'pixelated'], `whole steps alone: ${JSON.stringify(stepped)}`);
      await page.click('#whole-steps');
      // Away from the screen, a line says how to type again; how F1 saves stays said.
      const status = await page.status();
      await page.click('h1');
      assert.deepEqual([await page.text('#hint'), await page.status()], ['Click the screen to type.', status]);
      // A click on the picture gives the keys to the editor.
      await page.click('#screen');
      assert.deepEqual([await page.focused(), await page.text('#hint')], ['typing', '']);
      await page.press('Space');
      assert.equal(await page.evaluate(() => window.hofedit.fieldView().shown), false, 'no large field on a wide screen');
      await page.close();
    }
    const page = await h.open();
    await page.tab.resize({ width: 1500, height: 1000 });
    await page.close();
  });

  // Firefox's driver sets the size and density but no touch; WebKit's window
  // is no narrower than its bars allow (447 CSS pixels) and keeps the X
  // server's density: each is still a narrow screen.
  test('on a narrow screen the field being edited shows large and follows the cursor; turning the phone is suggested', async () => {
    const page = await h.open();
    await page.tab.resize({ width: 390, height: 844, phone: true });
    await page.loadFile(h.sample());
    const view = () => page.evaluate(() => window.hofedit.fieldView());
    assert.equal((await view()).shown, false, 'browsing: no field');
    assert.equal(await page.visible('#turn'), true, 'upright: turning the phone is suggested');
    // A touch screen's keyboard waits for the screen to be touched.
    await page.click('#screen');
    await page.press('e');
    const name = (await page.evaluate(() => window.hofedit.mirrorRows()))[4].slice(24, 46);
    // The name's 22 cells are wider than a phone's view: the view follows the
    // cursor to the last of them.
    const cases = [
      [[], { label: "Pilot's Name", text: name, before: '', mode: 'overwrite' }],
      [['End'], { label: "Pilot's Name", text: name, before: name.trimEnd(), mode: 'overwrite' }],
      [Array(21 - name.trimEnd().length).fill('ArrowRight'), { label: "Pilot's Name", text: name, before: name.slice(0, 21), mode: 'overwrite' }],
      [['Insert'], { label: "Pilot's Name", text: name, before: name.slice(0, 21), mode: 'insert' }],
      [['ArrowDown'], { label: 'Rank', text: '6', before: '', mode: 'insert' }],
    ];
    for (const [keys, wanted] of cases) {
      for (const key of keys) await page.press(key);
      assert.deepEqual(await view(), { shown: true, ...wanted, cursorInView: true }, `after ${keys.join(' ')}`);
    }
    const layout = await page.evaluate(() => {
      const field = document.querySelector('#field-view .text').getBoundingClientRect();
      const bar = document.getElementById('key-bar').getBoundingClientRect();
      return { fieldBottom: field.bottom, barTop: bar.top, bar: bar.height > 0, fieldCharacter: field.height,
        screenRow: document.getElementById('screen').getBoundingClientRect().height / 25 };
    });
    // The key bar shows with a touch screen (Chromium's driver makes one).
    if (h.engine === 'chromium') assert.ok(layout.bar, `the key bar shows: ${JSON.stringify(layout)}`);
    if (layout.bar) assert.ok(layout.fieldBottom <= layout.barTop, `above the key bar: ${JSON.stringify(layout)}`);
    assert.ok(layout.fieldCharacter > 4 * layout.screenRow, `large: ${JSON.stringify(layout)}`);
    await page.tab.screenshotWindow(path.join(h.shots, 'window-390x844.png'));
    await page.tab.resize({ width: 844, height: 390, phone: true });
    await page.waitFor(() => getComputedStyle(document.getElementById('turn')).display === 'none');
    await page.close();
    const wide = await h.open();
    await wide.tab.resize({ width: 1500, height: 1000 });
    await wide.close();
  });

  test('Esc in the form drops the changes; Esc on the browse screen ends the editor', async () => {
    const steps = [['e', LOWER_E], ['Shift+KeyX', word(0x2D58, 0x02)], ['Shift+KeyY', word(0x1559, 0x02)], ['Escape', ESC], ['Escape', ESC]];
    const expected = h.reference(h.sample(), steps.map(([, word]) => word));
    assert.equal(expected.ended, true);
    const page = await h.open();
    await page.loadFile(h.sample());
    for (let i = 0; i + 1 < steps.length; ++i) {
      await page.press(steps[i][0]);
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after ${steps[i][0]}`);
    }
    h.sameScreen(await page.cells(), expected.frames[0], 'the form left, the pilot as it was');
    await page.press('Escape', { ended: true });
    assert.equal(await page.phase(), 'ended');
    assert.match(await page.text('#ended'), /The editor has ended\./);
    assert.equal(await page.visible('#restart'), true);
    assert.equal(await page.visible('#download'), true, 'the download is still offered');
    assert.deepEqual(await page.memoryFile('HALLFAME'), h.sample(), 'nothing was written');
    await page.click('#restart');
    await page.waitWaiting();
    h.sameScreen(await page.cells(), expected.frames[0], 'the restarted editor');
    await page.close();
  });

  test('without a file the error box shows, and any key ends the editor', async () => {
    const expected = h.reference(null, [SPACE]);
    assert.equal(expected.ended, true);
    const page = await h.open();
    await page.click('#start-empty');
    await page.waitWaiting();
    h.sameScreen(await page.cells(), expected.frames[0], 'the missing-file box');
    await page.screenshot('missing-file.png');
    await page.press('Space', { ended: true });
    assert.match(await page.text('#ended'), /The editor has ended\./);
    await page.close();
  });

  test('a refused key beeps and a corrected value chirps, on the audio clock', async () => {
    // Ctrl-C is refused in the name; rank (the second field) cleared and set to 9 is
    // out of range, corrected with the chirp.
    const steps = [['e', LOWER_E], ['Control+KeyC', CTRL_C], ['ArrowDown', DOWN],
      ['Control+End', CTRL_END], ['9', word(0x0A39)], ['ArrowDown', DOWN]];
    const expected = h.reference(h.sample(), steps.map(([, word]) => word));
    const page = await h.open();
    await page.loadFile(h.sample());
    for (let i = 0; i < steps.length; ++i) {
      await page.press(steps[i][0]);
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after ${steps[i][0]}`);
    }
    // Sound starts with the first key; a sound server may take a moment to answer.
    await page.waitFor(() => window.hofedit.audioRunning());
    const played = await page.evaluate(() => window.hofedit.soundSchedule());
    const wanted = h.segments(expected.sounds);
    assert.ok(wanted.some((s) => s.kind === 'speaker') && wanted.some((s) => s.kind === 'tone'),
      'the run has both a beep and a chirp');
    assert.equal(played.length, wanted.length, JSON.stringify(played));
    for (let i = 0; i < wanted.length; ++i) {
      const what = `sound ${i}: ${JSON.stringify(played[i])} for ${JSON.stringify(wanted[i])}`;
      assert.equal(played[i].kind, wanted[i].kind, what);
      assert.ok(Math.abs(played[i].frequency - wanted[i].frequency) < 1e-9, what);
      assert.ok(Math.abs(played[i].end - played[i].start - wanted[i].seconds) < 1e-6, what);
      // One speaker: no sound starts before the one before it has ended.
      if (i > 0) assert.ok(played[i].start >= played[i - 1].end - 1e-9, `${what}: overlaps the one before`);
    }
    await page.close();
  });

  test('the text mirror holds the screen\'s rows and names the field being edited', async () => {
    const page = await h.open();
    await page.loadFile(h.sample());
    await page.press('Space');
    const [rows, cells, glyphs] = await page.evaluate(() =>
      [window.hofedit.mirrorRows(), window.hofedit.cells(), window.hofedit.glyphs()]);
    const screenRows = [];
    for (let row = 0; row < 25; ++row) {
      const text = cells.slice(row * 80, row * 80 + 80)
        .map(([ch]) => (ch === 0 || ch === 0x20 || ch === 0xFF ? ' ' : String.fromCodePoint(glyphs[ch]))).join('');
      screenRows.push(text.replace(/\s+$/, ''));
    }
    assert.deepEqual(rows, screenRows, 'the mirror after Space');
    assert.match(rows.join('\n'), /Pilot Number\.+ 2 of 8/);
    assert.equal(await page.evaluate(() => window.hofedit.fieldDescription()), '', 'nothing is edited while browsing');
    const live = await page.evaluate(() => [document.getElementById('screen-lines').getAttribute('aria-live'),
      document.getElementById('screen-lines').textContent.includes('Pilot Number')]);
    assert.deepEqual(live, ['polite', true], 'a polite live region holding the rows');
    await page.press('e');
    // The name's 22 characters from column 25.
    const name = (await page.evaluate(() => window.hofedit.mirrorRows()))[4].slice(24, 46).trim();
    const cases = [
      [[], `Pilot's Name: ${name}, editing, overwrite`],
      [['Insert'], `Pilot's Name: ${name}, editing, insert`],
      [['Insert', 'ArrowDown'], /^Rank: \d, editing, overwrite$/],
      [['Control+End'], 'Rank: empty, editing, overwrite'],
    ];
    for (const [keys, wanted] of cases) {
      for (const key of keys) await page.press(key);
      const described = await page.evaluate(() => window.hofedit.fieldDescription());
      if (typeof wanted === 'string') assert.equal(described, wanted, `after ${keys.join(' ')}`);
      else assert.match(described, wanted, `after ${keys.join(' ')}`);
    }
    await page.close();
  });

  test('the field is described from its own cells, not from older text the row still shows', async () => {
    const page = await h.open({ testMode: true });
    await page.loadFile(h.sample());
    // Row 6 as the form leaves it: the label in grey, the field being edited
    // from column 25 in its own colours (blue on grey), then what the row
    // showed before in the value's white.
    const row = (texts) => {
      const cells = new Array(4000).fill(0);
      for (let i = 0; i < 4000; i += 2) { cells[i] = 0x20; cells[i + 1] = 0x17; }
      let column = 4;
      for (const [text, attribute] of texts) {
        for (const ch of text) {
          cells[(5 * 80 + column) * 2] = ch.charCodeAt(0);
          cells[(5 * 80 + column) * 2 + 1] = attribute;
          ++column;
        }
      }
      return cells;
    };
    const label = ['Rank............... ', 0x17];
    const cases = [
      [[label, ['3', 0x71], ['00', 0x1F]], 25, 'Rank: 3, editing, overwrite'],
      [[label, ['3', 0x71], ['00', 0x1F]], 24, 'Rank: 3, editing, overwrite'],
      [[label, [' ', 0x71], ['300', 0x1F]], 24, 'Rank: empty, editing, overwrite'],
      [[label, ['Tomas  Vrell   ', 0x71], ['   0 - 2nd Lieutenant', 0x17]], 26, 'Rank: Tomas  Vrell, editing, overwrite'],
      // The label is the editor's word, whatever the row shows.
      [[['Grade               ', 0x17], ['3', 0x71], ['00', 0x1F]], 24, 'Rank: 3, editing, overwrite'],
    ];
    for (const [texts, column, wanted] of cases) {
      // The field as the editor tells it: its label, and its cells from column 25.
      const field = { label: 'Rank', row: 5, column: 24, width: texts[1][0].length, insertCursor: 0x0407 };
      await page.evaluate(([cells, at, editor]) => window.hofedit.draw(cells, 5, at, 0x0607, true, editor),
        [row(texts), column, { field }]);
      assert.equal(await page.evaluate(() => window.hofedit.fieldDescription()), wanted, JSON.stringify(texts));
    }
    await page.close();
  });

  test('a chirp keeps its eleven tones back to back while the page is busy for 100 ms', async () => {
    const steps = ['e', 'ArrowDown', 'Control+End', '9', 'ArrowDown'];
    const page = await h.open({ testMode: true });
    await page.loadFile(h.sample());
    for (const key of steps.slice(0, -1)) await page.press(key);
    // The audio clock running, as it is once a user has typed for a moment.
    await page.waitFor(() => window.hofedit.audioRunning());
    const before = (await page.evaluate(() => window.hofedit.soundSchedule())).length;
    // Busy from the first tone on, while the rest are still to be queued.
    await page.evaluate(() => window.hofedit.busyAfterTone(1, 100));
    await page.press(steps[steps.length - 1]);
    await page.waitFor(() => {
      const tones = window.hofedit.soundSchedule().filter((entry) => entry.kind === 'tone');
      return tones.length >= 11;
    });
    const tones = (await page.evaluate(() => window.hofedit.soundSchedule())).slice(before)
      .filter((entry) => entry.kind === 'tone');
    assert.equal(tones.length, 11, JSON.stringify(tones));
    assert.deepEqual(tones.map((t) => t.frequency), [1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000]);
    for (let i = 1; i < tones.length; ++i) {
      assert.ok(Math.abs(tones[i].start - tones[i - 1].end) < 1e-9,
        `tone ${i + 1} starts where tone ${i} ends: ${JSON.stringify(tones.slice(i - 1, i + 1))}`);
    }
    await page.close();
  });

  test('the single file runs from disk with no server: the sample, an edit, the same bytes downloaded', async () => {
    const file = path.join(webBuild, 'hofedit-standalone.html');
    assert.ok(fs.existsSync(file), `${file} is missing: "make web" builds it`);
    const steps = [['e', LOWER_E], ['Control+End', CTRL_END], ['Shift+KeyQ', word(0x1051, 0x02)], ['F1', F1]];
    const expected = h.reference(h.sample(), steps.map(([, w]) => w));
    const tab = await h.browser.newTab();
    try {
      // Chromium's and Firefox's drivers cut the network off; in every engine
      // the page's own list of what it loaded must hold nothing from a network.
      if (tab.offline) await tab.offline(true);
      await tab.goto(pathToFileURL(file).href);
      await tab.waitFor(() => window.hofedit !== undefined);
      await tab.click('#use-sample');
      await tab.waitFor(() => window.hofedit.waiting());
      h.sameScreen(await tab.evaluate(() => window.hofedit.cells()), expected.frames[0], 'the sample from inside the file');
      for (const [key] of steps) {
        await tab.press(key);
        await tab.waitFor(() => window.hofedit.waiting());
      }
      assert.deepEqual(await tab.download('#download'), expected.file, 'the downloaded HALLFAME');
      const fetched = await tab.evaluate(() => performance.getEntriesByType('resource')
        .map((entry) => entry.name).filter((name) => !/^(data|blob|file):/.test(name)));
      assert.deepEqual(fetched, [], 'nothing came from a network');
      if (tab.offline) {
        const reached = await tab.evaluate((url) => fetch(url).then(() => true, () => false), h.server.url + 'index.html');
        assert.equal(reached, false, 'the network was off');
      }
      await tab.screenshot('#screen', path.join(h.shots, 'standalone.png'));
    } finally {
      if (tab.offline) await tab.offline(false);
      await tab.close();
    }
  });

  // Where the driver taps with a finger and sees the prompt on leaving:
  // WebKitGTK's turns a touch pointer into a mouse, and classic WebDriver
  // shows no leaving prompt, so WebKit has no such cases.
  const fingersAndPrompts = ['chromium', 'firefox'].includes(process.env.HOFEDIT_ENGINE || 'chromium');
  if (fingersAndPrompts) test('a tap raises the keyboard and shows the key bar, whose keys edit as typed ones', async () => {
    const words = [LOWER_E, CTRL_END, word(0x1051, 0x02), F1];
    const expected = h.reference(h.sample(), words);
    const page = await h.open();
    await page.loadFile(h.sample());
    await page.tab.tap('#screen');
    assert.equal(await page.focused(), 'typing', 'the tap focused the text input');
    assert.equal(await page.visible('#key-bar'), true, 'the key bar shows');
    await page.tab.tap('#key-bar [data-code="KeyE"]');
    await page.waitWaiting();
    await page.tab.tap('#key-bar [data-code="End"][data-ctrl]');
    await page.waitWaiting();
    await page.press('Shift+KeyQ');
    assert.equal(await page.focused(), 'typing', 'typed into the raised input');
    h.sameScreen(await page.cells(), expected.frames[3], 'the field edited from the key bar and the input');
    await page.tab.tap('#key-bar [data-code="F1"]');
    await page.waitWaiting();
    assert.deepEqual(await page.memoryFile('HALLFAME'), expected.file, 'the saved file');
    await page.close();
  });

  if (fingersAndPrompts) test('leaving the page asks first while a save exists only in the page', async () => {
    const save = ['e', 'F1'];
    let page = await h.open();
    await page.loadFile(h.sample());
    assert.equal(await page.closeAsked(), false, 'nothing saved yet');
    page = await h.open();
    await page.loadFile(h.sample());
    for (const key of save) await page.press(key);
    assert.equal(await page.closeAsked(), true, 'saved, not downloaded');
    page = await h.open();
    await page.loadFile(h.sample());
    for (const key of save) await page.press(key);
    await page.download('#download');
    assert.equal(await page.closeAsked(), false, 'downloaded since');
  });

  if (fingersAndPrompts) test('leaving the page asks first while the form holds a typed change', async () => {
    const cases = [
      [['e'], false, 'the form open, nothing typed'],
      [['e', 'Insert'], false, 'only the mode changed'],
      [['e', 'Shift+KeyX'], true, 'a letter typed'],
      [['e', 'Control+End'], true, 'the field cleared'],
      [['e', 'Shift+KeyX', 'Escape'], false, 'the change dropped with Esc'],
    ];
    for (const [keys, asks, what] of cases) {
      const page = await h.open();
      await page.loadFile(h.sample());
      for (const key of keys) await page.press(key);
      assert.equal(await page.closeAsked(), asks, what);
    }
  });
});
