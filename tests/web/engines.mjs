// The three browser engines behind one small interface, each driven through
// Debian's own browser: Chromium by playwright-core, Firefox by puppeteer-core
// over WebDriver BiDi (with a PulseAudio of its own to play to), WebKit (WebKitGTK's MiniBrowser under its own Xvfb) by
// selenium-webdriver through WebKitWebDriver. A tab offers what the page tests
// need: load, run a function in the page, wait for it, type keys as real key
// events, pick a file, click, take a screenshot and catch a download, and
// (Chromium, Firefox) cut the network off, tap with a finger and see whether
// leaving asks first: WebKitGTK's driver delivers a touch pointer as a mouse,
// and classic WebDriver shows no page's leaving prompt.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ENGINES = ['chromium', 'firefox', 'webkit'];
const VIEWPORT = { width: 1500, height: 1000 };
const WAIT_MS = 15000;

function missing(what) {
  throw new Error(`web tests cannot run: ${what}`);
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return null;
}

function program(variable, name, debianPackage) {
  if (process.env[variable]) return process.env[variable];
  return onPath(name) || missing(`${name} is not installed (Debian package ${debianPackage}; scripts/install-deps.sh installs it)`);
}

export function findChromium() {
  return program('HOFEDIT_CHROMIUM', 'chromium', 'chromium');
}

async function load(name) {
  try {
    return (await import(name)).default;
  } catch (error) {
    return missing(`${name} is not installed: run "npm ci" in ${here} (make test does)`);
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const made = [];
function temporary(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), `hofedit-${prefix}-`));
  made.push(folder);
  return folder;
}
function removeTemporary() {
  for (const folder of made.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
}

// Waits for the first complete file to appear in the folder.
async function downloaded(folder, before) {
  const until = Date.now() + WAIT_MS;
  while (Date.now() < until) {
    const done = fs.readdirSync(folder).filter((name) => !before.has(name) &&
      !name.endsWith('.part') && !name.endsWith('.download') && !name.startsWith('.'));
    if (done.length) {
      const file = path.join(folder, done[0]);
      // The name appears before the last bytes are written.
      let size = -1;
      while (fs.statSync(file).size !== size) { size = fs.statSync(file).size; await sleep(50); }
      const bytes = fs.readFileSync(file);
      fs.rmSync(file);
      return bytes;
    }
    await sleep(50);
  }
  throw new Error(`no download arrived in ${folder}`);
}

// 'Control+End', 'Shift+KeyZ', 'e' or { key, code } for a letter of another layout.
function splitKey(key) {
  if (typeof key !== 'string') return { held: [], key: key.key, code: key.code };
  const parts = key.split('+');
  const main = parts.pop() || '+';
  return { held: parts, key: main };
}

// ------------------------------------------------------------------ Chromium
async function chromium() {
  const executablePath = findChromium();
  const { chromium: browserType } = await load('playwright-core');
  const profile = temporary('chromium');
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await browserType.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    acceptDownloads: true,
    viewport: VIEWPORT,
    // Chromium refuses to start as root with its sandbox; anyone else keeps it.
    chromiumSandbox: !root,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  const probe = await context.newPage();
  const version = await probe.evaluate(() => navigator.userAgent.match(/Chrome\/([\d.]+)/)[1]);
  await probe.close();
  return {
    name: 'chromium',
    version,
    context,
    async newTab() {
      const page = await context.newPage();
      page.setDefaultTimeout(WAIT_MS);
      const cdp = await context.newCDPSession(page);
      return {
        page,
        cdp,
        goto: (url) => page.goto(url),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, arg, { timeout: WAIT_MS }),
        async press(key) {
          if (typeof key === 'string') {
            await page.keyboard.press(key);
            return;
          }
          const event = { key: key.key, code: key.code, text: key.key, unmodifiedText: key.key };
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: key.key, code: key.code });
        },
        setFile: (selector, file) => page.setInputFiles(selector, file),
        // Cuts the network off, or gives it back.
        offline: (on) => context.setOffline(on),
        // A finger's tap on the element, as real touch and pointer events.
        async tap(selector) {
          const box = await page.locator(selector).boundingBox();
          const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        },
        click: (selector) => page.click(selector),
        screenshot: (selector, file) => page.locator(selector).screenshot({ path: file }),
        // Taken by the browser itself: the driver's own would put back its
        // window size over a phone's.
        async screenshotWindow(file) {
          const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
          fs.writeFileSync(file, Buffer.from(data, 'base64'));
        },
        // The window's inner size in CSS pixels; a phone's also sets its
        // pixel density and touch.
        async resize({ width, height, phone = false }) {
          if (!phone) {
            await cdp.send('Emulation.clearDeviceMetricsOverride');
            await page.setViewportSize({ width, height });
            return;
          }
          await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3, mobile: true });
          await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        },
        async download(selector) {
          const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
          return fs.readFileSync(await download.path());
        },
        // Closes the tab as a user would; true when the page asked to stay.
        async closeAsked() {
          const asked = new Promise((resolve) => {
            page.once('dialog', async (dialog) => {
              resolve(dialog.type() === 'beforeunload');
              await dialog.accept();
            });
            page.once('close', () => resolve(false));
          });
          await page.close({ runBeforeUnload: true });
          const result = await asked;
          if (!page.isClosed()) await page.waitForEvent('close');
          return result;
        },
        close: () => page.close(),
      };
    },
    close: async () => {
      await context.close();
      removeTemporary();
    },
  };
}

