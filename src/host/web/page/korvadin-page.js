// The web page of korvadin: loads the show, starts it on the viewer's click and is its screen,
// loudspeaker and keyboard. The show's C++ calls the functions of `page` below (see
// src/host/web/browser/page.h); the page calls korvadin_key, korvadin_stop and
// korvadin_prepare_song in return.
//
// Every run has a fresh copy of the module: the show keeps its machine, its player and its
// scenes' state in globals, as the DOS program kept them in its data segment, and a run that
// began where the last one ended would be silent and show other pictures. The WebAssembly is
// compiled once; a copy is instantiated from it in a few milliseconds, ready before it is needed.
import createKorvadin from './korvadin.js';
import {Keyboard, KeyPacer} from './keyboard.js';
import {menuKeysForTap, TEXT_SCREEN} from './menu-taps.js';
import {Screen} from './screen.js';
import {DEFAULT_CONFIG, configFromHex, readSettings, storedConfig, storeConfig} from './settings.js';
import {Speaker} from './speaker.js';
import {pageWordsFor, songFetchWords} from './words.js';

const SHOW_DIR = '/show';
const SHOTS_DIR = '/shots';
const DATA_FILES = ['korvadin.000', 'korvadin.001', 'korvadin.002'];
const CONFIG_PATH = `${SHOW_DIR}/korvadin.cfg`;

const $ = (id) => document.getElementById(id);
const settings = readSettings(location.search);
const screen = new Screen($('screen'), $('stage'));
const speaker = new Speaker(settings.latencyMs);
const keyboard = new Keyboard($('screen'), (code, press) => sendKey(code, press));
const pacer = new KeyPacer((code, press) => sendKey(code, press));
const touchFirst = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// What the page knows, for its own words and for tests (window.korvadin).
const state = {
  phase: 'loading',  // loading, ready, starting, running, ended, failed
  runs: 0,
  lastStatus: null,
  lastError: '',
  showSeconds: 0,
  readyMs: null,  // since the page began to load
  shots: {},      // ?shots=: the last run's pictures, PNG bytes by second
  screen,
  speaker,
};
window.korvadin = state;

let compiled = null;            // the show's WebAssembly, compiled once
let dataFiles = null;           // the bytes of the data files
let songBytes = null;           // the show's song: the built-in one or the viewer's
let songName = null;            // the viewer's song, until the show is heard playing it
let nextCopy = null;            // a fresh copy of the module for the next run
let running = null;             // the copy whose run is on
let setupNext = false;          // the next run shows the setup menus
let configNext = null;          // the next run's configuration, chosen on the page
let restartWhenEnded = false;   // a running show was stopped to start again
let runErrors = [];             // the run's error lines, in the page's words
let runOutput = '';             // what the show's program printed in the run

function say(text, isError = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', isError);
}

// The panel over the canvas between runs: what the show is, its buttons and the page's words.
function panel({message = null, start = null, quick = null, progress = null}) {
  $('intro').hidden = false;
  for (const [id, text] of [['message', message], ['progress', progress]]) {
    $(id).textContent = text ?? '';
    $(id).hidden = text === null;
  }
  for (const [id, text] of [['overlay', start], ['quick', quick]]) {
    $(id).textContent = text ?? '';
    $(id).hidden = text === null;
    $(id).disabled = text === null;
  }
}

function fail(text) {
  state.phase = 'failed';
  say(text, true);
  panel({message: text});
}

// Fetches the page's files, counting bytes against the total for the panel; files written .gz
// at build time are unpacked here.
async function fetchFiles(names) {
  const responses = await Promise.all(names.map(async (name) => {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`the server has no ${name} (HTTP ${response.status})`);
    return response;
  }));
  const total = responses.reduce((sum, response) => sum + Number(response.headers.get('Content-Length') || 0), 0);
  let loaded = 0;
  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
  const progress = () =>
    // (A server that packs the files again as it sends them gives no total of what arrives.)
    panel({progress: total >= loaded ? `Loading… ${megabytes(loaded)} of ${megabytes(total)} MB` : `Loading… ${megabytes(loaded)} MB`});
  return Promise.all(responses.map(async (response) => {
    const chunks = [];
    const reader = response.body.getReader();
    for (let part = await reader.read(); !part.done; part = await reader.read()) {
      chunks.push(part.value);
      loaded += part.value.length;
      progress();
    }
    return unpack(new Uint8Array(await new Blob(chunks).arrayBuffer()));
  }));
}

async function unpack(bytes) {
  if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
  const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(unpacked).arrayBuffer());
}

