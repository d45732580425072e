// What the page does beyond the cases every engine runs (everyEngine.test.mjs),
// in headless Chromium, whose driver reaches further: paste, drop, the
// file handles, blinking and the cursor's shapes, the status line, the touch
// screen, the service worker, the versions kept and the 4:3 monitor.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import path from 'node:path';

import { missingGlyphs } from './fontCoverage.mjs';
import { harness, pageFolder, serve } from './harness.mjs';
import { CTRL_END, DOWN, ESC, F1, INSERT, LOWER_E, SPACE, word } from './keyWords.mjs';

let h;
before(async () => { h = await harness(); });
after(async () => { if (h) await h.close(); });

describe('the page in headless Chromium', () => {
  test('pasted text is typed as its characters: the first line, without what the PC lacks', async () => {
    const typed = [LOWER_E, CTRL_END, word(0x2C5A, 0x02), word(0x186F), word(0x0082), word(0x3920), word(0x1E41)];
    const expected = h.reference(h.sample(), [...typed, F1]);
    const page = await h.open();
    await page.loadFile(h.sample());
    await page.press('e');
    await page.press('Control+End');
    await page.paste('Zo€é A\nsecond line');
    h.sameScreen(await page.cells(), expected.frames[typed.length], 'after the paste');
    await page.press('F1');
    assert.deepEqual(await page.memoryFile('HALLFAME'), expected.file, 'the saved file');
    await page.close();
  });

  test('the bundled sample opens from its button', async () => {
    const expected = h.reference(h.sample(), []);
    const page = await h.open();
    await page.click('#use-sample');
    await page.waitWaiting();
    h.sameScreen(await page.cells(), expected.frames[0], 'the sample');
    await page.close();
  });

  test('a file dropped on the page is the one edited, whatever its name', async () => {
    const expected = h.reference(h.glyphSample(), [SPACE]);
    const page = await h.open();
    assert.equal(await page.dropFile(h.glyphSample(), 'hallfame.dat'),
      'hallfame.dat is not named HALLFAME. Open it as a hall of fame?', 'asked first');
    h.sameScreen(await page.cells(), expected.frames[0], 'the dropped file');
    assert.match(await page.evaluate(() => window.hofedit.status()), /hallfame\.dat/);
    await page.press('Space');
    h.sameScreen(await page.cells(), expected.frames[1], 'its second pilot');
    await page.close();
  });

  test('every code from 00 to FF is drawn with a glyph of the screen font', async () => {
    const page = await h.open();
    await page.loadFile(h.sample());
    const glyphs = await page.evaluate(() => window.hofedit.glyphs());
    assert.equal(glyphs.length, 256);
    assert.equal(glyphs[0x01], 0x263A, 'code 01 is the smiling face');
    assert.equal(glyphs[0xDB], 0x2588, 'code DB is the full block');
    const missing = missingGlyphs(path.join(pageFolder, 'fonts', 'pc-text.ttf'), glyphs);
    assert.deepEqual(missing.map((c) => c.toString(16)), [], 'characters the font lacks');
    await page.close();
  });

  test('bit 7 blinks the character, not its background; the cursor blinks in its lines', async () => {
    const page = await h.open({ testMode: true });
    await page.loadFile(h.sample());
    // A blinking white A on red, a steady yellow B on blue, the cursor as an
    // underline on a blank cell.
    const cells = new Array(4000).fill(0);
    for (let i = 0; i < 4000; i += 2) { cells[i] = 0x20; cells[i + 1] = 0x07; }
    cells.splice(0, 4, 0x41, 0xCF, 0x42, 0x1E);
    await page.evaluate((c) => window.hofedit.draw(c, 0, 2, 0x0607), cells);
    const samples = await page.evaluate(async () => {
      const context = document.getElementById('screen').getContext('2d');
      const count = (x0, y0, height, rgb) => {
        const data = context.getImageData(x0, y0, 9, height).data;
        let n = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] === rgb[0] && data[i + 1] === rgb[1] && data[i + 2] === rgb[2]) ++n;
        }
        return n;
      };
      const seen = [];
      const until = performance.now() + 1500;
      while (performance.now() < until) {
        seen.push({
          blink: window.hofedit.blinkOn(),
          cursor: window.hofedit.cursorOn(),
          aInk: count(0, 0, 16, [255, 255, 255]),
          aPaper: count(0, 0, 16, [170, 0, 0]),
          bInk: count(9, 0, 16, [255, 255, 85]),
          cursorLines: count(18, 12, 4, [170, 170, 170]),
          aboveCursor: count(18, 0, 12, [170, 170, 170]),
        });
        await new Promise((resolve) => setTimeout(resolve, 15));
      }
      return seen;
    });
    assert.ok(samples.some((s) => s.blink) && samples.some((s) => !s.blink), 'both blink phases seen');
    assert.ok(samples.some((s) => s.cursor) && samples.some((s) => !s.cursor), 'both cursor phases seen');
    for (const s of samples) {
      const what = JSON.stringify(s);
      assert.equal(s.aInk > 0, s.blink, `A shows only in the on phase: ${what}`);
      assert.equal(s.aInk + s.aPaper, 144, `A's cell is white on red only: ${what}`);
      assert.ok(s.bInk > 0, `B does not blink: ${what}`);
      assert.equal(s.cursorLines, s.cursor ? 36 : 0, `the underline fills scan lines 12-15: ${what}`);
      assert.equal(s.aboveCursor, 0, `nothing above the underline: ${what}`);
    }
    await page.close();
  });

  test('each key paints the cells it changed and no other', async () => {
    const steps = [['Space', SPACE], ['e', LOWER_E], ['x', word(0x2D78)], ['ArrowDown', DOWN], ['Escape', ESC]];
    const expected = h.reference(h.sample(), steps.map(([, key]) => key));
    const page = await h.open();
    await page.loadFile(h.sample());
    assert.equal(await page.evaluate(() => window.hofedit.cellsPainted()), 80 * 25, 'the first frame is painted whole');
    for (let i = 0; i < steps.length; ++i) {
      const before = await page.evaluate(() => window.hofedit.cellsPainted());
      await page.press(steps[i][0]);
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after ${steps[i][0]}`);
      const [was, now] = [Buffer.from(expected.frames[i], 'hex'), Buffer.from(expected.frames[i + 1], 'hex')];
      let changed = 0;
      for (let cell = 0; cell < 80 * 25; ++cell) {
        if (was[cell * 2] !== now[cell * 2] || was[cell * 2 + 1] !== now[cell * 2 + 1]) ++changed;
      }
      assert.equal(await page.evaluate(() => window.hofedit.cellsPainted()) - before, changed, `cells painted for ${steps[i][0]}`);
    }
    await page.close();
  });

  test('the cursor is hidden while browsing and takes the field editor\'s shapes', async () => {
    const steps = [['e', LOWER_E], ['Insert', INSERT], ['Insert', INSERT]];
    const expected = h.reference(h.sample(), steps.map(([, word]) => word));
    const page = await h.open();
    await page.loadFile(h.sample());
    assert.equal((await page.cursor()).visible, false, 'browsing');
    const shapes = [];
    for (let i = 0; i < steps.length; ++i) {
      await page.press(steps[i][0]);
      h.sameScreen(await page.cells(), expected.frames[i + 1], `after ${steps[i][0]}`);
      const cursor = await page.cursor();
      assert.equal(cursor.visible, true, `after ${steps[i][0]}`);
      assert.deepEqual([cursor.row + 1, cursor.column + 1], [5, 25], 'at the start of the name');
      shapes.push(cursor.shape);
    }
    // Underline (lines 6-7) in overwrite mode, the lower half (4-7) in insert mode.
    assert.deepEqual(new Set(shapes), new Set([0x0607, 0x0407]));
    assert.notEqual(shapes[0], shapes[1], 'Ins changes the shape');
    assert.equal(shapes[0], shapes[2], 'and Ins again changes it back');
    await page.close();
  });

  test('a refused write into the opened file ends in the report; the old bytes stay', async () => {
    const page = await h.open();
    await page.openThroughHandle(h.sample());
    // The file goes away behind the editor's back.
    await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('HALLFAME'));
    for (const key of ['e', 'Control+End', 'Shift+KeyQ']) await page.press(key);
    await page.press('F1');
    assert.match(await page.evaluate(() => window.hofedit.status()), /Could not write HALLFAME/);
    const screenText = (await page.cells()).map(([ch]) => String.fromCharCode(ch)).join('');
    assert.match(screenText, /error in module .* at address .*Hit any key to return to system/);
    await page.press('Space', { ended: true });
    const report = await page.evaluate(() => window.hofedit.report());
    assert.match(report, /error in module/);
    assert.equal((await page.text('#report')).trim(), report);
    assert.deepEqual(await page.memoryFile('HALLFAME'), h.sample(), 'the editor put the old bytes back');
    await page.close();
  });

  test('F1 writes the record into the opened file in place', async () => {
    const steps = [['e', LOWER_E], ['Control+End', CTRL_END], ['Shift+KeyQ', word(0x1051, 0x02)], ['F1', F1]];
    const expected = h.reference(h.sample(), steps.map(([, word]) => word));
    const page = await h.open();
    await page.openThroughHandle(h.sample());
    for (const [key] of steps) await page.press(key);
    assert.equal(await page.evaluate(() => window.hofedit.saves()), 1);
    assert.deepEqual(await page.handleFile(), expected.file, 'the file on disk after F1');
    await page.close();
  });

  test('the status line says how F1 saves, which pilot was saved, and where the file went', async () => {
    const steps = [['e', LOWER_E], ['Control+End', CTRL_END], ['Shift+KeyQ', word(0x1051, 0x02)], ['F1', F1]];
    const expected = h.reference(h.sample(), steps.map(([, w]) => w));
    let page = await h.open();
    await page.loadFile(h.sample());
    assert.match(await page.status(), /^Editing HALLFAME\. F1 saves in this page; "Download HALLFAME" gives the file/);
    for (const [key] of steps) await page.press(key);
    h.sameScreen(await page.cells(), expected.frames[steps.length], 'the PC screen as the scripted PC draws it');
    assert.match(await page.status(), /^Pilot 1 \(Q\) saved at .+, in this page: "Download HALLFAME" gives the file\.$/);
    await page.press('Escape', { ended: true });
    assert.match(await page.status(), /^The editor ended at .+; "Download HALLFAME" gives the saved file\.$/);
    await page.download('#download');
    await page.close();

    page = await h.open();
    await page.openThroughHandle(h.sample());
    assert.match(await page.status(), /F1 writes the pilot into HALLFAME\.$/);
    for (const [key] of steps) await page.press(key);
    assert.match(await page.status(), /^Pilot 1 \(Q\) saved at .+, written into HALLFAME\.$/);
    await page.press('Escape', { ended: true });
    assert.match(await page.status(), /^The editor ended at .+; the saves are in HALLFAME\.$/);
    await page.close();
  });

  test('on a 390 x 844 touch screen the key bar and the raised keyboard make the same edit', async () => {
    const words = [LOWER_E, CTRL_END, word(0x2C5A, 0x02), word(0x186F), word(0x0082), word(0x0E08), word(0x0082), F1];
    const expected = h.reference(h.sample(), words);
    const page = await h.open();
    const { cdp } = page.tab;
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.loadFile(h.sample());
    const tap = async (selector) => {
      const box = await page.page.locator(selector).boundingBox();
      const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    const press = async (selector) => { await tap(selector); await page.waitWaiting(); };
    const saveWay = /^Editing HALLFAME\. F1 on the key bar saves in this page; "Download HALLFAME" gives the file/;
    assert.match(await page.status(), saveWay, 'how F1 saves, on a touch screen');
    assert.deepEqual([await page.focused(), await page.text('#hint')], ['', 'Tap the screen to type.'],
      'the keyboard waits for a tap on the screen');
    await tap('#screen');
    assert.equal(await page.focused(), 'typing', 'a tap on the screen raises the keyboard');
    assert.equal(await page.visible('#key-bar'), true, 'and shows the key bar');
    assert.deepEqual([await page.text('#hint')], [''], 'typing: no hint');
    assert.match(await page.status(), saveWay, 'still said after the tap');
    await tap('h1');
    assert.equal(await page.text('#hint'), 'Tap the screen to type.', 'away from the screen, in a touch screen\'s words');
    assert.match(await page.status(), saveWay, 'still said away from the screen');
    await tap('#screen');
    const fit = await page.evaluate(() => {
      const picture = document.getElementById('monitor');
      return { width: picture.getBoundingClientRect().width, room: document.querySelector('main').clientWidth,
        shown: !picture.hidden, deviceWidth: picture.width };
    });
    // 1110 device pixels: one whole step (720) would leave a third unused.
    assert.deepEqual([fit.shown, fit.width, fit.deviceWidth], [true, fit.room, fit.room * 3],
      `the picture fills the width: ${JSON.stringify(fit)}`);
    await press('#key-bar [data-code="KeyE"]');
    await press('#key-bar [data-code="End"][data-ctrl]');
    // Typed on the on-screen keyboard: the text arrives as input, not as keys.
    await cdp.send('Input.insertText', { text: 'Zoé' });
    await page.waitWaiting();
    await press('#key-bar [data-code="Backspace"]');
    await cdp.send('Input.insertText', { text: 'é' });
    await page.waitWaiting();
    h.sameScreen(await page.cells(), expected.frames[words.length - 1], 'before F1');
    assert.equal(await page.focused(), 'typing', 'the keyboard stays up through the key bar');
    await press('#key-bar [data-code="F1"]');
    assert.deepEqual(await page.memoryFile('HALLFAME'), expected.file, 'the saved file');
    await page.close();
  });

  test('the served page keeps running from its service worker once the server has stopped', async () => {
    const expected = h.reference(h.sample(), [SPACE]);
    const server = await serve(pageFolder);
    const tab = await h.browser.newTab();
    try {
      await tab.goto(server.url + 'index.html');
      await tab.waitFor(async () => (await navigator.serviceWorker.ready).active !== null);
      const manifest = await tab.evaluate(async () =>
        (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
      assert.equal(manifest.start_url, './index.html');
      assert.ok(manifest.icons.length > 0, 'an icon for installing');
      await server.close();
      await tab.page.reload();
      await tab.waitFor(() => window.hofedit !== undefined && navigator.serviceWorker.controller !== null);
      await tab.click('#use-sample');
      await tab.waitFor(() => window.hofedit.waiting());
      await tab.press('Space');
      await tab.waitFor(() => window.hofedit.waiting());
      h.sameScreen(await tab.evaluate(() => window.hofedit.cells()), expected.frames[1], 'offline, the second pilot');
    } finally {
      await tab.close();
    }
  });

  test('the page keeps the file as opened and each distinct save, offered as downloads', async () => {
    const steps = [['e', LOWER_E], ['Control+End', CTRL_END], ['Shift+KeyQ', word(0x1051, 0x02)], ['F1', F1]];
    const expected = h.reference(h.sample(), steps.map(([, w]) => w));
    const page = await h.open({ testMode: true });
    await page.loadFile(h.sample(), 'HISTORY1');
    for (const [key] of steps) await page.press(key);
    // The same record saved again is the same file: kept once.
    for (const key of ['e', 'F1']) await page.press(key);
    await page.waitFor(async () => (await window.hofedit.versions()).length === 2);
    const versions = await page.evaluate(() => window.hofedit.versions());
    assert.deepEqual(versions.map((v) => v.why), ['saved', 'opened']);
    assert.deepEqual(Buffer.from(versions[0].bytes), expected.file, 'the saved version');
    assert.deepEqual(Buffer.from(versions[1].bytes), h.sample(), 'the version as opened');
    await page.evaluate(() => { document.getElementById('history').open = true; });
    await page.waitFor(() => document.querySelectorAll('#versions button').length === 2);
    assert.deepEqual(await page.download('#versions li:last-child button'), h.sample(), 'the opened version downloaded');
    // Many versions: the last hundred stay.
    const kept = await page.evaluate(async () => {
      for (let i = 0; i < 150; ++i) await window.hofedit.keepVersion('HISTORY2', [i, 0, 1]);
      return (await window.hofedit.versionsOf('HISTORY2')).map((v) => v.bytes[0]);
    });
    assert.equal(kept.length, 100);
    assert.deepEqual(kept, Array.from({ length: 100 }, (_, i) => 149 - i), 'the newest hundred, newest first');
    await page.close();
  });

  test('as on a 4:3 monitor: the picture three quarters as high as wide, columns sharp, remembered', async () => {
    const page = await h.open();
    await page.loadFile(h.sample());
    // Square pixels: the picture (past a whole step) keeps the screen's 9:5.
    const shape = (tab) => tab.evaluate(() => {
      const box = document.getElementById('monitor').getBoundingClientRect();
      return box.height / box.width;
    });
    assert.ok(Math.abs(await shape(page) - 400 / 720) < 0.01, 'square pixels');
    await page.click('#four-three');
    await page.page.focus('#typing');
    await page.waitFor(() => !document.getElementById('monitor').hidden);
    const picture = async () => page.evaluate(async () => {
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const monitor = document.getElementById('monitor');
      const box = monitor.getBoundingClientRect();
      const data = monitor.getContext('2d').getImageData(0, 0, monitor.width, monitor.height).data;
      const scale = Math.floor(monitor.width / 720);
      // Every pixel of a screen column's block of device pixels alike, on every line.
      let split = 0;
      for (let y = 0; y < monitor.height; y += 7) {
        for (let column = 0; column < 720; ++column) {
          for (let k = 1; k < scale; ++k) {
            const a = (y * monitor.width + column * scale) * 4;
            const b = a + k * 4;
            if (data[a] !== data[b] || data[a + 1] !== data[b + 1] || data[a + 2] !== data[b + 2]) ++split;
          }
        }
      }
      const blank = data.every((v, i) => i % 4 === 3 || v === 0);
      return { ratio: box.height / box.width, width: monitor.width, height: monitor.height, scale, split, blank };
    });
    const shown = await picture();
    assert.ok(Math.abs(shown.ratio - 0.75) < 0.01, JSON.stringify(shown));
    assert.equal(shown.width % 720, 0, `whole device pixels across: ${JSON.stringify(shown)}`);
    assert.equal(shown.split, 0, `no column blended with its neighbour: ${JSON.stringify(shown)}`);
    assert.equal(shown.blank, false, 'the picture is drawn');
    await page.press('Space');
    assert.equal(await page.focused(), 'typing', 'keys still go to the screen\'s typing field');
    await page.close();
    const again = await h.open();
    assert.equal(await again.evaluate(() => document.getElementById('four-three').checked), true, 'remembered');
    assert.equal(await again.evaluate(() => document.getElementById('monitor').hidden), false);
    await again.click('#four-three');
    assert.ok(Math.abs(await shape(again) - 400 / 720) < 0.01, 'square pixels again');
    await again.close();
  });

  test('the picture\'s size for a room: whole steps, the rest smooth, 4:3 whole across but where dense', async () => {
    const page = await h.open();
    const cases = [
      // room (CSS px), density, options -> device pixels and the whole step drawn first
      [[1260, 742, 1, {}], { width: 1260, height: 700, step: 2 }],
      [[1260, 742, 1, { wholeSteps: true }], { width: 720, height: 400, step: 1 }],
      [[1900, 1022, 1, {}], { width: 1839, height: 1022, step: 3 }],
      [[1900, 1022, 2, { wholeSteps: true }], { width: 3600, height: 2000, step: 5 }],
      [[370, 786, 3, { wholeSteps: true }], { width: 1110, height: 617, step: 2 }],
      [[370, 786, 3, { fourThree: true }], { width: 1110, height: 833, step: 2 }],
      [[1480, 942, 1, { fourThree: true }], { width: 720, height: 540, step: 1 }],
      [[300, 800, 1, { wholeSteps: true }], { width: 300, height: 167, step: 1 }],
    ];
    for (const [[roomWidth, roomHeight, ratio, options], wanted] of cases) {
      const size = await page.evaluate((room) => window.hofeditParts.pictureSize(room),
        { roomWidth, roomHeight, ratio, fourThree: false, wholeSteps: false, ...options });
      assert.deepEqual(size, wanted, JSON.stringify([roomWidth, roomHeight, ratio, options]));
    }
    await page.close();
  });

  test('the screen as text can be shown, selected and copied', async () => {
    const page = await h.open();
    await page.loadFile(h.sample());
    assert.equal(await page.evaluate(() => document.getElementById('screen-text').getBoundingClientRect().height <= 1), true,
      'kept out of sight until asked for');
    await page.click('#show-text');
    const copied = await page.evaluate(() => {
      const selection = window.getSelection();
      selection.selectAllChildren(document.getElementById('screen-lines'));
      return selection.toString();
    });
    const rows = await page.evaluate(() => window.hofedit.mirrorRows());
    assert.deepEqual(copied.split('\n').map((row) => row.replace(/[\s\u00a0]+$/, '')).slice(0, 25), rows);
    await page.click('#show-text');
    await page.close();
  });
});
