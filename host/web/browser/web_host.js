// web_host.js - the web host's side in the page (linked with --js-library): a shared picture handed
// to the system's share sheet where the browser has one for files, else downloaded.

mergeInto(LibraryManager.library, {
  host_web_languages__deps: ['malloc'],
  host_web_languages: function () {
    var list = (navigator.languages && navigator.languages.length) ? navigator.languages
             : [navigator.language || ''];
    var text = Array.prototype.join.call(list, '\n');
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    if (p) stringToUTF8(text, p, size);
    return p;
  },

  host_web_share__deps: ['$FS'],
  host_web_share: function (pathPtr, namePtr, fn, arg) {
    var path = UTF8ToString(pathPtr), name = UTF8ToString(namePtr);
    function done(handedOn, how) { {{{ makeDynCall('viii', 'fn') }}}(arg, handedOn, how); }
    var blob;
    try {
      blob = new Blob([FS.readFile(path)], { type: 'image/png' });
    } catch (e) {
      done(0, 0);
      return;
    }
    function download() {
      var url = URL.createObjectURL(blob);
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      a.rel = 'noopener';
      a.style.display = 'none';
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
      done(1, 0);
    }
    var file = null;
    try { file = new File([blob], name, { type: 'image/png' }); } catch (e) {}
    if (file && navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file] }).then(function () { done(1, 1); }, function (err) {
        // Closed by the player: over, nothing more to say. Not allowed (no touch just before it, or
        // the page may not share): downloaded instead.
        if (err && err.name === 'AbortError') done(1, 1); else download();
      });
      return;
    }
    download();
  },
});
