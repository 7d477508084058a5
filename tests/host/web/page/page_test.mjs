// The web page in a real browser (Debian's chromium, headless): it loads, its menus answer keys
// and keep their answers, ?config= starts the show, its pictures on the virtual clock are the
// native headless run's, its sound flows without underruns, and bad input is refused clearly.
// Run by run-page-tests, which serves the page and sets KORVADIN_SITE and KORVADIN_BUILD.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import puppeteer from 'puppeteer-core';

const SITE = process.env.KORVADIN_SITE;
const BUILD = process.env.KORVADIN_BUILD;
const PAGE = `${SITE}/web/index.html`;
const CONFIG = '01c206072002';  // Sound Blaster Pro at 220h, IRQ 7, as the setup writes it
const SHOT_SECONDS = [3, 9, 30, 80];

let browser;

before(async () => {
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--window-size=1024,800'],
  });
});

after(async () => browser?.close());

// A page in a fresh profile (no stored configuration), with its problems collected.
async function openPage(query) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1024, height: 800});
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(`${PAGE}${query}`);
  return page;
}

const phase = (page, ...phases) =>
  page.waitForFunction((wanted) => wanted.includes(window.korvadin?.phase), {timeout: 120_000}, phases);

// The canvas's pixels, RGBA.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, rgba: Array.from(data)};
  });
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.rgba.length; i += 4)
    if (a.rgba[i] !== b.rgba[i] || a.rgba[i + 1] !== b.rgba[i + 1] || a.rgba[i + 2] !== b.rgba[i + 2]) ++count;
  return count;
}

async function waitForCanvasWidth(page, width) {
  await page.waitForFunction((w) => document.getElementById('screen').width === w, {timeout: 60_000}, width);
}

test('the menus answer keys, and their answers are kept for the next visit', async () => {
  const page = await openPage('');
  await phase(page, 'ready');
  await page.click('#overlay');
  await waitForCanvasWidth(page, 720);  // the setup menus are in text mode
  await new Promise((resolve) => setTimeout(resolve, 500));
  const before = await canvasPixels(page);
  await page.keyboard.press('ArrowDown');
  await new Promise((resolve) => setTimeout(resolve, 300));
  const moved = await canvasPixels(page);
  assert.ok(differingPixels(before, moved) > 1000, 'the highlight moves down');
  await page.keyboard.press('ArrowUp');
  for (let answer = 0; answer < 8 && (await page.$eval('#screen', (c) => c.width)) === 720; ++answer) {
    await page.keyboard.press('Enter');
    await new Promise((resolve) => setTimeout(resolve, 400));
  }
  await waitForCanvasWidth(page, 320);  // the show's first picture
  const stored = await page.evaluate(() => localStorage.getItem('korvadin.cfg'));
  assert.match(stored ?? '', /^[0-9a-f]{12}$/);

  // The same browser comes back: the show starts without the menus.
  await page.reload();
  await phase(page, 'ready');
  await page.click('#overlay');
  await page.waitForFunction(() => window.korvadin.screen.pictures > 0);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(await page.$eval('#screen', (c) => c.width), 320);

  // "sound setup" asks again.
  await page.click('#setup');
  await waitForCanvasWidth(page, 720);
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('?config= starts the show, and on the virtual clock the canvas shows the native run\'s pictures', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvadin-web-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  for (const name of ['korvadin.000', 'korvadin.001', 'korvadin.002'])
    fs.copyFileSync(path.join(BUILD, 'data', name), path.join(dir, name));
  fs.writeFileSync(path.join(dir, 'korvadin.cfg'), Buffer.from(CONFIG, 'hex'));
  const shots = SHOT_SECONDS.flatMap((s) => ['--shot', `${s}:${path.join(dir, `shot-${s}.png`)}`]);
  execFileSync(path.join(BUILD, 'korvadin'), ['--headless', '--dir', dir, '--until', '81', ...shots]);

  for (const seconds of SHOT_SECONDS) {
    const page = await openPage(`?test=1&config=${CONFIG}&until=${seconds}`);
    await phase(page, 'ended', 'failed');
    assert.equal(await page.evaluate(() => window.korvadin.lastStatus), 0);
    const shown = await canvasPixels(page);
    const png = fs.readFileSync(path.join(dir, `shot-${seconds}.png`)).toString('base64');
    const native = await page.evaluate(async (data) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return {width: bitmap.width, height: bitmap.height, rgba: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data)};
    }, png);
    assert.deepEqual([shown.width, shown.height], [native.width, native.height], `size at ${seconds} s`);
    assert.equal(differingPixels(shown, native), 0, `pixels at ${seconds} s`);
    assert.deepEqual(page.problems, []);
    if (seconds === SHOT_SECONDS[0]) {
      const first = await page.evaluate(() => window.korvadin.screen.firstPictureMs);
      t.diagnostic(`first picture ${first.toFixed(0)} ms after the page began to load (virtual clock)`);
    }
    await page.browserContext().close();
  }
});

