// engine_web.js - the browser's side of the web backend (linked with --js-library): the canvas's
// size and pointers, keys, the page's visibility and the back gesture, the folder kept in IndexedDB,
// Web Audio, new tabs. BrowserLoop.cpp calls these; they call back through its engine_web_on_*
// functions with the loop they were given.

mergeInto(LibraryManager.library, {
  $EngineWeb: {
    canvas: null,
    // ---- the kept folder: one write to IndexedDB at a time; a flush asked for meanwhile is written
    // after it (IDBFS writes every changed file of the folder in one transaction).
    mounted: false,
    saving: false,
    saveAgain: false,
    afterSave: [],
    saveDone: function () {
      if (EngineWeb.saveAgain) {
        EngineWeb.saveAgain = false;
        EngineWeb.startSave();
        return;
      }
      EngineWeb.saving = false;
      var waiting = EngineWeb.afterSave;
      EngineWeb.afterSave = [];
      waiting.forEach(function (fn) { fn(); });
    },
    startSave: function () {
      EngineWeb.saving = true;
      FS.syncfs(false, function (err) {
        if (err && !EngineWeb.saveWarned) {
          EngineWeb.saveWarned = true;
          console.warn('The settings could not be kept in this browser: ' + err);
        }
        EngineWeb.saveDone();
      });
    },
    save: function () {
      if (!EngineWeb.mounted) return;
      if (EngineWeb.saving) { EngineWeb.saveAgain = true; return; }
      EngineWeb.startSave();
    },
    // What the kept folder holds, as names, sizes and times: when it changes (a flush of the store,
    // any other file of the folder written or replaced), the folder is written to IndexedDB.
    keptDir: '',
    keptLook: '',
    lookOfKept: function () {
      var look = '';
      FS.readdir(EngineWeb.keptDir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var st = FS.stat(EngineWeb.keptDir + '/' + name);
        look += name + '\0' + st.size + '\0' + st.mtime.getTime() + '\n';
      });
      return look;
    },
    lookAtKept: function () {
      if (!EngineWeb.mounted) return;
      var look;
      try {
        look = EngineWeb.lookOfKept();
      } catch (e) {
        return;
      }
      if (look === EngineWeb.keptLook) return;
      EngineWeb.keptLook = look;
      EngineWeb.save();
    },
    whenSaved: function (fn) {
      if (EngineWeb.saving) EngineWeb.afterSave.push(fn); else fn();
    },
    // ---- the back gesture: an entry of our own on the history, put back after each use. Browsers
    // pass over entries added without a touch since, so it is only ever added from one.
    guarded: false,
    guard: function () {
      if (EngineWeb.guarded) return;
      EngineWeb.guarded = true;
      history.pushState({ engineWebGuard: true }, '');
    },
    // ---- Web Audio
    audio: null,
    sounds: [],      // { path, buffer, duration } by number
    soundIds: {},    // path -> number
    voices: {},      // voice -> { source, gain, pan }
    unlock: function () {
      var a = EngineWeb.audio;
      if (!a || a.state === 'running') return;
      a.resume();
      // Some browsers only let a page's sound out once it has played something from a touch.
      try {
        var s = a.createBufferSource();
        s.buffer = a.createBuffer(1, 1, 22050);
        s.connect(a.destination);
        s.start(0);
      } catch (e) {}
    },
  },

  engine_web_listen__deps: ['$EngineWeb'],
  engine_web_listen: function (loop, canvasSelector) {
    var canvas = document.querySelector(UTF8ToString(canvasSelector));
    EngineWeb.canvas = canvas;
    // Steps asked for by the page when the game's time does not run with the frames.
    Module['engineStep'] = function (steps) { _engine_web_on_step(loop, steps); };
    // The canvas's pixels follow its size on the page at the device's pixel ratio.
    function fit(width, height) {
      width = Math.max(1, Math.round(width));
      height = Math.max(1, Math.round(height));
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
    }
    function fitNow() {
      var r = canvas.getBoundingClientRect();
      var ratio = window.devicePixelRatio || 1;
      fit(r.width * ratio, r.height * ratio);
    }
    fitNow();
    if (typeof ResizeObserver !== 'undefined') {
      var observer = new ResizeObserver(function (entries) {
        var e = entries[entries.length - 1];
        if (e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0]) {
          fit(e.devicePixelContentBoxSize[0].inlineSize, e.devicePixelContentBoxSize[0].blockSize);
        } else {
          fitNow();
        }
      });
      try {
        observer.observe(canvas, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(canvas);
      }
    }
    window.addEventListener('resize', fitNow);

    // Pointers: the mouse's main button and every finger and pen, in canvas pixels.
    var phases = { pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3 };
    function onPointer(e) {
      var phase = phases[e.type];
      var mouse = e.pointerType === 'mouse';
      if (mouse && phase !== 1 && e.button !== 0) return;
      if (mouse && phase === 1 && !(e.buttons & 1)) return;
      if (phase === 0) {
        EngineWeb.guard();
        try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      }
      var r = canvas.getBoundingClientRect();
      var x = r.width > 0 ? (e.clientX - r.left) * canvas.width / r.width : 0;
      var y = r.height > 0 ? (e.clientY - r.top) * canvas.height / r.height : 0;
      _engine_web_on_pointer(loop, phase, mouse ? 0 : 1, e.pointerId, x, y);
      Module['enginePointerEvents'] = (Module['enginePointerEvents'] || 0) + 1;   // tests wait for them
      e.preventDefault();
    }
    Object.keys(phases).forEach(function (type) { canvas.addEventListener(type, onPointer); });
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

    // Keys: Escape (and a keyboard's back key) is the back key.
    function onKey(e) {
      if (e.repeat) return;
      var back = e.key === 'Escape' || e.key === 'GoBack' || e.key === 'BrowserBack';
      var code = back ? 6 : (e.key === 'b' || e.key === 'B') ? 101 : 999;
      if (e.type === 'keydown') EngineWeb.guard();
      _engine_web_on_key(loop, code, e.type === 'keydown' ? 1 : 0);
      Module['engineKeyEvents'] = (Module['engineKeyEvents'] || 0) + 1;
      if (back) e.preventDefault();
    }
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);

    // The browser's back gesture (a phone's back button, a swipe, the toolbar's arrow).
    window.addEventListener('popstate', function () {
      if (!EngineWeb.guarded) return;   // the page itself was left behind: nothing of ours
      EngineWeb.guarded = false;
      _engine_web_on_back(loop);
    });

    // Hidden (another tab, the home screen, a locked phone) is the background.
    document.addEventListener('visibilitychange', function () {
      _engine_web_on_visibility(loop, document.visibilityState === 'hidden' ? 0 : 1);
      if (document.visibilityState === 'hidden') EngineWeb.save();
    });
    window.addEventListener('pagehide', function () { EngineWeb.save(); });

    // Sound is let out at the first touch, click or key (what browsers count as the player's).
    ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click'].forEach(function (type) {
      document.addEventListener(type, EngineWeb.unlock, true);
    });
  },

  // The canvas's WebGL context went (lost 1) or came back (0): counted for the tests.
  engine_web_context_event: function (lost) {
    var key = lost ? 'engineContextLosses' : 'engineContextRestores';
    Module[key] = (Module[key] || 0) + 1;
  },

  engine_web_canvas_width__deps: ['$EngineWeb'],
  engine_web_canvas_width: function () { return EngineWeb.canvas ? EngineWeb.canvas.width : 0; },
  engine_web_canvas_height__deps: ['$EngineWeb'],
  engine_web_canvas_height: function () { return EngineWeb.canvas ? EngineWeb.canvas.height : 0; },

  engine_web_mount__deps: ['$EngineWeb', '$FS', '$IDBFS'],
  engine_web_mount: function (loop, dirPtr) {
    var dir = UTF8ToString(dirPtr);
    try {
      FS.mkdirTree(dir);
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      _engine_web_on_folder(loop, 0);
      return;
    }
    FS.syncfs(true, function (err) {
      EngineWeb.mounted = !err;
      EngineWeb.keptDir = dir;
      try {
        EngineWeb.keptLook = EngineWeb.lookOfKept();   // what was handed over is what IndexedDB holds
      } catch (e) {
        EngineWeb.keptLook = '';
      }
      _engine_web_on_folder(loop, err ? 0 : 1);
    });
  },

  engine_web_save_if_changed__deps: ['$EngineWeb'],
  engine_web_save_if_changed: function () { EngineWeb.lookAtKept(); },

  engine_web_after_save__deps: ['$EngineWeb'],
  engine_web_after_save: function (fn, arg) {
    EngineWeb.whenSaved(function () { {{{ makeDynCall('vi', 'fn') }}}(arg); });
  },

  engine_web_leave__deps: ['$EngineWeb'],
  engine_web_leave: function () {
    EngineWeb.whenSaved(function () {
      // Back past the page's own entry, to wherever the player came from; an app window closes.
      if (history.length > (EngineWeb.guarded ? 2 : 1)) history.go(EngineWeb.guarded ? -2 : -1);
      window.close();
    });
  },

  engine_web_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  },

  engine_web_audio_init__deps: ['$EngineWeb'],
  engine_web_audio_init: function () {
    if (EngineWeb.audio) return 1;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    try {
      EngineWeb.audio = new Context();
    } catch (e) {
      return 0;
    }
    return 1;
  },

  engine_web_audio_load__deps: ['$EngineWeb', '$FS'],
  engine_web_audio_load: function (pathPtr) {
    var path = UTF8ToString(pathPtr);
    if (path in EngineWeb.soundIds) return EngineWeb.soundIds[path];
    var id = EngineWeb.sounds.length;
    var sound = { path: path, buffer: null, duration: -1 };
    EngineWeb.sounds.push(sound);
    EngineWeb.soundIds[path] = id;
    var bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      console.warn('sound "' + path + '" not found');
      sound.duration = -2;
      return id;
    }
    var data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
    EngineWeb.audio.decodeAudioData(data, function (buffer) {
      sound.buffer = buffer;
      sound.duration = buffer.duration;
    }, function () {
      console.warn('sound "' + path + '" cannot be decoded');
      sound.duration = -2;
    });
    return id;
  },

  engine_web_audio_duration__deps: ['$EngineWeb'],
  engine_web_audio_duration: function (id) {
    var s = EngineWeb.sounds[id];
    return s ? s.duration : -2;
  },

  engine_web_audio_running__deps: ['$EngineWeb'],
  engine_web_audio_running: function () {
    return EngineWeb.audio && EngineWeb.audio.state === 'running' ? 1 : 0;
  },

  engine_web_audio_start__deps: ['$EngineWeb'],
  engine_web_audio_start: function (voice, id, loop, offset, gain, rate, pan) {
    var a = EngineWeb.audio, s = EngineWeb.sounds[id];
    if (!a || !s || !s.buffer) return;
    if (EngineWeb.voices[voice]) _engine_web_audio_stop(voice);
    var source = a.createBufferSource();
    source.buffer = s.buffer;
    source.loop = !!loop;
    source.playbackRate.value = rate;
    var g = a.createGain();
    g.gain.value = gain;
    var node = source.connect(g);
    var panner = null;
    if (pan !== 0 && a.createStereoPanner) {
      panner = a.createStereoPanner();
      panner.pan.value = pan;
      g.connect(panner);
      panner.connect(a.destination);
    } else {
      g.connect(a.destination);
    }
    var v = { source: source, gain: g, pan: panner, offset: offset };
    EngineWeb.voices[voice] = v;
    source.onended = function () {
      if (EngineWeb.voices[voice] === v) delete EngineWeb.voices[voice];
      source.disconnect();
      g.disconnect();
      if (panner) panner.disconnect();
    };
    source.start(0, Math.max(0, offset));
  },

  engine_web_audio_stop__deps: ['$EngineWeb'],
  engine_web_audio_stop: function (voice) {
    var v = EngineWeb.voices[voice];
    if (!v) return;
    delete EngineWeb.voices[voice];
    try { v.source.stop(); } catch (e) {}
    v.source.disconnect();
    v.gain.disconnect();
    if (v.pan) v.pan.disconnect();
  },

  engine_web_audio_gain__deps: ['$EngineWeb'],
  engine_web_audio_gain: function (voice, gain) {
    var v = EngineWeb.voices[voice];
    if (v) v.gain.gain.value = gain;
  },
});