// A fresh copy of the show's module, with the functions its C++ calls. It plays one run.
function makeCopy() {
  const copy = {module: null, start: null, asked: null, used: false};
  const page = {
    waitForRun() {
      if (copy.used) return new Promise(() => {});  // its run is over: it sleeps until it is dropped
      copy.used = true;
      if (copy.asked !== null) return Promise.resolve(copy.asked);
      return new Promise((resolve) => (copy.start = resolve));
    },
    runEnded: (status, error) => runEnded(status, error),
    showTime: (seconds) => showTime(seconds),
    playSound: (samples) => speaker.play(samples),
    soundAhead: () => speaker.full(),
    soundRoom: () => speaker.room(),
    pictureWanted: () => screen.wanted(),
    showPicture: (rgba, width, height) =>
      screen.offer(() => new Uint8ClampedArray(copy.module.HEAPU8.buffer, rgba, width * height * 4), width, height),
    fileWritten(path) {
      if (path === CONFIG_PATH && !settings.test) storeConfig(copy.module.FS.readFile(path));
    },
  };
  copy.ready = createKorvadin({
    page,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
    print: (line) => (runOutput += `${line}\n`),
    printErr: (line) => {
      console.warn(line);
      runErrors.push(pageWordsFor(line));
      say(runErrors.join(' '), true);
    },
  }).then((module) => {
    copy.module = module;
    module.FS.mkdir(SHOW_DIR);
    module.FS.mkdir(SHOTS_DIR);
    DATA_FILES.forEach((name, i) => module.FS.writeFile(`${SHOW_DIR}/${name}`, dataFiles[i]));
    return copy;
  });
  return copy;
}

// The arguments of the copy's run, after its files are in place.
function prepareRun(module) {
  const fs = module.FS;
  fs.writeFile(`${SHOW_DIR}/korvadin.000`, songBytes);
  const config = configNext ?? settings.config ?? (settings.test ? null : storedConfig());
  if (configNext && !settings.test) storeConfig(configNext);
  configNext = null;
  if (config) fs.writeFile(CONFIG_PATH, config);
  const args = ['--dir', SHOW_DIR];
  if (settings.test) args.push('--headless');
  if (settings.until !== null) args.push('--until', settings.until);
  if (settings.keys !== null) args.push('--keys', settings.keys);
  for (const seconds of settings.test ? settings.shots : []) args.push('--shot', `${seconds}:${SHOTS_DIR}/${seconds}.png`);
  if (setupNext && config) args.push('--setup');
  setupNext = false;
  return args;
}

async function begin() {
  if (state.phase === 'running' || state.phase === 'starting' || !nextCopy) return;
  state.phase = 'starting';  // a second click while the audio opens starts nothing more
  $('intro').hidden = true;
  if (!settings.test && !speaker.context) {
    if (!(await speaker.open())) say(`The browser gives the page no sound (${speaker.problem}); the show runs without it.`, true);
  }
  let copy;
  try {
    copy = await nextCopy.ready;
  } catch (error) {
    fail(`The show could not start: ${error.message || error}. Reloading the page may help.`);
    return;
  }
  nextCopy = null;
  running = copy;
  state.phase = 'running';
  state.shots = {};
  ++state.runs;
  runErrors = [];
  runOutput = '';
  speaker.startRun();
  screen.startRun();
  $('screen').focus();
  const args = prepareRun(copy.module).join('\n');
  if (copy.start) copy.start(args);
  else copy.asked = args;  // the copy is still starting up
}

function showTime(seconds) {
  state.showSeconds = seconds;
  // The viewer's song is announced once it is heard (or, without sound, once the show runs on).
  if (songName && (speaker.loudest > 0 || (!speaker.node && seconds > 1))) {
    say(`Playing ${songName} as the show's song.`);
    songName = null;
  }
}

function runEnded(status, error) {
  const copy = running;
  running = null;
  speaker.endRun();
  screen.draw();
  keyboard.releaseAll();
  pacer.clear();
  state.lastStatus = status;
  state.lastError = error;
  state.phase = error ? 'failed' : 'ended';
  for (const seconds of settings.test ? settings.shots : []) {
    const path = `${SHOTS_DIR}/${seconds}.png`;
    if (copy.module.FS.analyzePath(path).exists) state.shots[seconds] = copy.module.FS.readFile(path);
  }
  nextCopy = makeCopy();  // the ended copy is dropped with its memory
  if (restartWhenEnded) {
    restartWhenEnded = false;
    begin();
    return;
  }
  const closing = runOutput.trim().split('\n').pop();
  $('closing').textContent = closing ? `The show says: “${closing}”` : '';
  $('closing').hidden = !closing;
  const trouble = error || runErrors.join(' ');
  if (trouble) say(trouble, true);
  if (error) panel({message: error});
  else panel({message: trouble || null, start: 'Watch it again'});
}

// Stops the running show and starts it again (a new song, the sound setup).
function restart() {
  if (state.phase === 'running') {
    restartWhenEnded = true;
    running.module._korvadin_stop();
  } else if (state.phase !== 'loading' && state.phase !== 'starting') {
    begin();
  }
}

// Calls a function of a copy with texts as C strings. (Emscripten's ccall cannot be used: while
// the show sleeps in the middle of its run, it takes every call for an asynchronous one.)
function callShow(module, exported, ...args) {
  const strings = [];
  const cArgs = args.map((arg) => {
    if (typeof arg !== 'string') return arg;
    const size = module.lengthBytesUTF8(arg) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(arg, pointer, size);
    strings.push(pointer);
    return pointer;
  });
  try {
    return exported(...cArgs);
  } finally {
    strings.forEach((pointer) => module._free(pointer));
  }
}