test('the sound flows: the graph runs, is not silent once the music plays, and never runs dry', async (t) => {
  // A generous least latency: the test machine's two cores are shared with other work, which
  // can keep the browser's main thread off the processor for a few hundred milliseconds.
  const page = await openPage(`?config=${CONFIG}&latency=400`);
  // The first load's files must be in before counting starts, or they count as the reload's.
  await phase(page, 'ready');
  const cdp = await page.createCDPSession();
  let transferred = 0;
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  cdp.on('Network.loadingFinished', (event) => (transferred += event.encodedDataLength));
  await page.reload();
  await phase(page, 'ready');
  const readyMs = await page.evaluate(() => window.korvadin.readyMs);
  const clickedMs = await page.evaluate(() => performance.now());
  await page.click('#overlay');
  let analyserHeard = 0;
  for (let second = 0; second < 62; second += 2) {
    await new Promise((resolve) => setTimeout(resolve, 2000));
    analyserHeard = Math.max(analyserHeard, await page.evaluate(() => window.korvadin.speaker.analyserPeak()));
  }
  const stats = await page.evaluate(() => window.korvadin.speaker.stats());
  const firstMs = await page.evaluate(() => window.korvadin.screen.firstPictureMs);
  t.diagnostic(`page ready ${readyMs.toFixed(0)} ms after loading began; ${(transferred / 1024).toFixed(0)} KiB transferred`);
  t.diagnostic(`first picture ${(firstMs - clickedMs).toFixed(0)} ms after the click`);
  t.diagnostic(`sound: ${JSON.stringify(stats)}; analyser's loudest ${analyserHeard.toFixed(3)}`);
  assert.equal(stats.running, true);
  assert.ok(stats.played >= 58 * 44100, `played ${stats.played} frames in 62 s`);
  assert.ok(stats.loudest > 0.05, 'the music is heard');
  assert.ok(analyserHeard > 0.01, 'the graph\'s output is not silent');
  assert.equal(stats.underruns, 0);
  assert.equal(await page.evaluate(() => window.korvadin.phase), 'running');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('bad input gets a clear word and loses nothing', async () => {
  const badConfig = await openPage('?config=01c2zz');
  await phase(badConfig, 'failed');
  assert.match(await badConfig.$eval('#status', (s) => s.textContent), /\?config= needs .* 12 hex digits/);
  await badConfig.browserContext().close();

  const missingSong = await openPage(`?song=${SITE}/missing.s3m`);
  await phase(missingSong, 'ready');
  assert.match(await missingSong.$eval('#status', (s) => s.textContent), /missing\.s3m: .*404.*keeps its song/);
  await missingSong.browserContext().close();

  const brokenSong = await openPage(`?song=${SITE}/broken.s3m`);
  await phase(brokenSong, 'ready');
  assert.match(await brokenSong.$eval('#status', (s) => s.textContent), /broken\.s3m: .*keeps its song/);
  await brokenSong.browserContext().close();
});

test('a dropped module becomes the show\'s song', {skip: !fs.existsSync('/usr/share/pachi/music/menu.s3m')}, async () => {
  const page = await openPage(`?config=${CONFIG}`);
  await phase(page, 'ready');
  const said = await page.evaluate(async (url) => {
    const bytes = await (await fetch(url)).arrayBuffer();
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'menu.s3m'));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
    await new Promise((resolve) => setTimeout(resolve, 500));
    return document.getElementById('status').textContent;
  }, `${SITE}/song.s3m`);
  assert.match(said, /Playing menu\.s3m as the show's song/);
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});
