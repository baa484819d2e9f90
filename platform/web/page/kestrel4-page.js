// The page around kestrel4: the canvas at its scale, the keys, fullscreen, screenshots, and the
// console line (#status). kestrel4.js calls the functions of kestrelPage from its waits.
'use strict';

const kestrelPage = (() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = document.getElementById('frame');
  const status = document.getElementById('status');
  const runAgain = document.getElementById('run-again');

  // What the tests and the benchmark read: counts and times (performance.now) of the page's work.
  const record = { runs: 0, presents: 0, waits: 0, turns: 0, lastKeyTime: 0, lastPresentTime: 0, firstWaitTime: 0 };
  let running = false;
  let output = '';  // the run's standard output
  let wake = null;  // resolves the sleep of a wait
  let screenshots = 0;

  function showStatus(line) {
    status.textContent = (output.replace(/\r/g, '') + line).trim();
  }

  // The picture's size comes with it: the program's surface is the one source.
  function present(bytes, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitCanvas();
    }
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    record.presents += 1;
    record.lastPresentTime = performance.now();
  }

  // A wait sleeps on this alone: no timer and no frame callback wakes the page at a prompt.
  function sleepUntilKey() {
    record.waits += 1;
    if (record.waits === 1) record.firstWaitTime = performance.now();
    return new Promise((resolve) => { wake = resolve; });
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

  // The exact picture that the canvas holds.
  function saveScreenshot() {
    canvas.toBlob((blob) => {
      screenshots += 1;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `kestrel4-${String(screenshots).padStart(4, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'image/png');
  }

  // The largest whole scale in device pixels; below 2 the picture fits the area instead.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const area = { width: frame.clientWidth * ratio, height: frame.clientHeight * ratio };
    const fit = Math.min(area.width / canvas.width, area.height / canvas.height);
    const scale = fit >= 2 ? Math.floor(fit) : fit;
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
  }

  // A key for the program, after it is queued: it wakes a wait. Outside a run the browser keeps it.
  function keyForProgram() {
    if (!running) return false;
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
    const stack = Module.stackSave();
    const text = Module.stackAlloc(code.length + 1);
    for (let at = 0; at < code.length; at += 1) Module.HEAPU8[text + at] = code.charCodeAt(at);
    Module.HEAPU8[text + code.length] = 0;
    try {
      const { shift, ctrl, alt, capsLock, numLock } = modifiers;
      return Module._kestrel_key_down(text, shift, ctrl, alt, capsLock, numLock, repeat, character) === 1;
    } finally {
      Module.stackRestore(stack);
    }
  }

  function onKeyDown(event) {
    if (!Module.calledRun) return;
    // AltGr types the layout's character; some systems report it as Ctrl+Alt.
    const altGraph = event.getModifierState('AltGraph');
    const modifiers = { shift: event.shiftKey, ctrl: event.ctrlKey && !altGraph, alt: event.altKey && !altGraph,
      capsLock: event.getModifierState('CapsLock'), numLock: event.getModifierState('NumLock') };
    const characters = [...event.key];
    const character = event.key === 'Dead' ? -1 : characters.length === 1 ? characters[0].codePointAt(0) : 0;
    if (keyDown(event.code, modifiers, event.repeat, character)) event.preventDefault();
  }

  // The address's pace as UTF-8 bytes, NULs and all, cut at a length that no pace needs: the
  // program copies it onto its stack, and a wrong one comes back whole in the refusal line.
  const longestPace = 32;  // characters
  function paceOfAddress() {
    const value = new URLSearchParams(window.location.search).get('pace') ?? '';
    const kept = Array.from(value.slice(0, 2 * longestPace)).slice(0, longestPace).join('');
    return { bytes: new TextEncoder().encode(kept), cut: kept.length < value.length };
  }

  async function run() {
    running = true;
    runAgain.disabled = true;
    output = '';
    record.runs += 1;
    record.waits = 0;
    showStatus('running');
    const pace = paceOfAddress();
    const exitCode = await Module.ccall('kestrel_run', 'number', ['array', 'number', 'number'],
      [pace.bytes, pace.bytes.length, pace.cut ? 1 : 0], { async: true });
    running = false;
    wake = null;
    showStatus(`ended, exit code ${exitCode}`);
    runAgain.disabled = false;
  }

  document.addEventListener('keydown', onKeyDown);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  runAgain.addEventListener('click', () => run());
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('screenshot').addEventListener('click', saveScreenshot);
  fitCanvas();

  return { record, present, sleepUntilKey, yieldToBrowser, sleep, writeText, ringBell, keyForProgram, toggleFullscreen,
    saveScreenshot, run };
})();

var Module = { onRuntimeInitialized: () => kestrelPage.run() };
