// The web page in a real browser (Debian's chromium, headless): it loads, its menus answer keys
// and taps and keep their answers, every run in a tab shows the native headless run's pictures
// and plays the same sound, the keyboard leaves the canvas, songs are taken or refused on the
// page, and bad input is refused clearly.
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
const SHOT_SECONDS = [15, 45, 100];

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
async function openPage(query, viewport = {width: 1024, height: 800}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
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


const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const text = (page, selector) => page.$eval(selector, (element) => (element.hidden ? '' : element.textContent));

// A PNG's pixels, decoded by the page's browser.
async function pngPixels(page, bytes) {
  return page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return {width: bitmap.width, height: bitmap.height, rgba: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data)};
  }, Buffer.from(bytes).toString('base64'));
}

// Drops a file of the test server on the page as the viewer would.
async function drop(page, url, name) {
  await page.evaluate(async (fileUrl, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([await (await fetch(fileUrl)).arrayBuffer()], fileName));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, url, name);
}

// Taps the middle of the text screen's cell (column, row) on the canvas.
async function tapCell(page, column, row) {
  const box = await (await page.$('#screen')).boundingBox();
  await page.touchscreen.tap(box.x + ((column + 0.5) * 9 * box.width) / 720, box.y + ((row + 0.5) * 16 * box.height) / 400);
}

