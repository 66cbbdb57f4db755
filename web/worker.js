// The page's worker: runs dareve, the program itself compiled to
// WebAssembly (its module, createDareve, follows this script in the same
// Blob), on one glossary, as a run of that glossary alone would, and
// sends back its events (the status channel: progress, progress lines,
// notes, warnings, a failure, and what it made), any other line it prints,
// its exit status and its files.  A fresh worker, and a fresh instance of
// the module, for every glossary.
"use strict";

// The module's WebAssembly is inside it, as a data: address, which it
// would first try to fetch: a request the page's policy refuses, and says
// so.  Without fetch the module decodes it where it is.
self.fetch = undefined;

// What the page's policy refuses here, it is told: none should be.
self.addEventListener("securitypolicyviolation", (event) =>
  postMessage({ kind: "problem", text: "refused by the page's policy: " + event.blockedURI.slice(0, 40) +
                                        " (" + event.violatedDirective + ")" }));

// Runs the program with `args` in a fresh instance; `prepare` sets up its
// file system first; its files may hold `budget` bytes in all.  Resolves
// to {status, aborted, instance}.
async function runProgram(args, budget, prepare) {
  let aborted = null;
  const instance = await createDareve({
    noInitialRun: true,
    fileBudget: budget,
    print: (text) => postMessage({ kind: "line", stream: "out", text }),
    printErr: (text) => postMessage({ kind: "line", stream: "err", text }),
    onAbort: (what) => { aborted = String(what); },
    onStatus: (event) => postMessage({ kind: "status", event }),
    preRun: [(module) => prepare && prepare(module.FS, module)],
  });
  let status;
  try {
    status = instance.callMain(args);
  } catch (error) {
    aborted = aborted || String(error);
    status = 1;
  }
  return { status, aborted, instance };
}

// The program's own lists: the format table and the encodings' names.
async function lists() {
  const lines = [];
  let formats = [];
  const instance = await createDareve({
    noInitialRun: true,
    print: (text) => lines.push(text),
    printErr: () => {},
    onStatus: (event) => { if (event.kind === "formats") formats = event.formats; },
  });
  instance._dareve_post_formats();
  instance.callMain(["--encoding", "list"]);
  return { formats, encodings: lines.map((line) => line.split(":")[0]) };
}

// Whether this worker can read `file` where it lies: WebKit's workers
// started from a blob: address cannot read any File or Blob when the page
// is opened from disk.
function readable(file) {
  try {
    new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
    return true;
  } catch (error) {
    return false;
  }
}

// Converts the glossary of `job`: read where it lies (WORKERFS, no copy),
// or, where the page read it (job.bytes), from memory, where it counts
// against the budget; named in a folder in memory, where the program
// writes beside it as it would beside the glossary on disk.  Posts the
// status, and the files the program left there.
async function convert(job) {
  const { status, aborted, instance } = await runProgram(job.args, job.budget, (FS, module) => {
    FS.mkdir("/in");
    if (job.bytes)
      FS.writeFile("/in/" + job.file.name, new Uint8Array(job.bytes), { canOwn: true });
    else
      FS.mount(module.WORKERFS, { files: [job.file] }, "/in");
    FS.mkdir("/work");
    FS.symlink("/in/" + job.file.name, "/work/" + job.file.name);
    FS.chdir("/work");
  });
  const files = [];
  if (!aborted) {
    for (const name of instance.FS.readdir("/work")) {
      if (name !== "." && name !== ".." && name !== job.file.name)
        files.push({ name, bytes: instance.takeFile("/work/" + name) });
    }
  }
  postMessage({ kind: "done", status, aborted, full: Boolean(instance.filesFull), files },
              files.map((f) => f.bytes.buffer));
}

onmessage = async (event) => {
  const job = event.data;
  try {
    if (job.kind === "lists")
      postMessage({ kind: "lists", ...(await lists()) });
    else if (job.kind === "probe")
      postMessage({ kind: "probe", readable: readable(job.file) });
    else
      await convert(job);
  } catch (error) {
    postMessage({ kind: "done", status: 1, aborted: String(error), full: false, files: [] });
  }
};