// ------------------------------------------------------------------- Firefox
// A sound server of its own with a sink that plays nowhere: Firefox's audio
// clock runs only where it has a device to play to.
async function startPulseAudio() {
  const pulseaudio = program('HOFEDIT_PULSEAUDIO', 'pulseaudio', 'pulseaudio');
  const dir = temporary('pulse');
  const socket = path.join(dir, 'native');
  const server = spawn(pulseaudio, ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disable-shm=yes', '-F', '/dev/null', '--load=module-null-sink sink_name=hofedit',
    `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir }, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  server.stderr.on('data', (data) => { errors += data; });
  const until = Date.now() + WAIT_MS;
  while (!fs.existsSync(socket)) {
    if (server.exitCode !== null || Date.now() > until) {
      server.kill();
      throw new Error(`pulseaudio did not start: ${errors}`);
    }
    await sleep(20);
  }
  return { server: `unix:${socket}`, stop: () => server.kill() };
}

async function firefox() {
  const executablePath = program('HOFEDIT_FIREFOX', 'firefox-esr', 'firefox-esr');
  const puppeteer = await load('puppeteer-core');
  const downloads = temporary('firefox-downloads');
  const sound = await startPulseAudio();
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath,
    headless: true,
    env: { ...process.env, PULSE_SERVER: sound.server },
    extraPrefsFirefox: {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
      // Sound after a key, as a user's key allows it.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
    },
  });
  const version = (await browser.version()).replace(/^firefox\//, '');
  const names = { Space: ' ' };
  return {
    name: 'firefox',
    version,
    async newTab() {
      const page = await browser.newPage();
      await page.setViewport(VIEWPORT);
      page.setDefaultTimeout(WAIT_MS);
      return {
        page,
        goto: (url) => page.goto(url),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        waitFor: (fn, arg) => page.waitForFunction(fn, { timeout: WAIT_MS, polling: 'raf' }, arg),
        async press(key) {
          const { held, key: main } = splitKey(key);
          for (const modifier of held) await page.keyboard.down(modifier);
          await page.keyboard.press(names[main] || main);
          for (const modifier of held.reverse()) await page.keyboard.up(modifier);
        },
        async setFile(selector, file) {
          const folder = temporary('pick');
          const where = path.join(folder, file.name);
          fs.writeFileSync(where, file.buffer);
          await (await page.$(selector)).uploadFile(where);
        },
        offline: (on) => page.setOfflineMode(on),
        async tap(selector) {
          const box = await (await page.$(selector)).boundingBox();
          await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
        },
        click: (selector) => page.click(selector),
        screenshot: async (selector, file) => (await page.$(selector)).screenshot({ path: file }),
        screenshotWindow: (file) => page.screenshot({ path: file }),
        resize: ({ width, height, phone = false }) => page.setViewport({ width, height, deviceScaleFactor: phone ? 3 : 1 }),
        async download(selector) {
          const before = new Set(fs.readdirSync(downloads));
          await page.click(selector);
          return downloaded(downloads, before);
        },
        async closeAsked() {
          const closed = new Promise((resolve) => page.once('close', resolve));
          const asked = new Promise((resolve) => {
            page.once('dialog', async (dialog) => {
              resolve(dialog.type() === 'beforeunload');
              await dialog.accept();
            });
            closed.then(() => resolve(false));
          });
          await page.close({ runBeforeUnload: true });
          const result = await asked;
          await closed;
          return result;
        },
        close: () => page.close(),
      };
    },
    close: async () => {
      try {
        await browser.close();
      } finally {
        sound.stop();
        removeTemporary();
      }
    },
  };
}

// -------------------------------------------------------------------- WebKit
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// An X server of its own: -displayfd picks a display nobody uses.
async function startXvfb() {
  const xvfb = spawn(program('HOFEDIT_XVFB', 'Xvfb', 'xvfb'), ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (data) => { errors += data; });
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (data) => resolve(`:${String(data).trim()}`));
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  return { display, stop: () => xvfb.kill() };
}

function webkitKey(Key, name) {
  const table = {
    Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Escape: Key.ESCAPE, Enter: Key.ENTER,
    Tab: Key.TAB, Backspace: Key.BACK_SPACE, Delete: Key.DELETE, Insert: Key.INSERT,
    Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
    Space: ' ', F1: Key.F1, F2: Key.F2, F10: Key.F10,
  };
  if (table[name] !== undefined) return table[name];
  const letter = name.match(/^Key([A-Z])$/);
  return letter ? letter[1].toLowerCase() : name;
}

async function webkit() {
  const driverPath = program('HOFEDIT_WEBKIT_DRIVER', 'WebKitWebDriver', 'webkit2gtk-driver');
  const miniBrowser = process.env.HOFEDIT_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
  if (!fs.existsSync(miniBrowser)) missing(`${miniBrowser} is missing (Debian package libwebkit2gtk-4.1-0)`);
  const { Builder, By, Key } = await load('selenium-webdriver');
  const x = await startXvfb();
  const home = temporary('webkit-home');
  const downloads = path.join(home, 'Downloads');
  fs.mkdirSync(downloads);
  const env = {
    ...process.env, DISPLAY: x.display, HOME: home, XDG_DOWNLOAD_DIR: downloads,
    XDG_CONFIG_HOME: path.join(home, '.config'), XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    // Element screenshots come back black, or a frame late, with compositing.
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  };
  // The driver takes a port number: a free one, tried again should another
  // program take it first.
  let driver = null;
  let session = null;
  let driverErrors = '';
  for (let start = 0; start < 3 && !session; ++start) {
    const port = await freePort();
    driverErrors = '';
    driver = spawn(driverPath, [`--port=${port}`, '--replace-on-new-session'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    driver.stderr.on('data', (data) => { driverErrors += data; });
    for (let attempt = 0; attempt < 50 && !session && driver.exitCode === null; ++attempt) {
      try {
        session = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
        }).build();
      } catch (error) {
        await sleep(100);
      }
    }
    if (!session) driver.kill();
  }
  if (!session) {
    x.stop();
    throw new Error(`WebKitWebDriver gave no session: ${driverErrors}`);
  }
  // Taller than the others: the window's own bars take from its height, and
  // an element shot shows only what is in view.
  await session.manage().window().setRect({ width: VIEWPORT.width, height: VIEWPORT.height + 400 });
  const version = (await session.getCapabilities()).get('browserVersion');

  // Runs fn(arg) in the page and hands back what its promise gives.
  async function evaluate(fn, arg) {
    const result = await session.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0]))
         .then((value) => done({ value: value === undefined ? null : value }),
               (error) => done({ error: String(error && error.stack || error) }));`, arg === undefined ? null : arg);
    if (result && result.error) throw new Error(result.error);
    return result ? result.value : undefined;
  }
  return {
    name: 'webkit',
    version,
    // MiniBrowser's X server, where real key events can be sent to its window.
    display: x.display,
    // One window: a second tab of MiniBrowser is not driven; each test uses
    // it in turn.
    async newTab() {
      return {
        session,
        goto: (url) => session.get(url),
        evaluate,
        async waitFor(fn, arg) {
          const until = Date.now() + WAIT_MS;
          for (;;) {
            if (await evaluate(fn, arg)) return;
            if (Date.now() > until) throw new Error(`timed out waiting for ${fn}`);
            await sleep(20);
          }
        },
        async press(key) {
          const actions = session.actions();
          if (typeof key !== 'string') {
            await actions.keyDown(key.key).keyUp(key.key).perform();
            return;
          }
          const { held, key: main } = splitKey(key);
          let chain = actions;
          for (const modifier of held) chain = chain.keyDown(webkitKey(Key, modifier));
          // With Shift held a letter goes as its capital, as the keyboard makes it.
          let value = webkitKey(Key, main);
          if (held.includes('Shift') && /^[a-z]$/.test(value)) value = value.toUpperCase();
          chain = chain.keyDown(value).keyUp(value);
          for (const modifier of [...held].reverse()) chain = chain.keyUp(webkitKey(Key, modifier));
          await chain.perform();
        },
        async setFile(selector, file) {
          const folder = temporary('pick');
          const where = path.join(folder, file.name);
          fs.writeFileSync(where, file.buffer);
          await session.findElement(By.css(selector)).sendKeys(where);
        },
        click: (selector) => session.findElement(By.css(selector)).click(),
        async screenshot(selector, file) {
          fs.writeFileSync(file, Buffer.from(await session.findElement(By.css(selector)).takeScreenshot(), 'base64'));
        },
        async screenshotWindow(file) {
          fs.writeFileSync(file, Buffer.from(await session.takeScreenshot(), 'base64'));
        },
        // The window made as large as asked inside its bars (its pixel
        // density stays the X server's).
        async resize({ width, height }) {
          const rect = await session.manage().window().getRect();
          const inner = await evaluate(() => [window.innerWidth, window.innerHeight]);
          await session.manage().window().setRect({ width: width + rect.width - inner[0], height: height + rect.height - inner[1] });
          // A window held wider by its bars stays so: a moment for the size to settle.
          for (let i = 0; i < 25; ++i) {
            const now = await evaluate(() => [window.innerWidth, window.innerHeight]);
            if (now[0] === width && now[1] === height) break;
            await sleep(20);
          }
        },
        // MiniBrowser under automation saves no download: the file the page
        // offers is read from the link it follows, and the click is the user's.
        async download(selector) {
          await evaluate(() => {
            window.hofeditOffered = null;
            const follow = HTMLAnchorElement.prototype.click;
            HTMLAnchorElement.prototype.click = function () {
              HTMLAnchorElement.prototype.click = follow;
              const link = this;
              window.hofeditOffered = fetch(link.href).then((response) => response.arrayBuffer())
                .then((buffer) => ({ name: link.download, bytes: Array.from(new Uint8Array(buffer)) }));
              follow.call(this);
            };
          });
          await session.findElement(By.css(selector)).click();
          await this.waitFor(() => window.hofeditOffered !== null);
          const offered = await evaluate(() => window.hofeditOffered);
          if (!offered.name) throw new Error('the link offers no file name');
          return Buffer.from(offered.bytes);
        },
        close: () => session.get('about:blank'),
      };
    },
    close: async () => {
      try {
        await session.quit();
      } finally {
        driver.kill();
        x.stop();
        removeTemporary();
      }
    },
  };
}

export async function launch(engine) {
  if (engine === 'chromium') return chromium();
  if (engine === 'firefox') return firefox();
  if (engine === 'webkit') return webkit();
  throw new Error(`no such engine: ${engine} (one of ${ENGINES.join(', ')})`);
}
