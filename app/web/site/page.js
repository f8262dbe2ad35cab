// page.js - starts the game: a new version of the page that waits takes over first, before
// anything of the game is loaded (so the page never mixes files of two versions); then the program,
// and the service worker that keeps the page for playing offline.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var started = false;

  // (Whether WebGL really works is known once the game asks for its context: gameUnsupported.)
  function supported() {
    return typeof WebAssembly === 'object' && typeof WebGLRenderingContext !== 'undefined';
  }

  function unsupported() {
    document.getElementById('unsupported').hidden = false;
    document.getElementById('loading').hidden = true;
  }

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The game's first scene is running (the loading dots go) and its first frame is drawn.
    gameLaunched: function () { document.body.classList.add('running'); },
    gameFirstFrame: function () {
      if (!window.gameFirstFrameAt) window.gameFirstFrameAt = performance.now();
    },
    gameUnsupported: function () { unsupported(); },
  };

  // The game's whole state as the replay runner dumps it (docs/replay.md).
  window.gameState = function () {
    var text = Module._veltroma_state();
    var json = Module.UTF8ToString(text);
    Module._free(text);
    return JSON.parse(json);
  };

  function startGame() {
    if (started) return;
    started = true;
    if (!supported()) {
      unsupported();
      return;
    }
    var script = document.createElement('script');
    script.src = 'veltroma.js';
    document.body.appendChild(script);
  }

  if (!('serviceWorker' in navigator)) {
    startGame();
    return;
  }
  navigator.serviceWorker.getRegistration().then(function (registration) {
    if (registration && registration.waiting && navigator.serviceWorker.controller) {
      // A new version is in and waits for this one to go: it takes over now, and the page loads
      // again from it.
      navigator.serviceWorker.addEventListener('controllerchange', function () { location.reload(); });
      // The browser looks for a newer worker after each navigation, and no worker takes over while
      // it looks: the new one is asked once that look is over (offline it fails at once).
      var waiting = registration.waiting;
      function takeOver() { waiting.postMessage('take-over'); }
      registration.update().then(takeOver, takeOver);
      setTimeout(startGame, 3000);   // a new version that never takes over: play the one we have
      return;
    }
    startGame();
  }, startGame).then(function () {
    // Registered once the game has begun to load, so that the worker's own fetching (every file of
    // the page, on the first visit) does not hold the game up.
    navigator.serviceWorker.register('sw.js').catch(function () {});
  });
})();
