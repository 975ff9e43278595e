// The player's own features in the page (Chromium headless): S from the start skips the demo's
// title until its language menu starts, L opens the text log over the picture and Esc closes
// it (the game, at its menu, never sees either), the wheel opens it and closes it at its end,
// and F1 shows the keys; the row's Log key opens it and a right click closes it, A shows auto's
// mark in the corner, and the row's Skip key at a menu skips nothing. The page is served from
// 127.0.0.1 by this script.
//   node tests/web/player_check.mjs PAGE_DIR
import { Browser, checks, serve, sleep } from './cdp.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node player_check.mjs PAGE_DIR');
  process.exit(2);
}
const server = await serve(pageDir);

const { check, finish } = checks();
const player = (field) => `(Module.velmoPlayer || {}).${field}`;
const picture = "document.getElementById('screen').toDataURL()";

const browser = await Browser.start();
try {
  const page = await browser.page();
  await page.call('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/` });
  await page.untilPlaying(60000);
  // Skip from the start: the title's picture, then its language menu, where skip stops. That
  // may take less than a look of this script, so each state the page publishes is kept.
  await page.eval(`(() => {
    let now = Module.velmoPlayer;
    window.velmoStates = [];
    Object.defineProperty(Module, 'velmoPlayer', {
      get() { return now; },
      set(state) { now = state; window.velmoStates.push(state); },
      configurable: true });
  })()`);
  await page.key('KeyS');
  await page.until('velmoStates.some((s) => s.skipping === 1)', 10000);
  await page.until(`${player('skipping')} === 0`, 30000);
  check(await page.eval(`${player('menu')}`) === 1, 'skip stops where the title\'s menu starts');

  const before = await page.eval(picture);
  await page.key('KeyL');
  await page.until(`${player('overlay')} === 1`, 5000);
  await page.until(`${picture} !== ${JSON.stringify(before)}`, 5000);
  check(true, 'L opens the text log over the picture');
  await page.key('Escape');
  await page.until(`${player('overlay')} === 0`, 5000);
  await page.until(`${picture} === ${JSON.stringify(before)}`, 5000);
  check(await page.eval(`${player('menu')}`) === 1,
        'Esc closes the log, and the game, still at its menu, never saw it');
  // The wheel turned up opens the log, and turned down at its end closes it.
  const at = await page.eval(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()`);
  const wheel = (deltaY) => page.call('Input.dispatchMouseEvent',
    { type: 'mouseWheel', x: at[0], y: at[1], deltaX: 0, deltaY });
  await wheel(-120);
  await page.until(`${player('overlay')} === 1`, 5000);
  await wheel(120);
  await page.until(`${player('overlay')} === 0`, 5000);
  check(true, 'the wheel opens the log and closes it at its end');

  await page.key('F1');
  await page.until(`${player('overlay')} === 2`, 5000);
  await page.key('F1');
  await page.until(`${player('overlay')} === 0`, 5000);
  check(true, 'F1 shows the keys and closes them');

  const tapKey = async (code) => {
    const [x, y] = await page.eval(`(() => {
      const r = document.querySelector('#keys button[data-code=${code}]').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    })()`);
    await page.call('Input.dispatchMouseEvent', { type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
    await sleep(60);
    await page.call('Input.dispatchMouseEvent', { type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
  };
  // What changed on the game's picture since keep(): dots in the top right corner (auto's mark)
  // and in the text window (the title's sky twinkles, so it is left out).
  const keep = () => page.eval(`(() => {
    const d = Module.velmoContext.getImageData(0, 0, 640, 480).data;
    window.velmoKept = [];
    for (let i = 0; i < d.length; i += 4) window.velmoKept.push(d[i] + ',' + d[i + 1] + ',' + d[i + 2]);
  })()`);
  const changed = `(() => {
    const d = Module.velmoContext.getImageData(0, 0, 640, 480).data;
    let corner = 0, panel = 0;
    for (let i = 0; i < d.length; i += 4) {
      const x = (i / 4) % 640, y = Math.floor(i / 4 / 640);
      if (d[i] + ',' + d[i + 1] + ',' + d[i + 2] === window.velmoKept[i / 4]) continue;
      if (x >= 592 && y < 24) ++corner; else if (y >= 340) ++panel;
    }
    return [corner, panel];
  })()`;

  // The row's Log key opens the log, a right click closes it, and the game never sees it. The
  // click moves the game's pointer there first: the picture with it there is the one to keep.
  await page.call('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at[0], y: at[1] });
  await page.until(`${picture} !== ${JSON.stringify(before)}`, 5000);
  await sleep(500);
  await keep();
  await tapKey('KeyL');
  await page.until(`${player('overlay')} === 1`, 5000);
  await page.until(`${changed}[1] > 0`, 5000);
  const click = (type, button) => page.call('Input.dispatchMouseEvent',
    { type, x: at[0], y: at[1], button, clickCount: 1 });
  await click('mousePressed', 'right');
  await click('mouseReleased', 'right');
  await page.until(`${player('overlay')} === 0`, 5000);
  await page.until(`${changed}.every((n) => n === 0)`, 5000);
  check(await page.eval(`${player('menu')}`) === 1,
        'the row\'s Log key opens the log, a right click closes it, the menu never saw either');

  // A toggles auto, shown by a mark in the top right corner over the picture alone.
  await page.key('KeyA');
  await page.until(`${player('auto')} === 1`, 5000);
  await page.until(`${changed}[0] > 50`, 5000);
  const [corner, panel] = await page.eval(changed);
  check(panel === 0, `A turns auto on, with its mark in the corner (${corner} dots there, ${panel} below)`);
  await page.key('KeyA');
  await page.until(`${player('auto')} === 0`, 5000);
  await page.until(`${changed}[0] === 0`, 5000);
  check(true, 'A again turns auto off and its mark goes');

  // The row's Skip key: at the title's menu there is nothing to skip to.
  await tapKey('KeyS');
  await sleep(500);
  check(!(await page.eval('velmoStates.slice(-3).some((s) => s.skipping === 1)')) &&
        await page.eval(`${player('menu')}`) === 1, 'the row\'s Skip key at a menu skips nothing');
} catch (e) {
  check(false, e.message);
} finally {
  await browser.stop();
  server.close();
}
finish();
