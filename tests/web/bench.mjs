// The browser build's size and how fast it starts: the module and its script
// as served (and compressed, as a server would send them), and the time from
// page load to the first frame of the sample in headless Chromium.
// usage: node tests/web/bench.mjs [BUILD_DIR]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchChromium, serve, webBuild } from './harness.mjs';

const build = path.resolve(process.argv[2] || webBuild);
const served = path.join(build, 'page');
const RUNS = 7;

function sizes(file, folder = served) {
  const bytes = fs.readFileSync(path.join(folder, file));
  const gzip = zlib.gzipSync(bytes, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
  }).length;
  return { file, bytes: bytes.length, gzip, brotli };
}

const files = ['hofedit.wasm', 'hofedit.js', 'hofedit-page.js', 'screen.js', 'picture.js', 'speaker.js', 'mirror.js', 'fieldview.js', 'keys.js', 'files.js', 'history.js', 'index.html', 'style.css', 'fonts/pc-text.ttf']
  .map((file) => sizes(file));
const total = files.reduce((sum, f) => ({ bytes: sum.bytes + f.bytes, gzip: sum.gzip + f.gzip, brotli: sum.brotli + f.brotli }),
  { bytes: 0, gzip: 0, brotli: 0 });
console.log('web build sizes (bytes: as built / gzip -9 / brotli 11)');
// The single file, opened from disk, holds all of it (the wasm as base64).
for (const f of [...files, { file: 'everything the page loads', ...total }, sizes('hofedit-standalone.html', build)]) {
  console.log(`  ${f.file.padEnd(28)} ${String(f.bytes).padStart(8)} ${String(f.gzip).padStart(8)} ${String(f.brotli).padStart(8)}`);
}

const server = await serve(served);
const browser = await launchChromium();
const times = [];
try {
  for (let run = 0; run < RUNS; ++run) {
    const page = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.goto(`${server.url}index.html?start=sample`);
    await page.waitForFunction(() => window.hofedit && window.hofedit.firstFrameAt() !== null, null, { timeout: 30000 });
    // performance.now() counts from the start of the navigation.
    times.push(await page.evaluate(() => window.hofedit.firstFrameAt()));
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`page load to first frame, served from loopback without cache, ${RUNS} loads:`);
console.log(`  median ${median.toFixed(1)} ms, fastest ${times[0].toFixed(1)} ms, slowest ${times[times.length - 1].toFixed(1)} ms`);
