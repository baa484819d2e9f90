// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page around kestrel4: the canvas at its scale, the keys, taps and gamepads, the focus,
// fullscreen, screenshots, recordings, the speed control and Share, the console line (#status) and
// the hint. The program (kestrel4.js, or kestrel4-jspi.js) calls the functions of kestrelPage from
// its waits.
'use strict';

// Where the browser suspends WebAssembly itself (JSPI), the program's build without Asyncify: its
// three waits are imports that suspend on the promise they return, and its run a promise. It
// draws the triangle in half the time of the build whose every function Asyncify instruments,
// which every other browser runs.
const kestrelSuspends = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';
const kestrelBuild = kestrelSuspends ? 'kestrel4-jspi' : 'kestrel4';

const kestrelPage = (() => {
  const canvas = document.getElementById('screen');  // the program's exact picture
  const context = canvas.getContext('2d', { alpha: false });
  const view = document.getElementById('view');  // the picture at a scale that is no whole one
  const viewContext = view.getContext('2d', { alpha: false });
  const wholeStep = document.createElement('canvas');  // sharp-bilinear's nearest-neighbour step
  const wholeStepContext = wholeStep.getContext('2d', { alpha: false });
  const frame = document.getElementById('frame');
  const status = document.getElementById('status');
  const hint = document.getElementById('hint');
  const runAgain = document.getElementById('run-again');
  const recordButton = document.getElementById('record');
  const touch = window.matchMedia('(any-pointer: coarse)').matches;

  // What the tests and the benchmark read: counts and times (performance.now) of the page's work.
  const record = { build: kestrelBuild, runs: 0, presents: 0, waits: 0, turns: 0, padPolls: 0, warmUps: 0,
    lastKeyTime: 0, lastPresentTime: 0, firstWaitTime: 0 };
  let running = false;
  let output = '';  // the run's standard output
  let wake = null;  // resolves the sleep of a wait
  let recordingChunks = null;  // the GIF's bytes so far while recording, else null
  let viewScale = 0;  // 0 while the canvas itself is shown
  let lastEnd = null;  // how the last run ended, { exitCode, paceRefused }; null before it and during a run
  let pressRepeats = false;  // the key press that reaches keyForProgram is a held key's repeat
  let loadFailure = '';  // why the program cannot run at all
  // A browser loads no WebAssembly from a file: the page needs a web server.
  const openedAsFile = window.location.protocol === 'file:';

  // The console's text, then what the run does: drawing, waiting for a key, ended.
  let statusFrame = 0;  // the frame that is to show "drawing", 0 for none
  function showStatus(line) {
    cancelAnimationFrame(statusFrame);
    statusFrame = 0;
    status.textContent = (output.replace(/\r/g, '') + line).trim();
  }

  // On the way from a key back into the run the status waits for the next frame: written at once
  // it made the drawing start 0.02 ms later.
  function showStatusNextFrame(line) {
    if (statusFrame === 0) statusFrame = requestAnimationFrame(() => showStatus(line));
  }

  // The address without its pace: a wrong pace's way out.
  const fullSpeedLink = document.createElement('a');
  fullSpeedLink.textContent = 'Run it at full speed';

  function showHint() {
    if (loadFailure) hint.textContent = loadFailure;
    else if (lastEnd?.paceRefused) {
      const address = new URL(window.location.href);
      address.searchParams.delete('pace');
      fullSpeedLink.href = address.href;
      hint.replaceChildren('The address asks for a pace that is no whole number of lines a second from 1 to ' +
        '1000000 (such as ?pace=2000). ', fullSpeedLink, '.');
    } else if (lastEnd && touch) hint.textContent = 'The run has ended: a tap on the picture, a key or Run again runs it once more.';
    else if (lastEnd) hint.textContent = 'The run has ended: a key or Run again runs it once more.';
    else if (!pictureHasFocus() && document.hasFocus()) hint.textContent = 'The keys are the page\'s: Escape, or a click on the picture, gives them back to the program.';
    else if (!pictureHasFocus() && !touch) hint.textContent = 'Click the picture to give it the keys: then each prompt waits for one, and a key while the triangle is drawn ends the run.';
    else if (touch) hint.textContent = 'Tap or press a key: each prompt waits for one, and one while the triangle is drawn ends the run.';
    else hint.textContent = 'Press a key: each prompt waits for one, and a key while the triangle is drawn ends the run.';
  }

  // The canvas's text alternative: the words on the screen now, none while a figure is drawn.
  function showWords(bytes) {
    const words = utf8.decode(bytes).split('\n').join('. ');
    const label = words ? `KESTREL4's screen: ${words}` : "KESTREL4's screen";
    canvas.setAttribute('aria-label', label);
    view.setAttribute('aria-label', label);
  }

  // The picture's size comes with it: the program's surface is the one source. One ImageData over
  // the program's pixels, made again only when they move: a new one each present cost 0.01-0.03 ms.
  let image = null;
  function present(bytes, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    const data = image?.data;
    if (!data || data.buffer !== bytes.buffer || data.byteOffset !== bytes.byteOffset || image.width !== width ||
        image.height !== height)
      image = new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length), width, height);
    context.putImageData(image, 0, 0);
    drawView();
    record.presents += 1;
    record.lastPresentTime = performance.now();
  }

  // A wait sleeps on this alone: no timer and no frame callback wakes the page at a prompt.
  function sleepUntilKey() {
    record.waits += 1;
    if (record.waits === 1) record.firstWaitTime = performance.now();
    showStatus('waiting for a key');
    if (record.waits === 1) afterFirstPaint();
    return new Promise((resolve) => { wake = resolve; }).then(() => showStatusNextFrame('drawing'));
  }

  // Once the first prompt is painted: the service worker, which registered as the page loaded
  // competed with the WebAssembly's compile (+9 ms on 2 cores, +39 on one), and the warm-up of the
  // triangle's code while the prompt waits. Offline after one visit; a service worker needs a
  // secure context (127.0.0.1 or HTTPS).
  let painted = false;
  function afterFirstPaint() {
    if (painted) return;
    painted = true;
    requestAnimationFrame(() => setTimeout(() => {
      if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js').catch(() => {});
      record.warmUps += Module._kestrel_warm_up();
    }, 0));
  }

  // A message to itself gives the browser its turn without a timer's 4 ms floor.
  const turns = new MessageChannel();
  let endOfTurn = null;
  turns.port1.onmessage = () => endOfTurn();
  function yieldToBrowser() {
    record.turns += 1;
    return new Promise((resolve) => { endOfTurn = resolve; turns.port2.postMessage(0); });
  }

  function sleep(milliseconds) {
    return new Promise((resolve) => setTimeout(resolve, milliseconds));
  }

  // The console's words, UTF-8 from the program's side (which knows what its bytes show).
  const utf8 = new TextDecoder();
  function writeText(bytes) {
    output += utf8.decode(bytes);
    showStatus('');
  }

  function ringBell() {
    status.classList.add('bell');
    setTimeout(() => status.classList.remove('bell'), 150);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else frame.requestFullscreen().catch(() => {});
  }

  // kestrel4-NNNN.EXTENSION, numbered from 1 for each kind of file and on across loads: the last
  // number is kept in the site's storage, so that files from two loads never take one name. Where
  // the page may keep nothing (storage off, a sandboxed iframe) the load's start time goes into
  // the name instead.
  const loadTime = new Date();
  const numbersOfThisLoad = new Map();
  function downloadName(extension) {
    const digits = (value, count) => String(value).padStart(count, '0');
    const key = `kestrel4-last-${extension}`;
    try {
      const stored = window.localStorage.getItem(key) ?? '';
      const number = (/^[0-9]{1,9}$/.test(stored) ? Number(stored) : 0) + 1;
      window.localStorage.setItem(key, String(number));
      return `kestrel4-${digits(number, 4)}.${extension}`;
    } catch {
      const number = (numbersOfThisLoad.get(extension) ?? 0) + 1;
      numbersOfThisLoad.set(extension, number);
      const t = loadTime;
      const stamp = `${t.getFullYear()}${digits(t.getMonth() + 1, 2)}${digits(t.getDate(), 2)}-` +
        `${digits(t.getHours(), 2)}${digits(t.getMinutes(), 2)}${digits(t.getSeconds(), 2)}`;
      return `kestrel4-${stamp}-${digits(number, 4)}.${extension}`;
    }
  }

  function offerDownload(blob, extension) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = downloadName(extension);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The exact picture that the canvas holds, as the program's own 4-bit palette PNG: the program
  // packs its rows (compressScreenshot), the browser's deflate makes their zlib stream, and the
  // program wraps that into the file (offerScreenshot). Without CompressionStream (Firefox before
  // 113) the canvas's own PNG, of the same pixels.
  function saveScreenshot() {
    if (Module.calledRun) Module._kestrel_screenshot();
  }

  async function compressScreenshot(rows) {
    if (typeof CompressionStream !== 'function') {
      canvas.toBlob((blob) => offerScreenshot(blob), 'image/png');
      return;
    }
    const stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
    Module.HEAPU8.set(compressed, Module._kestrel_screenshot_space(compressed.length));
    Module._kestrel_offer_screenshot();
  }

  function offerScreenshot(file) {
    offerDownload(new Blob([file], { type: 'image/png' }), 'png');
  }

  // A recording, as the window's: the mark in the tab's title and on the button, never in the file.
  function showRecording(on) {
    document.title = on ? 'KESTREL4 \u25CF REC' : 'KESTREL4';
    recordButton.textContent = on ? '\u25CF Stop recording' : 'Record';
    recordButton.setAttribute('aria-pressed', String(on));
  }

  function recordingStarted() {
    recordingChunks = [];
    showRecording(true);
  }

  function recordingBytes(bytes) {
    recordingChunks?.push(bytes);
  }

  // The whole GIF: the button pressed again, or the end of the run.
  function recordingFinished() {
    const blob = new Blob(recordingChunks ?? [], { type: 'image/gif' });
    recordingChunks = null;
    showRecording(false);
    offerDownload(blob, 'gif');
  }

  // Straight to the export, as a key is (see keyDown); only while a run goes on.
  function toggleRecording() {
    if (running) Module._kestrel_record(recordingChunks ? 0 : 1);
  }

  // The window's rule in device pixels (placePicture's wholeNearFit; tests/whole_scale_sizes.tsv
  // holds both to the same sizes): the largest whole scale while it is at least 90 % of the fit's,
  // else the fit. A whole scale shows the canvas itself, sharp. Any other shows #view: a
  // fractional scale sharp-bilinear (nearest-neighbour to the next whole multiple, then one smooth
  // step to the exact size), one under 1 a smooth scale down, which drops no column of a glyph.
  function scaleWithin(deviceWidth, deviceHeight) {
    const fit = Math.min(deviceWidth / canvas.width, deviceHeight / canvas.height);
    const whole = Math.floor(fit);
    // In whole numbers, as the window's: 10 × whole ≥ 9 × the width's or the height's fit.
    const nearTheFit = 10 * whole * canvas.width >= 9 * deviceWidth || 10 * whole * canvas.height >= 9 * deviceHeight;
    return whole >= 1 && nearTheFit ? whole : fit;
  }

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const scale = scaleWithin(frame.clientWidth * ratio, frame.clientHeight * ratio);
    const whole = Number.isInteger(scale);
    const shown = whole ? canvas : view;
    const deviceWidth = Math.max(1, Math.round(canvas.width * scale));
    const deviceHeight = Math.max(1, Math.round(canvas.height * scale));
    canvas.hidden = !whole;
    view.hidden = whole;
    // Centred on whole device pixels, counted from the frame's edge, past its focus border: a
    // picture half a pixel off is blurred at any scale.
    const centred = (border, room, size) => (Math.floor(border + (room - size) / 2) - border) / ratio;
    shown.style.width = `${deviceWidth / ratio}px`;
    shown.style.height = `${deviceHeight / ratio}px`;
    shown.style.marginLeft = `${centred(frame.clientLeft * ratio, frame.clientWidth * ratio, deviceWidth)}px`;
    shown.style.marginTop = `${centred(frame.clientTop * ratio, frame.clientHeight * ratio, deviceHeight)}px`;
    viewScale = whole ? 0 : scale;
    if (!whole && (view.width !== deviceWidth || view.height !== deviceHeight)) {
      view.width = deviceWidth;
      view.height = deviceHeight;
    }
    drawView();
  }

  function drawView() {
    if (viewScale === 0) return;
    let source = canvas;
    if (viewScale > 1) {
      const multiple = Math.ceil(viewScale);
      if (wholeStep.width !== canvas.width * multiple || wholeStep.height !== canvas.height * multiple) {
        wholeStep.width = canvas.width * multiple;
        wholeStep.height = canvas.height * multiple;
      }
      wholeStepContext.imageSmoothingEnabled = false;
      wholeStepContext.drawImage(canvas, 0, 0, wholeStep.width, wholeStep.height);
      source = wholeStep;
    }
    viewContext.imageSmoothingEnabled = true;
    viewContext.imageSmoothingQuality = viewScale > 1 ? 'low' : 'high';
    viewContext.drawImage(source, 0, 0, view.width, view.height);
  }

  // A key for the program, after it is queued: it wakes a wait. After a run's end a key (not a
  // held key's repeat) runs the program again, once the key's own call has returned; before the
  // first run the browser keeps it.
  function keyForProgram() {
    if (!running) {
      if (!lastEnd || pressRepeats) return false;
      lastEnd = null;
      queueMicrotask(() => run());
      return true;
    }
    record.lastKeyTime = performance.now();
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
    return true;
  }

  // Straight to the export: this emscripten's ccall, called while a run is suspended in a wait,
  // would take the call for the run's own end. The code names are plain ASCII. Whether the page
  // took the key: the program's side has queued it, or done the page's own action.
  function keyDown(code, modifiers, repeat, character) {
    if (!/^[A-Za-z0-9]{1,31}$/.test(code)) return false;
    pressRepeats = repeat;
    const stack = Module.stackSave();
    const text = Module.stackAlloc(code.length + 1);
    for (let at = 0; at < code.length; at += 1) Module.HEAPU8[text + at] = code.charCodeAt(at);
    Module.HEAPU8[text + code.length] = 0;
    try {
      const { shift, ctrl, alt, meta, capsLock, numLock } = modifiers;
      return Module._kestrel_key_down(text, shift, ctrl, alt, meta, capsLock, numLock, repeat, character) === 1;
    } finally {
      Module.stackRestore(stack);
    }
  }

  // The keys are the program's while the picture has the focus (it has it from the start). Tab
  // takes the focus on to the buttons, as a page must let it; Escape brings it back.
  const pictureHasFocus = () => document.activeElement === frame;
  function focusPicture() {
    frame.focus({ preventScroll: true });
  }

  function onKeyDown(event) {
    const runAgainAfterTheEnd = lastEnd !== null && document.activeElement === runAgain;
    if (!pictureHasFocus() && !runAgainAfterTheEnd) {
      const plainEscape = event.code === 'Escape' && !event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey;
      if (plainEscape) {
        focusPicture();
        event.preventDefault();
      }
      return;
    }
    if (!Module.calledRun) return;
    // AltGr types the layout's character; some systems report it as Ctrl+Alt.
    const altGraph = event.getModifierState('AltGraph');
    const modifiers = { shift: event.shiftKey, ctrl: event.ctrlKey && !altGraph, alt: event.altKey && !altGraph,
      meta: event.metaKey, capsLock: event.getModifierState('CapsLock'), numLock: event.getModifierState('NumLock') };
    const characters = [...event.key];
    const character = event.key === 'Dead' ? -1 : characters.length === 1 ? characters[0].codePointAt(0) : 0;
    if (keyDown(event.code, modifiers, event.repeat, character)) event.preventDefault();
  }

  // A tap (touch or pen) on the picture or its surround is the space bar's pair, (32, 0x39), by
  // the keyboard's own path. A mouse click is not: on a desktop it focuses or selects, and the
  // window answers no click either; the keyboard is there.
  const noModifiers = { shift: false, ctrl: false, alt: false, meta: false, capsLock: false, numLock: false };
  function onPointerDown(event) {
    focusPicture();
    if (event.pointerType === 'mouse' || !event.isPrimary || !Module.calledRun) return;
    if (keyDown('Space', noModifiers, false, 32)) event.preventDefault();
  }

  // A gamepad's button is the space bar, as a tap is. The Gamepad API has no button events: the
  // pads are polled once a frame, only while one is connected, so that without one the page
  // still sleeps at a prompt. Where a permission policy forbids gamepads the poll stops.
  let padButtonsHeld = new Set();  // "pad index:button index" of the buttons down at the last poll
  let padPolling = false;
  function connectedPads() {
    try {
      return [...navigator.getGamepads()].filter((pad) => pad !== null && pad.connected);
    } catch {
      return [];  // forbidden here
    }
  }
  function pollPads() {
    const pads = connectedPads();
    padPolling = pads.length > 0;
    if (!padPolling) {
      padButtonsHeld = new Set();
      return;
    }
    record.padPolls += 1;
    const held = new Set();
    for (const pad of pads) {
      pad.buttons.forEach((button, index) => { if (button.pressed) held.add(`${pad.index}:${index}`); });
    }
    const pressed = [...held].some((button) => !padButtonsHeld.has(button));
    padButtonsHeld = held;
    if (pressed && Module.calledRun) keyDown('Space', noModifiers, false, 32);
    requestAnimationFrame(pollPads);
  }
  function onPadConnected() {
    if (!padPolling) pollPads();
  }

  // The address's pace as UTF-8 bytes, NULs and all, cut at a length that no pace needs: the
  // program copies it onto its stack, and a wrong one comes back whole in the refusal line.
  const longestPace = 32;  // characters
  function paceOfAddress() {
    const value = new URLSearchParams(window.location.search).get('pace') ?? '';
    const kept = Array.from(value.slice(0, 2 * longestPace)).slice(0, longestPace).join('');
    return { bytes: new TextEncoder().encode(kept), cut: kept.length < value.length };
  }

  const wrongUsageExitCode = 2;  // kestrel_run's for a pace that it refuses

  // The speed control shows the address's pace and writes its choice into the address, so that
  // the link shares it; a run going on takes it from its next line. A pace that is no whole
  // number in range stays the program's to refuse.
  const speed = document.getElementById('speed');
  const fastestPace = 1000000;  // the program's own limit, desktop::fastestPace
  function showPaceOfAddress() {
    const value = new URLSearchParams(window.location.search).get('pace') ?? '';
    if (value !== '' && !(/^[1-9][0-9]{0,6}$/.test(value) && Number(value) <= fastestPace)) return;
    if (![...speed.options].some((option) => option.value === value))
      speed.add(new Option(`${Number(value).toLocaleString('en')} lines/s`, value));
    speed.value = value;
  }

  let speedByPointer = false;
  function onSpeedChange() {
    const address = new URL(window.location.href);
    if (speed.value) address.searchParams.set('pace', speed.value);
    else address.searchParams.delete('pace');
    window.history.replaceState(null, '', address.href);
    if (running) Module._kestrel_pace(Number(speed.value));
    if (lastEnd) lastEnd.paceRefused = false;  // the address has a pace that the program takes
    showHint();
    if (speedByPointer) focusPicture();
    speedByPointer = false;
  }

  // The link to this page as it is now, with its pace (not ?record: that is the sharer's own):
  // the system's share sheet where the browser has one, else the link copied.
  const shareButton = document.getElementById('share');
  let shareShown = 0;
  function showOnShare(text) {
    shareButton.textContent = text;
    const shown = ++shareShown;
    setTimeout(() => { if (shown === shareShown) shareButton.textContent = 'Share'; }, 2000);
  }
  async function share() {
    const address = new URL(window.location.href);
    address.searchParams.delete('record');
    if (navigator.share) {
      try {
        await navigator.share({ title: 'KESTREL4', url: address.href });
      } catch {
        // dismissed, or the sheet is not allowed here: nothing to say
      }
      return;
    }
    try {
      await navigator.clipboard.writeText(address.href);
      showOnShare('Link copied');
    } catch {
      showOnShare('Not copied');
      hint.textContent = `The link to share: ${address.href}`;
    }
  }

  // ?record=1 records each run from its first present.
  const recordsFromTheStart = new URLSearchParams(window.location.search).get('record') === '1';

  // One run of the program, its exit code when it ends. JSPI's run is the export wrapped as a
  // promise, not ccall: ccall would give the pace's stack space back at the run's first wait.
  let suspendingRun = null;
  async function runProgram(paceBytes, paceCut, recordIt) {
    if (!kestrelSuspends) {
      return Module.ccall('kestrel_run', 'number', ['array', 'number', 'number', 'number'],
        [paceBytes, paceBytes.length, paceCut, recordIt], { async: true });
    }
    suspendingRun ??= WebAssembly.promising(Module.asm.kestrel_run);
    const stack = Module.stackSave();
    try {
      const pace = Module.stackAlloc(paceBytes.length);
      Module.HEAPU8.set(paceBytes, pace);
      return await suspendingRun(pace, paceBytes.length, paceCut, recordIt);
    } finally {
      Module.stackRestore(stack);
    }
  }

  async function run() {
    if (loadFailure) return;
    running = true;
    lastEnd = null;
    if (document.activeElement === runAgain || document.activeElement === fullSpeedLink) focusPicture();
    runAgain.disabled = true;
    recordButton.disabled = false;
    output = '';
    record.runs += 1;
    record.waits = 0;
    showStatus('drawing');
    showHint();
    showWords(new Uint8Array());
    const pace = paceOfAddress();
    const exitCode = await runProgram(pace.bytes, pace.cut ? 1 : 0, recordsFromTheStart ? 1 : 0);
    running = false;
    recordButton.disabled = true;
    wake = null;
    // The next step in sight: out of fullscreen, the status, and the focus on the way on (in an
    // iframe only while the page has the focus: a guest takes none).
    lastEnd = { exitCode, paceRefused: exitCode === wrongUsageExitCode && pace.bytes.length > 0 };
    // Out of fullscreen first: the browser gives the focus back to the picture as it leaves.
    if (document.fullscreenElement) await document.exitFullscreen().catch(() => {});
    showStatus(`ended with exit code ${exitCode}`);
    runAgain.disabled = false;
    showHint();
    if (document.hasFocus()) (lastEnd.paceRefused ? fullSpeedLink : runAgain).focus({ preventScroll: true });
  }

  // The program cannot run: opened from a file, or its loading failed.
  function cannotRun(reason, line) {
    if (loadFailure) return;
    loadFailure = reason;
    showStatus(line);
    showHint();
  }

  document.addEventListener('keydown', onKeyDown);
  frame.addEventListener('pointerdown', onPointerDown);
  window.addEventListener('gamepadconnected', onPadConnected);
  // The frame's size, not only the window's: the bar under it changes height with its words.
  new ResizeObserver(fitCanvas).observe(frame);
  window.addEventListener('resize', fitCanvas);  // a new device pixel ratio changes no CSS size
  document.addEventListener('fullscreenchange', fitCanvas);
  // A button pressed by a pointer hands the keys straight back to the picture; one pressed by
  // Enter or Space keeps the focus, for the next button. A run and fullscreen need the keys.
  function onButton(button, action, keysToPicture = false) {
    button.addEventListener('click', (event) => {
      action();
      if (keysToPicture || event.detail > 0) focusPicture();
    });
  }
  onButton(runAgain, () => run(), true);
  onButton(document.getElementById('fullscreen'), toggleFullscreen, true);
  onButton(document.getElementById('screenshot'), saveScreenshot);
  onButton(recordButton, toggleRecording);
  onButton(shareButton, share);
  speed.addEventListener('pointerdown', () => { speedByPointer = true; });
  speed.addEventListener('keydown', () => { speedByPointer = false; });
  speed.addEventListener('change', onSpeedChange);
  showPaceOfAddress();
  frame.addEventListener('focus', showHint);
  frame.addEventListener('blur', showHint);
  if (openedAsFile) {
    cannotRun('This page needs a web server: a browser loads no program from a file. In the source tree ' +
      'scripts/web builds the page and serves it on http://127.0.0.1:8000/; any static web server serving ' +
      'build-web/ will do.', 'cannot run from a file');
  }
  fitCanvas();
  // In another page's iframe the keys stay that page's until a click or a tap: a guest takes none.
  if (window.self === window.top) focusPicture();
  showHint();

  return { record, present, sleepUntilKey, yieldToBrowser, sleep, writeText, ringBell, keyForProgram, toggleFullscreen,
    saveScreenshot, compressScreenshot, offerScreenshot, showWords, recordingStarted, recordingBytes, recordingFinished, run,
    scaleWithin, cannotRun };
})();

