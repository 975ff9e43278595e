// The page's music (Chromium headless): no audio before the player's first gesture, as browsers
// require; a click starts the AudioContext and loads the SoundFont into the synthesizer, the
// demo's title theme plays, and messages handed to the game's music as the driver hands them reach the synthesizer at the
// game's next tick and sound.
//   node tests/web/sound_check.mjs PAGE_DIR
import { Browser, checks, serve, sleep } from './cdp.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node sound_check.mjs PAGE_DIR');
  process.exit(2);
}
const server = await serve(pageDir);

const { check, finish } = checks();

// Whether `expression` comes true within `ms`.
const within = async (page, expression, ms) => {
  try {
    await page.until(expression, ms);
    return true;
  } catch {
    return false;
  }
};

const browser = await Browser.start();
try {
  const page = await browser.page();
  await page.call('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/` });
  await page.untilPlaying(60000);
  await sleep(500);
  check(await page.eval('velmoSound.state.context === null'), 'no AudioContext before a gesture');

  const box = await page.eval(`(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.call('Input.dispatchMouseEvent',
      { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }
  check(await page.eval('velmoSound.state.context !== null'), 'a click makes the AudioContext');
  await page.until('velmoSound.state.ready || velmoSound.state.error !== null', 30000);
  check(await page.eval('velmoSound.state.ready'),
    `the synthesizer has the SoundFont (${await page.eval('velmoSound.state.error')})`);
  check(await page.eval("velmoSound.state.context.state === 'running'"), 'the audio runs');

  // The demo's own title theme, which its first script starts, plays once the audio runs.
  const started = await page.eval('velmoSound.state.received');
  let theme = 0;
  for (let i = 0; i < 80 && theme < 0.01; i++) {
    await sleep(100);
    theme = Math.max(theme, await page.eval('velmoSound.level()'));
  }
  check(theme >= 0.01 && await page.eval(`velmoSound.state.received > ${started}`),
    `the demo's title theme plays (level ${theme.toFixed(3)})`);

  const before = await page.eval('velmoSound.state.received');
  await page.eval(`[[0xC0, 0, 0], [0xB0, 7, 127], [0x90, 60, 110]]
    .forEach(([s, a, b]) => Module._velmo_feed_music(s, a, b))`);
  check(await within(page, `velmoSound.state.received >= ${before + 3}`, 5000),
    'the messages fed reach the synthesizer at the next tick');
  let loudest = 0;
  for (let i = 0; i < 30 && loudest < 0.01; i++) {
    await sleep(100);
    loudest = Math.max(loudest, await page.eval('velmoSound.level()'));
  }
  check(loudest >= 0.01, `the note sounds (level ${loudest.toFixed(3)})`);
  await page.eval('Module._velmo_feed_music(0x80, 60, 0)');
  check(await within(page, `velmoSound.state.received >= ${before + 4}`, 5000), 'and its end');
} finally {
  await browser.stop();
  server.close();
}
finish();
