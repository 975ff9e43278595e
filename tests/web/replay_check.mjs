// The browser test of a replay: an events file of the demo played in the page (Chromium
// headless, ?replay=: the page's own host, its clock unpaced) and by the native binary
// headless, their state blocks every 250 ticks and at the end and their planes compared byte
// for byte (by SHA-256). The page is served from 127.0.0.1 by this script, the events file
// beside it. Then the page is loaded again and holds the replay's saves.
//   node tests/web/replay_check.mjs PAGE_DIR VELMO GLYPHS GAME_DIR EVENTS
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Browser, serve } from './cdp.mjs';

const [pageDir, velmo, glyphs, gameDir, eventsFile] = process.argv.slice(2);
if (!eventsFile) {
  console.error('usage: node replay_check.mjs PAGE_DIR VELMO GLYPHS GAME_DIR EVENTS');
  process.exit(2);
}
// The web build writes no PNG files: screenshots are left out of both runs. Instead each run
// dumps its state every 250 ticks of the route, into a folder of its own.
const route = fs.readFileSync(eventsFile, 'utf8').split('\n')
  .filter((line) => !/^\s*\d+\s+screenshot\b/.test(line));
const lastTick = Math.max(...route.map((line) => Number(/^\s*(\d+)\s/.exec(line)?.[1] ?? 0)));
const dumpTicks = [];
for (let tick = 250; tick < lastTick; tick += 250) dumpTicks.push(tick);
const withDumps = (dir) => route.concat(dumpTicks.map((t) => `${t} dump-state ${dir}/at-${t}.state`))
  .join('\n') + '\n';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-replay-'));
const sha = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');

fs.writeFileSync(path.join(work, 'native.events'), withDumps(work));
fs.writeFileSync(path.join(work, 'run.events'), withDumps('/replay'));
fs.mkdirSync(path.join(work, 'save'));
execFileSync(velmo, ['run', '--headless', '--glyphs', glyphs, '--max-ticks', '20000',
  '--save-dir', path.join(work, 'save'), '--events', path.join(work, 'native.events'),
  '--dump-state', path.join(work, 'state.bin'), '--dump-planes', path.join(work, 'planes.bin'),
  path.join(gameDir, 'START.SCR'), 'E'], { stdio: 'inherit' });
const native = { state: sha(path.join(work, 'state.bin')), planes: sha(path.join(work, 'planes.bin')) };
const nativeAt = dumpTicks.map((t) => sha(path.join(work, `at-${t}.state`)));

const server = await serve(pageDir, { '/run.events': path.join(work, 'run.events') });
const url = `http://127.0.0.1:${server.address().port}/?replay=/run.events`;

let failed = false;
const browser = await Browser.start();
try {
  const page = await browser.page();
  await page.call('Page.navigate', { url });
  await page.until('typeof Module !== "undefined" && Module.velmoReplay !== undefined', 120000);
  const web = await page.eval('Module.velmoReplay');
  for (const what of ['state', 'planes']) {
    const same = web[what] === native[what];
    console.log(`${same ? 'ok' : 'FAILED'}: the ${what} of the page's replay equals the native one`);
    failed ||= !same;
  }
  // The states on the way, digested in the page; a file the page did not write is "missing".
  const webAt = await page.eval(`(async () => {
    const out = [];
    for (const t of ${JSON.stringify(dumpTicks)}) {
      const file = '/replay/at-' + t + '.state';
      if (!FS.analyzePath(file).exists) { out.push('missing'); continue; }
      out.push(Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', FS.readFile(file))))
        .map((b) => b.toString(16).padStart(2, '0')).join(''));
    }
    return out;
  })()`);
  const differ = dumpTicks.filter((t, i) => webAt[i] !== nativeAt[i]);
  console.log(differ.length === 0
    ? `ok: the page's state equals the native one at each of ${dumpTicks.length} ticks on the way`
    : `FAILED: the page's state differs from the native one at ticks ${differ.join(' ')}`);
  failed ||= differ.length > 0 || dumpTicks.length === 0;
  if (web.code !== 0) { console.log(`FAILED: the page's replay ended with status ${web.code}`); failed = true; }

  // The route saves in slot 1; the page wrote it to IndexedDB when the file was closed, so a
  // reload (no clean exit) finds it.
  const saves = (dir) => fs.readdirSync(dir).sort();
  const wanted = saves(path.join(work, 'save'));
  await page.until('Module.velmoSynced > 0 && !Module.velmoSyncing', 10000);
  await page.call('Page.navigate', { url: url.replace(/\?.*/, '') });
  await page.until('typeof Module !== "undefined" && Module.velmoReady === true', 30000);
  const found = await page.eval("FS.readdir('/save/replay').filter((n) => n[0] !== '.').sort()");
  const kept = wanted.length > 0 && JSON.stringify(found) === JSON.stringify(wanted);
  console.log(`${kept ? 'ok' : 'FAILED'}: after a reload the page holds the saves of the replay` +
              ` (${found.join(' ') || 'none'}; native: ${wanted.join(' ') || 'none'})`);
  failed ||= !kept;
} finally {
  await browser.stop();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