var Module = {
  onRuntimeInitialized: () => kestrelPage.run(),
  onAbort: () => kestrelPage.cannotRun('The program could not be loaded, or stopped: reload the page to try again.',
    'stopped'),
};

// JSPI's build: its three waits (the glue's functions of these names) suspend the run.
function kestrelInstantiateSuspending(imports, receiveInstance) {
  const waits = [webSleepUntilKey, webYield, webSleep];
  let wrapped = 0;
  for (const module of Object.values(imports)) {
    for (const [name, value] of Object.entries(module)) {
      if (!waits.includes(value)) continue;
      module[name] = new WebAssembly.Suspending(value);
      wrapped += 1;
    }
  }
  const wasm = `${kestrelBuild}.wasm`;
  if (wrapped !== waits.length) {
    Module.onAbort(`${wasm}: its imports name ${wrapped} of the ${waits.length} waits`);
    return {};
  }
  WebAssembly.instantiateStreaming(fetch(wasm, { credentials: 'same-origin' }), imports)
    .then(({ instance, module }) => receiveInstance(instance, module), (reason) => Module.onAbort(reason));
  return {};
}
if (kestrelSuspends) Module.instantiateWasm = kestrelInstantiateSuspending;

// The program's build, with its WebAssembly fetched at once beside its glue.
(() => {
  const preload = document.createElement('link');
  Object.assign(preload, { rel: 'preload', href: `${kestrelBuild}.wasm`, as: 'fetch', type: 'application/wasm',
    crossOrigin: 'anonymous' });
  const program = document.createElement('script');
  program.src = `${kestrelBuild}.js`;
  document.head.append(preload, program);
})();
