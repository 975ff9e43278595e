// The page in Chromium headless: it plays the demo on load, stays idle while the game waits for
// a key and answers at once, plays the mouse and the keys it is given, and a save made in it is
// there again after a reload. A script that cannot be read shows the DOS console.
// Given a game folder too, it opens that folder in the page and plays it ("START.SCR E", as the
// demo's archives start).
//   node tests/web/page_check.mjs http://127.0.0.1:8000/ [GAME_FOLDER]
import path from 'node:path';

import { Browser, checks, sleep, titleStripInk } from './cdp.mjs';

const url = process.argv[2] || 'http://127.0.0.1:8000/';
const folder = process.argv[3];
const playing = "document.getElementById('status').textContent.startsWith('Playing')";
const { check, finish } = checks();

const browser = await Browser.start();
try {
  const page = await browser.page();
  const start = Date.now();
  await page.call('Page.navigate', { url });
  await page.until('typeof Module !== "undefined" && Module.velmoContext !== undefined', 30000);
  console.log(`first frame ${Date.now() - start} ms after the navigation began`);
  await page.until(playing, 30000);

  // The title menu waits for a key: the tab should be all but idle, and answer at once.
  await sleep(2000);
  const seconds = 5;
  const busy0 = await page.metric('TaskDuration');
  let slowest = 0;
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const t = Date.now();
    await page.eval('1');
    slowest = Math.max(slowest, Date.now() - t);
    await sleep(200);
  }
  const busy = (await page.metric('TaskDuration')) - busy0;
  console.log(`waiting for a key: the page's main thread busy ${(100 * busy / seconds).toFixed(1)}%` +
              ` of ${seconds} s; slowest answer ${slowest} ms`);
  check(busy / seconds < 0.25, 'the tab is idle while the game waits for a key');
  check(slowest < 250, 'the tab answers while the game waits for a key');

  // The title's second item ("Play in English") chosen with the mouse: the game draws its own
  // pointer, so the picture follows the mouse; a tap starts the English route.
  const gap = Number(process.env.VELMO_KEY_GAP_MS || 4500);
  const at = await page.eval(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left + 200 * r.width / 640, r.top + 383 * r.height / 480];
  })()`);
  const picture = "document.getElementById('screen').toDataURL()";
  const still = await page.eval(picture);
  await page.call('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at[0], y: at[1] });
  await sleep(500);
  const hovered = await page.eval(picture);
  check(hovered !== still, 'the picture follows the mouse');
  const strip = titleStripInk;
  check(await page.eval(strip) === 0, 'the title leaves the strip right of its first item blank');
  // A tap, as a touchpad gives it: the button down and up in one task of the page, so that
  // both come to the game with one tick; the game must still see the button down.
  await page.eval(`(() => {
    const canvas = document.getElementById('screen');
    for (const type of ['mousedown', 'mouseup']) {
      canvas.dispatchEvent(new MouseEvent(type, { clientX: ${at[0]}, clientY: ${at[1]},
                                                  button: 0, bubbles: true }));
    }
  })()`);
  await sleep(gap);
  check(await page.eval(strip) > 0, 'a tap chooses the item under the pointer: the opening shows');

  // On to the village, then the system menu and a save in slot 1, which the page writes to
  // IndexedDB at once: the reload below is no clean exit.
  const synced = await page.eval('Module.velmoSynced || 0');
  for (const k of ['Enter', 'Enter', 'Escape', 'Enter']) {
    await page.key(k);
    await sleep(gap);
  }
  const saved = await page.eval("FS.readdir('/save/demo').filter((n) => n[0] !== '.')");
  console.log(`the save folder holds: ${saved.join(' ') || 'nothing'}`);
  check(saved.length > 0, 'the game saved');
  await page.until(`Module.velmoSynced > ${synced}`, 10000);

  await page.call('Page.reload');
  await page.until('typeof Module !== "undefined" && Module.velmoReady === true', 30000);
  const after = await page.eval("FS.readdir('/save/demo').filter((n) => n[0] !== '.')");
  console.log(`after a reload: ${after.join(' ') || 'nothing'}`);
  check(saved.length > 0 && saved.every((n) => after.includes(n)), 'the save survives a reload');

  if (folder) {
    await page.until(playing, 30000);
    // Keys typed into the page's field are the field's, not the game's.
    await page.eval("document.getElementById('tail').focus()");
    for (const type of ['keyDown', 'keyUp']) {
      await page.call('Input.dispatchKeyEvent',
        { type, code: 'KeyS', key: 's', text: type === 'keyDown' ? 's' : undefined,
          windowsVirtualKeyCode: 83 });
    }
    check(await page.eval("document.getElementById('tail').value") === 's',
          "the page's own field takes the keys typed into it");
    await page.eval("document.getElementById('tail').value = 'START.SCR E'");
    const { root } = await page.call('DOM.getDocument');
    const { nodeId } = await page.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#folder' });
    await page.call('DOM.setFileInputFiles', { nodeId, files: [path.resolve(folder)] });
    const name = path.basename(path.resolve(folder));
    await page.until(`document.getElementById('status').textContent.startsWith('Playing ${name}')`,
                     30000);
    const files = await page.eval(`FS.readdir('/games/${name}').filter((n) => n[0] !== '.')`);
    console.log(`the folder in the page: ${files.join(' ')}`);
    const changes = await page.eval('Module.velmoFrames');
    await sleep(3000);
    check(await page.eval(`Module.velmoFrames > ${changes}`), `the page plays the folder ${name}`);
  }

  // A script that cannot be read: while the game waits for the key the page shows the DOS
  // console with the name (light grey on black, the 25 lines from screen row 40, the cursor
  // under the line after it), as the window does; the key ends the run, with status 1.
  await page.eval('Module._velmo_stop()');
  await page.until("document.getElementById('status').textContent.includes('ended')", 30000);
  await page.eval(`window.velmoFatalRun = Promise.resolve(Module.ccall('velmo_play', 'number',
    ['string', 'string', 'string', 'string'],
    ['/velmo/demo', ' NOPE.SCR', '/save/demo', '/velmo/glyphs.vgf'], {async: true})); 0`);
  await sleep(1000);
  const ink = await page.eval(`(() => {
    const d = Module.velmoContext.getImageData(0, 0, 640, 480).data;
    const counts = { name: 0, cursor: 0, elsewhere: 0 };
    for (let y = 0; y < 480; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = 4 * (640 * y + x);
        if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0) continue;
        const grey = d[i] === 0xAA && d[i + 1] === 0xAA && d[i + 2] === 0xAA;
        if (grey && y >= 40 && y < 56 && x < 8 * 'NOPE.SCR'.length) ++counts.name;
        else if (grey && (y === 70 || y === 71) && x < 8) ++counts.cursor;
        else ++counts.elsewhere;
      }
    }
    return counts;
  })()`);
  console.log(`the console during the key wait: ${JSON.stringify(ink)}`);
  check(ink.name > 100 && ink.cursor === 16 && ink.elsewhere === 0,
        'the page shows the console with the name while the game waits for the key');
  await page.key('Space');
  check(await page.eval('window.velmoFatalRun') === 1, 'the key ends the run with status 1');
} finally {
  await browser.stop();
}
finish();
