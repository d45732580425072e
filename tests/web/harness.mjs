// What the page tests and the benchmark share: the built page served on
// loopback, a browser engine (engines.mjs) and runs of the scripted PC to
// compare with.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch } from './engines.mjs';

export { findChromium } from './engines.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = process.env.HOFEDIT_SOURCE_DIR || path.resolve(here, '../..');
export const webBuild = process.env.HOFEDIT_WEB_BUILD || path.join(sourceDir, 'build-web');
// What is served of the build: the page's files alone.
export const pageFolder = path.join(webBuild, 'page');
const outputDir = process.env.HOFEDIT_WEB_OUTPUT || path.join(sourceDir, 'build-test', 'web-test-output');

// The PC's 16 text colours, as the adapter's palette gives them.
export const PALETTE = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xAA], [0x00, 0xAA, 0x00], [0x00, 0xAA, 0xAA],
  [0xAA, 0x00, 0x00], [0xAA, 0x00, 0xAA], [0xAA, 0x55, 0x00], [0xAA, 0xAA, 0xAA],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xFF], [0x55, 0xFF, 0x55], [0x55, 0xFF, 0xFF],
  [0xFF, 0x55, 0x55], [0xFF, 0x55, 0xFF], [0xFF, 0xFF, 0x55], [0xFF, 0xFF, 0xFF],
];

function missing(what) {
  throw new Error(`web tests cannot run: ${what}`);
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.ttf': 'font/ttf', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// A static server for the build folder on a free loopback port.
export function serve(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    // Inside the build folder only: a sibling whose name starts like it is outside.
    const base = path.resolve(root) + path.sep;
    const file = path.resolve(base, '.' + decodeURIComponent(url.pathname));
    if (!file.startsWith(base) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      // Kept-alive connections (a service worker's) would hold the close.
      close: () => new Promise((done) => { server.close(done); server.closeAllConnections(); }),
    }));
  });
}

// Chromium alone, for the benchmark.
export async function launchChromium() {
  return launch('chromium');
}

