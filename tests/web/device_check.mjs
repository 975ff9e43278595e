// The page on a phone, in Chromium headless with a phone's viewport and touch screen (the
// DevTools protocol's device metrics, touch emulation and touch events), then on a large
// window: the viewport tag, a canvas that fills its room in the screen's proportions without a
// sideways scroll, the heading and the controls, "Open a game folder", the row of keys, no
// focus ring; touches as the mouse (a drag moves the pointer and chooses nothing, a tap
// chooses, a two-finger tap and a long press are the right button), a key of the row as the
// key; the text log opened by the row's Log key, a tap on it kept from the game, a two-finger
// tap closing it; the saves exported as a tar file and imported again. Screenshots go to SHOTS_DIR.
//   node tests/web/device_check.mjs PAGE_DIR [SHOTS_DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Browser, checks, serve, sleep, titleStripInk } from './cdp.mjs';

const [pageDir, shotsArg] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node device_check.mjs PAGE_DIR [SHOTS_DIR]');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-device-'));
const shots = shotsArg || work;
fs.mkdirSync(shots, { recursive: true });
const gap = Number(process.env.VELMO_KEY_GAP_MS || 4500);
const { check, finish } = checks();

const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.start();
try {
  const page = await browser.page();
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
  await page.call('Emulation.setDeviceMetricsOverride', phone);
  await page.call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.call('Page.navigate', { url });
  await page.until("typeof Module !== 'undefined' && Module.velmoReady === true && " +
                   "document.getElementById('status').textContent.startsWith('Playing')", 30000);
  await page.until('Module.velmoFrames > 0', 30000);
  const picture = "Module.velmoContext.canvas.toDataURL()";
  // The text window's rows, below the sky, as a number that changes with any of their pixels.
  const textWindow = `(() => {
    const d = Module.velmoContext.getImageData(0, 345, 640, 120).data;
    let h = 0;
    for (let i = 0; i < d.length; ++i) h = (Math.imul(h, 31) + d[i]) | 0;
    return h;
  })()`;
  // Until the text window holds still for two seconds: the title's menu is up, or the game
  // waits for a key. (The sky's stars twinkle for ever: the whole picture holds still only
  // when the looks happen to fall on the same phase of both.) Then the whole picture.
  const settle = async () => {
    let last = await page.eval(textWindow);
    let still = 0;
    for (let i = 0; i < 120 && still < 4; ++i) {
      await sleep(500);
      const now = await page.eval(textWindow);
      still = now === last ? still + 1 : 0;
      last = now;
    }
    return page.eval(picture);
  };
  await settle();
  // Whether `expression` comes true within the gap a person leaves between keys.
  const comes = (expression) => page.until(expression, gap).then(() => true, () => false);
  const shot = async (name) => {
    const { data } = await page.call('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(shots, name), Buffer.from(data, 'base64'));
    console.log(`  screenshot ${path.join(shots, name)}`);
  };

  // ---- The page's parts on the phone ----
  const layout = await page.eval(`(() => {
    const screen = document.getElementById('screen');
    const r = screen.getBoundingClientRect();
    const folder = document.getElementById('folder').closest('label');
    screen.focus();
    const focused = getComputedStyle(screen);
    return {
      viewport: document.querySelector('meta[name=viewport]')?.content ?? '',
      heading: document.querySelector('h1')?.textContent ?? '',
      help: document.getElementById('help')?.textContent ?? '',
      rect: [r.left, r.top, r.width, r.height],
      backing: [screen.width, screen.height],
      scrollWidth: document.documentElement.scrollWidth,
      folder: folder ? folder.textContent.trim() : '',
      keys: Array.from(document.querySelectorAll('#keys button')).map((b) => b.dataset.code),
      ring: focused.outlineStyle + ' ' + focused.outlineWidth,
      focused: document.activeElement === screen,
    };
  })()`);
  console.log(`  the page on the phone: ${JSON.stringify(layout)}`);
  check(/width=device-width/.test(layout.viewport), 'a viewport tag for the device width');
  check(layout.heading.length > 0 && /how to play/i.test(layout.help) &&
        /tap/i.test(layout.help) && /Esc/.test(layout.help), 'a heading and how to play');
  const unnamed = ['Tab', 'S', 'A', 'L', 'Page Up', 'wheel', 'right click', 'F1', 'F5', 'F9',
    'Backspace'].filter((k) => !new RegExp(`\\b${k}\\b`).test(layout.help));
  check(unnamed.length === 0, `how to play names every key of the player's (${unnamed})`);
  const [left, , width, height] = layout.rect;
  check(left >= 0 && left + width <= phone.width && width >= phone.width - 20,
        'the canvas fills the width of the phone');
  check(Math.abs(height - width * 0.75) <= 1, 'in the screen\'s proportions');
  check(layout.scrollWidth <= phone.width, 'no sideways scroll');
  const factor = Math.max(1, Math.floor(width * phone.deviceScaleFactor / 640));
  check(layout.backing[0] === 640 * factor && layout.backing[1] === 480 * factor,
        `the picture drawn at the whole factor below the size (${factor})`);
  check(layout.folder === 'Open a game folder', '"Open a game folder" is labelled so');
  check(JSON.stringify(layout.keys) === JSON.stringify(['Escape', 'ArrowLeft', 'ArrowUp',
    'ArrowDown', 'ArrowRight', 'Enter', 'KeyS', 'KeyL']), 'the row of keys');
  check(layout.focused && layout.ring.startsWith('none'), 'no focus ring around the canvas');
  await shot('phone-title.png');

  // ---- Touch ----
  const at = async (x, y) => page.eval(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left + ${x} * r.width / 640, r.top + ${y} * r.height / 480];
  })()`);
  const touch = (type, points) => page.call('Input.dispatchTouchEvent', { type, touchPoints: points });
  const strip = titleStripInk;
  const title = await settle();
  // A drag from the top of the screen onto "Play in English": the pointer follows, nothing
  // is chosen.
  const [x0, y0] = await at(320, 100);
  const [x1, y1] = await at(200, 383);
  await touch('touchStart', [{ x: x0, y: y0, id: 1 }]);
  for (let i = 1; i <= 10; ++i) {
    await touch('touchMove', [{ x: x0 + (x1 - x0) * i / 10, y: y0 + (y1 - y0) * i / 10, id: 1 }]);
    await sleep(30);
  }
  await touch('touchEnd', []);
  await sleep(1000);
  check(await page.eval(picture) !== title, 'a drag moves the pointer (the picture follows)');
  check(await page.eval(strip) === 0, 'a drag chooses nothing');
  // A tap there chooses it.
  await touch('touchStart', [{ x: x1, y: y1, id: 2 }]);
  await sleep(60);
  await touch('touchEnd', []);
  check(await comes(`${strip} > 0`), 'a tap chooses the item under it: the opening shows');
  await shot('phone-opening.png');

  // The right button cancels, which opens the demo's system menu and closes it again.
  const opening = await settle();
  await touch('touchStart', [{ x: x1, y: y1, id: 3 }, { x: x1 + 40, y: y1, id: 4 }]);
  await sleep(60);
  await touch('touchEnd', []);
  const menu = await settle();
  // Ink in the text window, under the sky: the opening's text, the menu's items.
  const panel = `(() => {
    const d = Module.velmoContext.getImageData(0, 345, 640, 120).data;
    let ink = 0;
    for (let i = 4; i < d.length; i += 4) ink += d[i] !== d[0] || d[i + 1] !== d[1] ? 1 : 0;
    return ink;
  })()`;
  const menuInk = await page.eval(panel);
  check(menu !== opening && menuInk > 0,
        'a two-finger tap is the right button: the system menu opens');
  await shot('phone-menu.png');
  await touch('touchStart', [{ x: x1, y: y1, id: 5 }]);
  await sleep(900);
  await touch('touchEnd', []);
  // Closed, the menu's items leave the text window (at most the mark of the page's wait stays).
  check(await settle() !== menu && await page.eval(panel) < menuInk / 4,
        'a long press is the right button: the menu closes');
  const waiting = await page.eval(textWindow);
  await shot('phone-menu-closed.png');

  // A key of the row, pressed by a finger, is the key: Enter goes on with the opening.
  const [ex, ey] = await page.eval(`(() => {
    const r = document.querySelector('#keys button[data-code=Enter]').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  await touch('touchStart', [{ x: ex, y: ey, id: 6 }]);
  await sleep(100);
  await touch('touchEnd', []);
  check(await comes(`${textWindow} !== ${waiting}`), 'Enter of the row of keys goes on');

  // The text log on the phone: the row's Log key opens it; a tap there is the log's, not the
  // game's (whose key wait it would end), and a two-finger tap closes it without opening the
  // game's menu: the text window shows what it showed before (Tama's tail moves above it).
  await settle();
  const textRows = "Array.from(Module.velmoContext.getImageData(0, 340, 640, 140).data).join()";
  const page2 = await page.eval(textRows);
  const rowKey = (code) => page.eval(`(() => {
    const r = document.querySelector('#keys button[data-code=${code}]').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  const [lx, ly] = await rowKey('KeyL');
  await touch('touchStart', [{ x: lx, y: ly, id: 7 }]);
  await sleep(100);
  await touch('touchEnd', []);
  await page.until('(Module.velmoPlayer || {}).overlay === 1', 5000);
  await touch('touchStart', [{ x: x1, y: y1, id: 8 }]);
  await sleep(60);
  await touch('touchEnd', []);
  await sleep(500);
  check(await page.eval('Module.velmoPlayer.overlay') === 1, 'a tap on the open log leaves it open');
  await touch('touchStart', [{ x: x1, y: y1, id: 9 }, { x: x1 + 40, y: y1, id: 10 }]);
  await sleep(60);
  await touch('touchEnd', []);
  await page.until('Module.velmoPlayer.overlay === 0', 5000);
  await sleep(gap);
  check(await page.eval(textRows) === page2,
        'a two-finger tap closes the log; neither it nor the tap before it reached the game');

  // ---- Saves as files ----
  const saves = { 'SAVE1.DAT': [1, 2, 3, 250], 'SAVE2.DAT': Array.from({ length: 700 }, (_, i) => i % 256) };
  await page.eval(`(() => {
    for (const [name, bytes] of Object.entries(${JSON.stringify(saves)})) {
      FS.writeFile('/save/demo/' + name, new Uint8Array(bytes));
    }
  })()`);
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  await browser.call('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.eval("document.getElementById('export').click()");
  const exported = path.join(downloads, 'velmo-saves-demo.tar');
  for (let i = 0; i < 100 && !fs.existsSync(exported); ++i) await sleep(100);
  check(fs.existsSync(exported), 'Export saves downloads velmo-saves-demo.tar');
  const archive = fs.existsSync(exported) ? fs.readFileSync(exported) : Buffer.alloc(0);
  const members = {};
  for (let at2 = 0; at2 + 512 <= archive.length;) {
    const h = archive.subarray(at2, at2 + 512);
    if (h.every((b) => b === 0)) break;
    const name = h.subarray(0, 100).toString('latin1').replace(/\0.*$/s, '');
    const size = parseInt(h.subarray(124, 136).toString('latin1'), 8);
    let sum = 0;
    for (let i = 0; i < 512; ++i) sum += i >= 148 && i < 156 ? 32 : h[i];
    check(parseInt(h.subarray(148, 156).toString('latin1'), 8) === sum, `the tar header of ${name} adds up`);
    members[name] = Array.from(archive.subarray(at2 + 512, at2 + 512 + size));
    at2 += 512 + Math.ceil(size / 512) * 512;
  }
  for (const [name, bytes] of Object.entries(saves)) {
    check(JSON.stringify(members[name]) === JSON.stringify(bytes), `the archive holds ${name}`);
  }
  // Another browser: the saves gone, the archive and a plain save file imported.
  await page.eval("for (const n of ['SAVE1.DAT', 'SAVE2.DAT']) FS.unlink('/save/demo/' + n)");
  const plain = path.join(work, 'SAVE3.DAT');
  fs.writeFileSync(plain, Buffer.from([9, 8, 7]));
  const { root } = await page.call('DOM.getDocument');
  const { nodeId } = await page.call('DOM.querySelector', { nodeId: root.nodeId, selector: '#import' });
  await page.call('DOM.setFileInputFiles', { nodeId, files: [exported, plain] });
  await page.until("document.getElementById('status').textContent.startsWith('Imported 3')", 10000);
  const back = await page.eval(`Object.fromEntries(['SAVE1.DAT', 'SAVE2.DAT', 'SAVE3.DAT']
    .map((n) => [n, Array.from(FS.readFile('/save/demo/' + n))]))`);
  check(JSON.stringify(back) === JSON.stringify({ ...saves, 'SAVE3.DAT': [9, 8, 7] }),
        'Import saves puts the archive\'s and the plain file\'s saves back');

  // ---- A large window: the canvas fills its height ----
  await page.call('Emulation.setTouchEmulationEnabled', { enabled: false });
  const desk = { width: 1600, height: 1000, deviceScaleFactor: 1, mobile: false };
  await page.call('Emulation.setDeviceMetricsOverride', desk);
  await sleep(500);
  const large = await page.eval(`(() => {
    const s = document.getElementById('screen');
    const r = s.getBoundingClientRect();
    const keys = document.getElementById('keys').getBoundingClientRect();
    return { rect: [r.width, r.height], backing: [s.width, s.height], keysBottom: keys.bottom };
  })()`);
  console.log(`  the page in a large window: ${JSON.stringify(large)}`);
  check(large.rect[0] > 640 && Math.abs(large.rect[1] - large.rect[0] * 0.75) <= 1 &&
        large.keysBottom <= desk.height, 'a large window: the canvas grows, the keys stay in view');
  check(large.backing[0] === 640 * Math.max(1, Math.floor(large.rect[0] / 640)),
        'a large window: drawn at the whole factor below');
  await shot('large-window.png');
} finally {
  await browser.stop();
  server.close();
  if (!shotsArg) fs.rmSync(work, { recursive: true, force: true });
}
finish();
