// The player's own features in the page (Chromium headless): S from the start skips the demo's
// title until its language menu starts, L opens the text log over the picture and Esc closes
// it (the game, at its menu, never sees either), the wheel opens it and closes it at its end,
// and F1 shows the keys. The page is
// served from 127.0.0.1 by this script.
//   node tests/web/player_check.mjs PAGE_DIR
import { Browser, checks, serve } from './cdp.mjs';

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
  await page.until('typeof Module !== "undefined" && Module.velmoContext !== undefined', 60000);
  await page.until("document.getElementById('status').textContent.startsWith('Playing')", 60000);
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
} catch (e) {
  check(false, e.message);
} finally {
  await browser.stop();
  server.close();
}
finish();