// engine: chromium, firefox or webkit (HOFEDIT_ENGINE, else chromium).
export async function harness({ engine = process.env.HOFEDIT_ENGINE || 'chromium' } = {}) {
  if (!fs.existsSync(path.join(pageFolder, 'hofedit.wasm'))) {
    missing(`${pageFolder}/hofedit.wasm is missing: "make web" builds it (needs Debian's emscripten)`);
  }
  const referenceTool = process.env.HOFEDIT_REFERENCE;
  if (!referenceTool || !fs.existsSync(referenceTool)) {
    missing('HOFEDIT_REFERENCE does not name the built web_reference tool (run through ctest)');
  }
  // Each engine's screenshots in a folder of their own.
  const shots = path.join(outputDir, engine);
  fs.mkdirSync(shots, { recursive: true });
  const server = await serve(pageFolder);
  let browser;
  try {
    browser = await launch(engine);
  } catch (error) {
    // An open server would keep node running, so the missing part would be
    // told only when ctest gives up on the test.
    await server.close();
    throw error;
  }
  const sample = fs.readFileSync(path.join(sourceDir, 'samples', 'HALLFAME'));

  async function open({ testMode = false, query = '' } = {}) {
    const tab = await browser.newTab();
    const problems = [];
    if (tab.page && tab.page.on) tab.page.on('pageerror', (error) => problems.push(error.message));
    const search = [testMode ? 'test' : '', query].filter(Boolean).join('&');
    await tab.goto(server.url + 'index.html' + (search ? `?${search}` : ''));
    await tab.waitFor(() => window.hofedit !== undefined);
    const page = tab.page;  // Chromium's and Firefox's own page object, for what only they drive

    const self = {
      tab,
      page,
      evaluate: (fn, arg) => tab.evaluate(fn, arg),
      waitFor: (fn, arg) => tab.waitFor(fn, arg),
      phase: () => tab.evaluate(() => window.hofedit.phase()),
      waitWaiting: () => tab.waitFor(() => window.hofedit.waiting()),
      cells: () => tab.evaluate(() => window.hofedit.cells()),
      cursor: () => tab.evaluate(() => window.hofedit.cursor()),
      text: (selector) => tab.evaluate((s) => document.querySelector(s).textContent, selector),
      visible: (selector) => tab.evaluate((s) => {
        const element = document.querySelector(s);
        return !!element && !element.closest('[hidden]') && element.getClientRects().length > 0;
      }, selector),
      click: (selector) => tab.click(selector),
      focused: () => tab.evaluate(() => document.activeElement && document.activeElement.id),
      status: () => tab.evaluate(() => window.hofedit.status()),
      memoryFile: async (name) => {
        const bytes = await tab.evaluate((n) => window.hofedit.memoryFile(n), name);
        return bytes && Buffer.from(bytes);
      },
      // Picks a file; where the page asks before opening it, answers
      // (open: true opens it). Gives the question asked, or null.
      async loadFile(bytes, name = 'HALLFAME', { open = true } = {}) {
        await tab.setFile('#file-input', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
        return self.answer(open);
      },
      async answer(open) {
        await tab.waitFor(() => window.hofedit.waiting() || !document.getElementById('open-question').hidden);
        const question = await tab.evaluate(() => (document.getElementById('open-question').hidden
          ? null : document.getElementById('open-question-text').textContent));
        if (question !== null) {
          await tab.click(open ? '#open-anyway' : '#open-not');
          if (open) await self.waitWaiting();
        }
        return question;
      },
      // Text pasted into the screen, as the browser's paste gives it.
      async paste(text) {
        await tab.evaluate((t) => {
          const transfer = new DataTransfer();
          transfer.setData('text/plain', t);
          document.getElementById('screen').dispatchEvent(
            new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
        }, text);
        await self.waitWaiting();
      },
      // Text composed in the focused field (by a dead key, a compose key or an
      // input method), as the engines send it: the composition's updates,
      // its input events while composing, its end with the text, and the
      // input event some engines send after that end.
      async compose(text) {
        await tab.evaluate((t) => {
          const field = document.activeElement;
          const input = (data, isComposing) => field.dispatchEvent(new InputEvent('input',
            { inputType: 'insertCompositionText', data, isComposing, bubbles: true }));
          field.dispatchEvent(new CompositionEvent('compositionstart', { data: '', bubbles: true }));
          for (let end = 1; end <= t.length; ++end) {
            field.dispatchEvent(new CompositionEvent('compositionupdate', { data: t.slice(0, end), bubbles: true }));
            input(t.slice(0, end), true);
          }
          field.dispatchEvent(new CompositionEvent('compositionend', { data: t, bubbles: true }));
          input(t, false);
        }, text);
        await self.waitWaiting();
      },
      // A file dropped on the page; the question answered as loadFile does.
      async dropFile(bytes, name, { open = true } = {}) {
        await tab.evaluate(([data, fileName]) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(data)], fileName));
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, [Array.from(bytes), name]);
        return self.answer(open);
      },
      // A key as the keyboard sends it: 'Control+End', or { key, code } for a
      // character of another layout, sent as the browser's own key events.
      async press(key, { ended = false } = {}) {
        await tab.press(key);
        if (ended) await tab.waitFor(() => window.hofedit.phase() === 'ended');
        else await self.waitWaiting();
      },
      async screenshot(name) {
        await tab.screenshot('#screen', path.join(shots, name));
      },
      // Blank cells show their background and full blocks their foreground,
      // letters both, each in the palette's exact colour.
      async checkPixels() {
        const wrong = await tab.evaluate((palette) => {
          const canvas = document.getElementById('screen');
          const image = canvas.getContext('2d').getImageData(0, 0, 720, 400).data;
          const cells = window.hofedit.cells();
          const found = [];
          const same = (i, colour) => [0, 1, 2].every((k) => image[i + k] === palette[colour][k]);
          cells.forEach(([ch, attribute], cell) => {
            const x0 = (cell % 80) * 9;
            const y0 = Math.floor(cell / 80) * 16;
            const foreground = attribute & 15;
            const background = (attribute >> 4) & 7;
            if (ch > 0x20 && ch < 0x7F && (attribute & 0x80) === 0 && foreground !== background) {
              // A letter or sign: some pixels in its colour, the rest in the background's.
              let ink = 0;
              let paper = 0;
              for (let y = y0; y < y0 + 16; ++y) {
                for (let x = x0; x < x0 + 9; ++x) {
                  const i = (y * 720 + x) * 4;
                  if (same(i, foreground)) ++ink;
                  else if (same(i, background)) ++paper;
                }
              }
              if (ink === 0 || paper === 0 || ink + paper !== 144) {
                found.push({ row: Math.floor(cell / 80) + 1, column: (cell % 80) + 1, ch, ink, paper });
              }
              return;
            }
            let colour;
            if (ch === 0x20 || ch === 0x00 || ch === 0xFF) colour = background;
            else if (ch === 0xDB && (attribute & 0x80) === 0) colour = foreground;
            else return;
            for (let y = y0; y < y0 + 16; ++y) {
              for (let x = x0; x < x0 + 9; ++x) {
                const i = (y * 720 + x) * 4;
                const rgb = [image[i], image[i + 1], image[i + 2]];
                if (rgb.some((v, k) => v !== palette[colour][k])) {
                  found.push({ row: Math.floor(cell / 80) + 1, column: (cell % 80) + 1, x, y, rgb, want: palette[colour] });
                  return;
                }
              }
            }
          });
          return found;
        }, PALETTE);
        if (wrong.length) throw new Error(`pixels off the palette: ${JSON.stringify(wrong.slice(0, 5))}`);
      },
      download: (selector) => tab.download(selector),
      // Opens a file of the origin's private file system through a handle, as
      // the browser's file picker gives one.
      async openThroughHandle(bytes) {
        await tab.evaluate(async (data) => {
          const root = await navigator.storage.getDirectory();
          const handle = await root.getFileHandle('HALLFAME', { create: true });
          const writable = await handle.createWritable();
          await writable.write(new Uint8Array(data));
          await writable.close();
          window.hofedit.openHandle(handle);
        }, Array.from(bytes));
        await self.waitWaiting();
        await page.focus('#typing');
      },
      async handleFile() {
        return Buffer.from(await tab.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          const file = await (await root.getFileHandle('HALLFAME')).getFile();
          return Array.from(new Uint8Array(await file.arrayBuffer()));
        }));
      },
      async close() {
        if (problems.length) throw new Error(`errors on the page: ${problems.join('; ')}`);
        await tab.close();
      },
      // Closes the page as a user would; true when the page asked to stay
      // (Chromium, Firefox).
      closeAsked: () => tab.closeAsked(),
    };
    return self;
  }

  // The same keys on the scripted PC, in a directory of its own; words as
  // web_reference takes them.
  function reference(file, words) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hofedit-reference-'));
    try {
      if (file) fs.writeFileSync(path.join(dir, 'HALLFAME'), file);
      const out = execFileSync(referenceTool, [dir, ...words], { encoding: 'utf8' });
      const result = JSON.parse(out);
      result.file = file ? fs.readFileSync(path.join(dir, 'HALLFAME')) : null;
      return result;
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }

  function sameScreen(cells, frame, what) {
    if (frame === undefined) throw new Error(`${what}: the scripted PC showed no such screen`);
    const expected = Buffer.from(frame, 'hex');
    const differences = [];
    cells.forEach(([ch, attribute], cell) => {
      const [wantCh, wantAttribute] = [expected[cell * 2], expected[cell * 2 + 1]];
      if (ch !== wantCh || attribute !== wantAttribute) {
        differences.push(`row ${Math.floor(cell / 80) + 1} column ${(cell % 80) + 1}: ` +
          `${ch.toString(16)}/${attribute.toString(16)} instead of ${wantCh.toString(16)}/${wantAttribute.toString(16)}`);
      }
    });
    if (differences.length) {
      throw new Error(`${what}: ${differences.length} cells differ, first ${differences.slice(0, 8).join('; ')}`);
    }
  }

  // The scripted PC's speaker calls as the parts of sound they make: a run of
  // the directly driven speaker lasts as long as the waits after it.
  function segments(sounds) {
    const parts = [];
    let current = null;
    for (const sound of sounds) {
      if (sound.kind === 'on') {
        if (current) parts.push(current);
        current = { kind: 'speaker', frequency: sound.frequency, seconds: 0 };
      } else if (sound.kind === 'wait') {
        if (current) current.seconds += sound.milliseconds / 1000;
      } else if (sound.kind === 'off' || sound.kind === 'silence') {
        if (current) parts.push(current);
        current = null;
      } else if (sound.kind === 'queue') {
        parts.push({ kind: 'tone', frequency: sound.frequency, seconds: sound.milliseconds / 1000 });
      }
    }
    if (current) parts.push(current);
    return parts;
  }

  return {
    engine,
    version: browser.version,
    browser,
    server,
    shots,
    open,
    reference,
    sameScreen,
    segments,
    sample: () => Buffer.from(sample),
    // The sample with control codes and a CP437 letter in pilot 2's name, to
    // show that every byte is drawn as its glyph.
    glyphSample: () => {
      const bytes = Buffer.from(sample);
      bytes.set([0x01, 0x1A, 0x82, 0xDB, 0xFF], 34 + 5);
      return bytes;
    },
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}
