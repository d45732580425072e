// What `make web-demo` serves: the page's own files, and nothing else of the
// build folder around them (its CMakeCache.txt holds the build machine's
// paths). The server is the Makefile's own, on a free loopback port.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { pageFolder, sourceDir, webBuild } from './harness.mjs';

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every file under the folder, as paths relative to it.
function filesUnder(folder, prefix = '') {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => (entry.isDirectory()
    ? filesUnder(path.join(folder, entry.name), `${prefix}${entry.name}/`)
    : [`${prefix}${entry.name}`]));
}

let server;
let base;
let errors = '';
before(async () => {
  assert.ok(fs.existsSync(path.join(pageFolder, 'index.html')), `${pageFolder} is missing: "make web" builds it`);
  const port = await freePort();
  base = `http://127.0.0.1:${port}/`;
  server = spawn('make', ['-C', sourceDir, '--no-print-directory', 'web-serve', `WEB_BUILD=${webBuild}`, `WEB_PORT=${port}`],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  server.stderr.on('data', (data) => { errors += data; });
  const until = Date.now() + 15000;
  for (;;) {
    try {
      await fetch(base);
      break;
    } catch (error) {
      if (server.exitCode !== null || Date.now() > until) throw new Error(`make web-serve did not serve: ${errors}`);
      await sleep(50);
    }
  }
});
after(() => {
  // make and the Python server it started, as one group.
  if (server && server.exitCode === null) process.kill(-server.pid, 'SIGTERM');
});

test('the page is served, and the build folder around it is not', async () => {
  assert.ok(fs.existsSync(path.join(webBuild, 'CMakeCache.txt')), 'the build folder has its CMakeCache.txt');
  const cases = [
    ['index.html', 200], ['hofedit.wasm', 200], ['hofedit.js', 200], ['fonts/pc-text.ttf', 200],
    ['samples/HALLFAME', 200],
    ['CMakeCache.txt', 404], ['Makefile', 404], ['cmake_install.cmake', 404], ['hofedit-single.js', 404],
    ['CMakeFiles/', 404], ['../CMakeCache.txt', 404], ['%2e%2e/CMakeCache.txt', 404],
  ];
  for (const [name, status] of cases) {
    const response = await fetch(base + name);
    await response.arrayBuffer();
    assert.equal(response.status, status, name);
  }
});

test('the served folder holds the files the page keeps for offline use, and only those', () => {
  const worker = fs.readFileSync(path.join(pageFolder, 'service-worker.js'), 'utf8');
  const listed = JSON.parse(worker.match(/const FILES = (\[[^\]]*\]);/)[1].replace(/'/g, '"').replace(/,\s*\]/, ']'));
  assert.deepEqual(filesUnder(pageFolder).sort(),
    listed.filter((name) => name !== './').concat('service-worker.js').sort());
});