function sendKey(code, press) {
  if (!running) return false;
  return callShow(running.module, running.module._korvadin_key, code, press ? 1 : 0) !== 0;
}

// Checks a song the viewer brought and makes it the next run's; says why not when it cannot be.
async function takeSong(bytes, name) {
  const copy = running ?? (await nextCopy.ready);
  const module = copy.module;
  module.FS.writeFile('/incoming.s3m', bytes);
  // Judged for the card the next run plays on (its player's memory depends on it), or before
  // the menus have chosen one, for the card that needs the most.
  const config = configNext ?? settings.config ?? storedConfig();
  const deviceByte = config ? config[1] : -1;
  const answer = module.UTF8ToString(callShow(module, module._korvadin_prepare_song, '/incoming.s3m', '/song.s3m', deviceByte));
  const [verdict, ...lines] = answer.split('\n');
  if (verdict !== 'ok') {
    const reason = lines.join(' ').replace(/([^.!?])$/, '$1.');
    say(`${name} cannot be the show's song: ${reason} The show keeps its own song.`, true);
    return false;
  }
  songBytes = module.FS.readFile('/song.s3m');
  songName = name;
  const notices = lines.length ? ` ${lines.join(' ')}` : '';
  say(state.phase === 'running' ? `Starting again with ${name}…${notices}` : `${name} will be the show's song.${notices}`);
  return true;
}

async function takeFile(file) {
  if (!file) return;
  if (!nextCopy && !running) {
    say(`The show is still loading: bring ${file.name} again once it has loaded.`, true);
    return;
  }
  // A running show starts again with the new song; otherwise it waits for the click.
  if ((await takeSong(new Uint8Array(await file.arrayBuffer()), file.name)) && state.phase === 'running') restart();
}

// A tap or click on the canvas: on the setup menus (text mode) it chooses the line tapped.
function tapped(event) {
  const canvas = $('screen');
  if (!running || canvas.width !== TEXT_SCREEN.width) return;
  const box = canvas.getBoundingClientRect();
  const x = ((event.clientX - box.left) * canvas.width) / box.width;
  const y = ((event.clientY - box.top) * canvas.height) / box.height;
  const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const keys = menuKeysForTap(rgba, x, y);
  if (keys) pacer.type(keys);
}

function wireThePage() {
  $('overlay').addEventListener('click', () => begin());
  $('quick').addEventListener('click', () => {
    configNext = configFromHex(DEFAULT_CONFIG.hex);
    begin();
  });
  $('fullscreen').addEventListener('click', () => screen.toggleFullScreen());
  $('setup').addEventListener('click', () => {
    setupNext = true;
    restart();
  });
  $('song-file').addEventListener('change', (event) => {
    takeFile(event.target.files[0]);
    event.target.value = '';  // the same file again is a new choice
  });
  $('screen').addEventListener('click', tapped);
  $('screen').addEventListener('blur', () => keyboard.releaseAll());
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.altKey && state.phase === 'running') {  // the page's own key, as in the window
      screen.toggleFullScreen();
      event.preventDefault();
      return;
    }
    keyboard.down(event);
  });
  document.addEventListener('keyup', (event) => keyboard.up(event));
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    takeFile(event.dataTransfer?.files?.[0]);
  });
}

// The start buttons: on a first visit with a touch screen, one tap plays on a card every
// browser plays; the menus stay a button away.
function offerStart() {
  const firstVisit = !settings.config && !storedConfig();
  if (touchFirst && firstVisit) {
    panel({start: 'Choose the sound card', quick: `Play (${DEFAULT_CONFIG.says})`});
  } else {
    panel({start: firstVisit ? 'Start: choose the sound card' : 'Start the show'});
  }
}

async function load() {
  wireThePage();
  if (settings.errors.length) {
    fail(`This page's address asks for something it cannot do: ${settings.errors.join('; ')}.`);
    return;
  }
  try {
    const [wasm, ...data] = await fetchFiles(['korvadin.wasm', ...DATA_FILES].map((name) => `${name}.gz`));
    compiled = await WebAssembly.compile(wasm);
    dataFiles = data;
    songBytes = data[0];
    nextCopy = makeCopy();
    await nextCopy.ready;
  } catch (error) {
    fail(`The show could not be loaded: ${error.message || error}.`);
    return;
  }
  if (settings.song) {
    try {
      const response = await fetch(settings.song);
      if (!response.ok) say(`${songFetchWords(settings.song, null, response)} The show keeps its own song.`, true);
      else await takeSong(await unpack(new Uint8Array(await response.arrayBuffer())), settings.song.split('/').pop());
    } catch (error) {
      say(`${songFetchWords(settings.song, error)} The show keeps its own song.`, true);
    }
  }
  state.readyMs = performance.now();
  state.phase = 'ready';
  if (settings.test) begin();
  else offerStart();
}

load();
