// Snapshots in the page (Chromium headless): F5 at the demo's title menu writes one into the
// save folder, the game goes on past the menu, and F9 brings the picture back to the one the
// snapshot was taken at; after a reload, F9 again brings it back from the browser's storage.
// F9 with no snapshot says so and the game goes on. Backspace steps back to the menu. The page is served from 127.0.0.1.
//   node tests/web/snapshot_check.mjs PAGE_DIR
import { Browser, checks, serve, sleep } from './cdp.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node snapshot_check.mjs PAGE_DIR');
  process.exit(2);
}
const server = await serve(pageDir);

const { check, finish } = checks();
const status = "document.getElementById('status').textContent";
const picture = "document.getElementById('screen').toDataURL()";
const menu = '(Module.velmoPlayer || {}).menu';
const url = `http://127.0.0.1:${server.address().port}/`;

const browser = await Browser.start();
try {
  const page = await browser.page();
  const started = async () => {
    await page.untilPlaying(60000);
  };
  await page.call('Page.navigate', { url });
  await started();
  // A fresh browser has none yet.
  await page.key('F9');
  await page.until(`${status}.includes('no snapshot')`, 5000);
  check(await page.eval(`${status}.includes('no snapshot')`), 'F9 with no snapshot says so');

  // Skip to the title's menu, where the picture stands still.
  await page.key('KeyS');
  await page.until(`${menu} === 1 && !(Module.velmoPlayer || {}).skipping`, 30000);
  const synced = await page.eval('Module.velmoSynced || 0');
  await page.key('F5');
  await page.until(`${status}.includes('snapshot written')`, 5000);
  const taken = await page.eval(picture);
  check(true, 'F5 writes a snapshot and says so');
  await page.until(`(Module.velmoSynced || 0) > ${synced} && !Module.velmoSyncing`, 10000);

  // On past the menu: another picture.
  await page.key('Enter');
  await page.until(`${picture} !== ${JSON.stringify(taken)}`, 10000);
  await page.key('F9');
  await page.until(`${status}.includes('loading the snapshot')`, 5000);
  await page.until(`${picture} === ${JSON.stringify(taken)}`, 20000);
  check(true, 'F9 brings the picture back to the snapshot\'s');

  // The game goes on from the snapshot: the menu still answers.
  const pastMenu = async () => {
    await page.key('Enter');
    await page.until(`${picture} !== ${JSON.stringify(taken)}`, 10000);
  };
  await pastMenu();
  check(true, 'the game goes on from the snapshot');

  // A new run after the reload, taken past the menu again before the load.
  await page.call('Page.reload');
  await started();
  await page.key('KeyS');
  await page.until(`${menu} === 1 && !(Module.velmoPlayer || {}).skipping`, 30000);
  await pastMenu();
  await page.key('F9');
  await page.until(`${status}.includes('loading the snapshot velmo-0001.snap')`, 5000);
  await page.until(`${picture} === ${JSON.stringify(taken)}`, 20000);
  check(true, 'after a reload, F9 loads the snapshot kept in the browser');

  // Backspace steps back a second at a time: from past the menu, a step or two (each press
  // goes a second further) bring back the menu the game stood at before Enter.
  await sleep(3000);
  await pastMenu();
  let back = false;
  for (let press = 0; press < 3 && !back; ++press) {
    await page.key('Backspace');
    await page.until(`${status}.includes('(Backspace)')`, 5000);
    back = await page.until(`${picture} === ${JSON.stringify(taken)}`, 3000).then(() => true,
      () => false);
  }
  check(back, 'Backspace goes back to the menu from past it');
} catch (e) {
  check(false, e.message);
} finally {
  await browser.stop();
  server.close();
}
finish();
