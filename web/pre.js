// Run before the program in the page's worker (emcc --pre-js).
//
// The files the program writes live in memory (MEMFS).  MEMFS grows a file
// past 1 MiB by an eighth and copies it each time: a dictionary's data of
// a hundred megabytes would be copied again and again.  Here a file grows
// in place, in a resizable ArrayBuffer, where the browser has them
// (Chromium 111, Firefox 128, Safari 16.4), and otherwise doubles, which
// keeps the copies to the file's size at most.
Module["preRun"] = [].concat(Module["preRun"] || [], function () {
  var largest = 4294967296;  // the most a resizable buffer may hold, in V8
  var resizable = typeof ArrayBuffer.prototype.resize === "function";
  var grow = MEMFS.expandFileStorage;

  // A resizable buffer of `capacity` bytes, or null where there is none.
  function resizableBuffer(capacity) {
    if (!resizable || capacity > largest) return null;
    try {
      return new ArrayBuffer(capacity, { maxByteLength: largest });
    } catch (e) {
      return null;
    }
  }

  // The page keeps what the program writes in memory: past the budget
  // the worker was given (Module.fileBudget, bytes), a write fails as on
  // a full disk, which the program reports as it would there, and so does
  // a buffer the browser cannot give.  Module.filesFull says it happened.
  var budget = Module["fileBudget"] || Infinity;
  var noSpace = 51;  // ENOSPC, as the C library numbers it here

  // The bytes the files in memory take, below `node`; mounted file
  // systems (the glossary's) hold none of them.
  function heldBelow(node) {
    var held = 0;
    for (var name in node.contents) {
      var child = node.contents[name];
      if (child.mounted) continue;
      if (FS.isDir(child.mode)) held += heldBelow(child);
      else if (FS.isFile(child.mode) && child.contents) held += child.contents.length;
    }
    return held;
  }

  function full() {
    Module["filesFull"] = true;
    return new FS.ErrnoError(noSpace);
  }

  MEMFS.expandFileStorage = function (node, wanted) {
    var held = node.contents ? node.contents.length : 0;
    if (held >= wanted) return;
    var others = heldBelow(FS.root) - held;
    if (others + wanted > budget) throw full();
    var capacity = Math.min(Math.max(wanted, held * 2), budget - others);
    try {
      var buffer = node.contents && node.contents.buffer;
      if (buffer && buffer.resizable && capacity <= buffer.maxByteLength) {
        buffer.resize(capacity);  // the view tracks the buffer's length
        return;
      }
      var fresh = resizableBuffer(capacity);
      if (fresh === null) return grow.call(this, node, capacity);
      var contents = new Uint8Array(fresh);
      if (node.usedBytes > 0) contents.set(node.contents.subarray(0, node.usedBytes));
      node.contents = contents;
    } catch (e) {
      if (e instanceof RangeError) throw full();
      throw e;
    }
  };

  // WORKERFS reads each request from the glossary's File through
  // FileReaderSync, a round trip to the browser's store of files that
  // costs as much as some megabytes, and the C library's reads are small.
  // The File is read here through one window instead, never the File
  // whole: 1 MiB, doubled up to 16 MiB while the reads go on where the
  // window ended.
  var shown = { node: null, start: 0, bytes: new Uint8Array(0) };
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    var node = stream.node;
    if (position >= node.size) return 0;
    var size = Math.min(length, node.size - position);
    var end = shown.start + shown.bytes.length;
    if (shown.node !== node || position < shown.start || position + size > end) {
      var goingOn = shown.node === node && position === end;
      var wanted = goingOn ? Math.min(16 << 20, Math.max(1 << 20, shown.bytes.length * 2)) : 1 << 20;
      var last = Math.min(node.size, position + Math.max(size, wanted));
      var part = WORKERFS.reader.readAsArrayBuffer(node.contents.slice(position, last));
      shown = { node: node, start: position, bytes: new Uint8Array(part) };
    }
    var from = position - shown.start;
    buffer.set(shown.bytes.subarray(from, from + size), offset);
    return size;
  };

  // A file's bytes, for the worker to hand on: where the file grew in
  // place, its buffer itself, made fixed and cut to the file's size (a
  // Blob takes no resizable buffer); else a copy.
  Module["takeFile"] = function (path) {
    var node = FS.lookupPath(path).node;
    var buffer = node.contents && node.contents.buffer;
    if (buffer && buffer.resizable && typeof buffer.transferToFixedLength === "function") {
      var bytes = new Uint8Array(buffer.transferToFixedLength(node.usedBytes));
      node.contents = null;
      node.usedBytes = 0;
      return bytes;
    }
    return FS.readFile(path);
  };
});
