// How fast the page shows text, normally and with Tab held (fast-forward), in Chromium
// headless: the page plays a script that draws text forever at two ticks a character (the one
// of bench/text_rate.sh, the window's measure), the page's tick count is read at the start and
// the end of some seconds of its own time, and a headless run of the same script to each of
// those ticks gives the characters shown by then.
//   node bench/page_text_rate.mjs PAGE_DIR VELMO [SECONDS]
//   (after ./build.sh web: node bench/page_text_rate.mjs build-web build-ci/src/velmo)
// The figures go into docs/performance.md.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Browser, serve, sleep } from '../tests/web/cdp.mjs';

const [pageDir, velmoArg, secondsArg] = process.argv.slice(2);
if (!pageDir || !velmoArg) {
  console.error('usage: node page_text_rate.mjs PAGE_DIR VELMO [SECONDS]');
  process.exit(2);
}
const velmo = path.resolve(velmoArg);
const seconds = Number(secondsArg || 4);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-page-rate-'));
fs.writeFileSync(path.join(work, 'text.vs'), `.code
        LET text_delay = 4
        WHILE 1 {
          "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
          CLEAR_WINDOW
        }
        END
`);
const run = (args) => spawnSync(velmo, args, { cwd: work, encoding: 'utf8' });
const asm = run(['asm', 'text.vs', '-o', 'text.scr']);
if (asm.status !== 0) throw new Error(`velmo asm: ${asm.stderr}`);

// Characters a headless run of the script has shown by tick `tick`.
const charactersBy = (tick) => {
  run(['run', '--headless', '--game-dir', work, '--max-ticks', String(tick), '--text-log',
    'text.log', 'text.scr']);
  return fs.readFileSync(path.join(work, 'text.log'), 'utf8').split('\n')
    .filter((l) => l.startsWith('text ')).map((l) => l.split(' ').slice(4).join(' '))
    .reduce((n, t) => n + [...t].length, 0);
};

const server = await serve(pageDir);
const browser = await Browser.start();
try {
  const page = await browser.page();
  await page.call('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/` });
  await page.until('typeof Module !== "undefined" && Module.velmoReady === true', 60000);
  const scr = fs.readFileSync(path.join(work, 'text.scr')).toString('base64');
  await page.eval(`(() => {
    FS.mkdirTree('/games/rate');
    FS.writeFile('/games/rate/text.scr', Uint8Array.from(atob('${scr}'), (c) => c.charCodeAt(0)));
    velmoPage.play('/games/rate', 'text.scr', '/save/rate', 'the text rate');
    return true;
  })()`);
  await page.until("document.getElementById('status').textContent === 'Playing the text rate.'",
    10000);
  await sleep(1000);
  // The page's time, its tick and the pictures it drew, in one look.
  const look = () => page.eval('[performance.now(), Module.velmoTicks(), Module.velmoFrames]');
  const tab = (type) => page.call('Input.dispatchKeyEvent',
    { type, code: 'Tab', key: 'Tab', windowsVirtualKeyCode: 9 });
  const measure = async (name, holdTab) => {
    if (holdTab) {
      await tab('rawKeyDown');
      await sleep(500);
    }
    const [t0, tick0, frames0] = await look();
    await sleep(seconds * 1000);
    const [t1, tick1, frames1] = await look();
    if (holdTab) await tab('keyUp');
    const s = (t1 - t0) / 1000;
    const characters = charactersBy(tick1) - charactersBy(tick0);
    console.log(`${name}: ${(characters / s).toFixed(1)} characters a second, ` +
      `${((tick1 - tick0) / s).toFixed(1)} ticks a second, ` +
      `${((frames1 - frames0) / s).toFixed(1)} pictures a second`);
  };
  await measure('normal', false);
  await sleep(500);
  await measure('Tab held', true);
} finally {
  await browser.stop();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