async function tapOn(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('the menus answer keys, and their answers are kept for the next visit', async () => {
  const page = await openPage('');
  await phase(page, 'ready');
  await page.click('#overlay');
  await waitForCanvasWidth(page, 720);  // the setup menus are in text mode
  await pause(500);
  const before = await canvasPixels(page);
  await page.keyboard.press('ArrowDown');
  await pause(300);
  const moved = await canvasPixels(page);
  assert.ok(differingPixels(before, moved) > 1000, 'the highlight moves down');
  await page.keyboard.press('ArrowUp');
  for (let answer = 0; answer < 8 && (await page.$eval('#screen', (c) => c.width)) === 720; ++answer) {
    await page.keyboard.press('Enter');
    await pause(400);
  }
  await waitForCanvasWidth(page, 320);  // the show's first picture
  const stored = await page.evaluate(() => localStorage.getItem('korvadin.cfg'));
  assert.match(stored ?? '', /^[0-9a-f]{12}$/);

  // The same browser comes back: the show starts without the menus.
  await page.reload();
  await phase(page, 'ready');
  await page.click('#overlay');
  await page.waitForFunction(() => window.korvadin.screen.pictures > 0);
  await pause(1000);
  assert.equal(await page.$eval('#screen', (c) => c.width), 320);

  // "sound setup" asks again.
  await page.click('#setup');
  await waitForCanvasWidth(page, 720);
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('a phone taps through the menus to the music, and its bar fits in both orientations', async (t) => {
  const phone = {width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2};
  const page = await openPage('', phone);
  await phase(page, 'ready');
  assert.match(await text(page, '#quick'), /Sound Blaster Pro .*22 kHz/, 'a one-tap card is offered');
  await tapOn(page, '#overlay');  // the menus instead
  await waitForCanvasWidth(page, 720);
  await pause(800);
  // Sound Blaster Pro, 220h, interrupt 7, 22 kHz: one tap on each line, in the four boxes.
  for (const [column, row] of [[22, 6], [24, 9], [36, 14], [48, 17]]) {
    await tapCell(page, column, row);
    await pause(1000);
  }
  await waitForCanvasWidth(page, 320);
  assert.equal(await page.evaluate(() => localStorage.getItem('korvadin.cfg')), CONFIG);
  await page.waitForFunction(() => window.korvadin.speaker.loudest > 0.05, {timeout: 20_000});
  const shot = path.join(os.tmpdir(), 'korvadin-page-phone.png');
  await page.screenshot({path: shot});
  t.diagnostic(`the phone's screen: ${shot}`);

  for (const viewport of [phone, {...phone, width: 844, height: 390}]) {
    await page.setViewport(viewport);
    await pause(200);
    const outside = await page.evaluate(() => [...document.querySelectorAll('nav > *')]
      .filter((e) => { const r = e.getBoundingClientRect(); return r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5; })
      .map((e) => e.id || e.className));
    assert.deepEqual(outside, [], `the bar's controls are on a ${viewport.width}x${viewport.height} screen`);
  }
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();

  // Another phone takes the one-tap card: no menus, music.
  const quick = await openPage('', phone);
  await phase(quick, 'ready');
  await tapOn(quick, '#quick');
  await quick.waitForFunction(() => window.korvadin.speaker.loudest > 0.05, {timeout: 20_000});
  assert.equal(await quick.$eval('#screen', (c) => c.width), 320);
  assert.equal(await quick.evaluate(() => localStorage.getItem('korvadin.cfg')), CONFIG);
  await quick.browserContext().close();
});

test('the keyboard: the show takes its keys on the canvas, Tab moves on, buttons take Enter', async () => {
  const page = await openPage(`?config=${CONFIG}`);
  await phase(page, 'ready');
  await page.click('#overlay');
  await page.waitForFunction(() => window.korvadin.screen.pictures > 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  // A key of the show is the show's; Tab is the browser's and moves the focus to the first button.
  const taken = (key) => page.evaluate((k) => {
    const event = new KeyboardEvent('keydown', {key: k, code: k, bubbles: true, cancelable: true});
    document.activeElement.dispatchEvent(event);
    document.activeElement.dispatchEvent(new KeyboardEvent('keyup', {key: k, code: k, bubbles: true}));
    return event.defaultPrevented;
  }, key);
  assert.equal(await taken('ArrowUp'), true, 'the show takes its keys');
  assert.equal(await taken('F5'), false, 'F5 stays the browser\'s');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
  assert.equal(await taken('Enter'), false, 'Enter on a button is the button\'s');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', {timeout: 5000});
  assert.equal(await page.evaluate(() => window.korvadin.phase), 'running');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('three runs in one tab: on the virtual clock each shows the native run\'s pictures', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvadin-web-'));
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  for (const name of ['korvadin.000', 'korvadin.001', 'korvadin.002'])
    fs.copyFileSync(path.join(BUILD, 'data', name), path.join(dir, name));
  fs.writeFileSync(path.join(dir, 'korvadin.cfg'), Buffer.from(CONFIG, 'hex'));
  const last = SHOT_SECONDS.at(-1);
  const shots = SHOT_SECONDS.flatMap((s) => ['--shot', `${s}:${path.join(dir, `shot-${s}.png`)}`]);
  execFileSync(path.join(BUILD, 'korvadin'), ['--headless', '--dir', dir, '--until', `${last + 1}`, ...shots]);

  const page = await openPage(`?test=1&config=${CONFIG}&until=${last}&shots=${SHOT_SECONDS.join(',')}`);
  const native = {};
  for (const seconds of SHOT_SECONDS) native[seconds] = await pngPixels(page, fs.readFileSync(path.join(dir, `shot-${seconds}.png`)));
  for (let run = 1; run <= 3; ++run) {
    if (run > 1) await page.click('#overlay');  // "watch it again"
    await page.waitForFunction((n) => window.korvadin.runs === n && window.korvadin.phase !== 'running', {timeout: 300_000}, run);
    assert.equal(await page.evaluate(() => window.korvadin.lastStatus), 0);
    for (const seconds of SHOT_SECONDS) {
      const bytes = await page.evaluate((s) => Array.from(window.korvadin.shots[s] ?? []), seconds);
      const shown = await pngPixels(page, bytes);
      assert.deepEqual([shown.width, shown.height], [native[seconds].width, native[seconds].height], `run ${run}: size at ${seconds} s`);
      assert.equal(differingPixels(shown, native[seconds]), 0, `run ${run}: pixels at ${seconds} s`);
    }
    assert.equal(differingPixels(await canvasPixels(page), native[last]), 0, `run ${run}: the canvas at ${last} s`);
  }
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('three runs in one tab all sound, the same, at the page\'s own latency', async (t) => {
  const page = await openPage(`?config=${CONFIG}&until=15`);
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
  t.diagnostic(`page ready ${readyMs.toFixed(0)} ms after loading began; ${(transferred / 1024).toFixed(0)} KiB transferred`);
  const runs = [];
  for (let run = 1; run <= 3; ++run) {
    const clickedMs = await page.evaluate(() => performance.now());
    await page.click('#overlay');
    await page.waitForFunction((n) => window.korvadin.runs === n, {}, run);
    let analyserHeard = 0;
    while ((await page.evaluate(() => window.korvadin.phase)) !== 'ended') {
      await pause(500);
      analyserHeard = Math.max(analyserHeard, await page.evaluate(() => window.korvadin.speaker.analyserPeak()));
    }
    const stats = await page.evaluate(() => window.korvadin.speaker.stats());
    const firstMs = await page.evaluate(() => window.korvadin.screen.firstPictureMs);
    t.diagnostic(`run ${run}: first picture ${(firstMs - clickedMs).toFixed(0)} ms after the click; ` +
      `sound ${JSON.stringify(stats)}; analyser's loudest ${analyserHeard.toFixed(3)}`);
    assert.equal(stats.running, true);
    assert.ok(stats.played >= 14 * 44100, `run ${run}: played ${stats.played} frames of 15 s`);
    assert.ok(stats.loudest > 0.05, `run ${run}: the music is heard`);
    assert.ok(analyserHeard > 0.01, `run ${run}: the graph's output is not silent`);
    // Under other work's load the least latency can run dry now and then; a run that ran dry for
    // more than a hundredth of its sound is a pacing fault.
    assert.ok(stats.underruns * 128 < stats.posted / 100, `run ${run}: ${stats.underruns} underruns`);
    runs.push(stats);
  }
  assert.equal(runs[1].fingerprint, runs[0].fingerprint, 'the second run plays the first run\'s samples');
  assert.equal(runs[2].fingerprint, runs[0].fingerprint, 'the third run plays the first run\'s samples');
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();
});

test('bad input gets a clear word on the page and loses nothing', async () => {
  for (const [query, said] of [
    ['?config=01c2zz', /\?config= needs .* 12 hex digits/],
    ['?until=soon', /\?until= needs the seconds/],
  ]) {
    const page = await openPage(query);
    await phase(page, 'failed');
    assert.match(await text(page, '#message'), said, `${query} is explained before any click`);
    await page.browserContext().close();
  }

  const missing = await openPage(`?song=${SITE}/missing.s3m`);
  await phase(missing, 'ready');
  const missingSaid = await text(missing, '#status');
  assert.match(missingSaid, /The song at .*missing\.s3m could not be fetched: the server answered 404.*keeps its own song/);
  assert.equal(missingSaid.split('missing.s3m').length, 2, 'the address is said once');
  await missing.browserContext().close();

  // A configuration written by hand for a card at 300h, where no card of the virtual PC sits:
  // the show runs silent, and the page says so and names the button that chooses again.
  const silent = await openPage('?config=01c206070003&until=3');
  await phase(silent, 'ready');
  await silent.click('#overlay');
  await silent.waitForFunction(() => /"sound setup"/.test(document.getElementById('status').textContent), {timeout: 10_000});
  assert.match(await text(silent, '#status'), /asks for a Sound Blaster Pro at 300h.*silent/);
  await silent.browserContext().close();
});

const SONGS = '/usr/share/pachi/music';
test('a song brought to the page plays, or is refused on the page', {skip: !fs.existsSync(SONGS)}, async () => {
  // Dropped while the show runs: it starts again with that song, heard within 2 s of the music.
  const page = await openPage(`?config=${CONFIG}`);
  await phase(page, 'ready');
  await page.click('#overlay');
  await page.waitForFunction(() => window.korvadin.screen.pictures > 0);
  await drop(page, `${SITE}/small.s3m`, 'small.s3m');
  await page.waitForFunction(() => window.korvadin.runs === 2 && window.korvadin.phase === 'running', {timeout: 20_000});
  await page.waitForFunction(() => window.korvadin.speaker.loudest > 0.05 && window.korvadin.showSeconds < 2, {timeout: 20_000, polling: 50});
  await page.waitForFunction(() => /Playing small\.s3m/.test(document.getElementById('status').textContent), {timeout: 5000});

  // A text file, and a module too large for the player's memory, are refused and the show
  // keeps its song.
  for (const [file, said] of [['broken.s3m', /broken\.s3m cannot be the show's song: .*not an? .*module/], ['large.s3m', /large\.s3m cannot be the show's song: .*up to [0-9,]+ bytes/]]) {
    await drop(page, `${SITE}/${file}`, file);
    await page.waitForFunction((f) => document.getElementById('status').textContent.includes(f), {timeout: 5000}, file);
    assert.match(await text(page, '#status'), said);
    assert.equal(await page.evaluate(() => window.korvadin.runs), 2, 'the show goes on');
  }
  assert.deepEqual(page.problems, []);
  await page.browserContext().close();

  // ?song= with a song that fits: the page starts with it.
  const linked = await openPage(`?config=${CONFIG}&song=${SITE}/small.s3m`);
  await phase(linked, 'ready');
  await linked.click('#overlay');
  await linked.waitForFunction(() => window.korvadin.speaker.loudest > 0.05 && window.korvadin.showSeconds < 2, {timeout: 20_000, polling: 50});
  await linked.browserContext().close();
});
