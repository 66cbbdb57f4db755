// The page's worker: runs dareve, the program itself compiled to
// WebAssembly (its module, createDareve, follows this script in the same
// Blob), on one glossary, as a run of that glossary alone would, and
// sends back its events (the status channel: progress, progress lines,
// notes, warnings, a failure, and what it made), any other line it prints,
// its exit status and its files.  A
// fresh worker, and a fresh instance of the module, for every glossary.
"use strict";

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

// The lines the program prints for `args` (the lists of names).
async function linesOf(args) {
  const lines = [];
  let aborted = null;
  const instance = await createDareve({
    noInitialRun: true,
    print: (text) => lines.push(text),
    printErr: () => {},
    onAbort: (what) => { aborted = String(what); },
  });
  instance.callMain(args);
  if (aborted) throw new Error(aborted);
  return lines;
}

// Converts the glossary of `job`: the glossary read where it lies
// (WORKERFS, no copy), named in a folder in memory, where the program
// writes beside it as it would beside the glossary on disk.  Posts the
// status, and the files the program left there.
async function convert(job) {
  const { status, aborted, instance } = await runProgram(job.args, job.budget, (FS, module) => {
    FS.mkdir("/in");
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
    if (job.kind === "lists") {
      const formats = (await linesOf(["--format", "list"])).map((line) => line.split(":")[0]);
      const encodings = (await linesOf(["--encoding", "list"])).map((line) => line.split(":")[0]);
      postMessage({ kind: "lists", formats, encodings });
    } else {
      await convert(job);
    }
  } catch (error) {
    postMessage({ kind: "done", status: 1, aborted: String(error), full: false, files: [] });
  }
};
