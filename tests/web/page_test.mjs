// The web page in the three engines Debian ships, Chromium, Firefox ESR
// and WebKitGTK (Safari's engine), each opened from disk (file://): for
// every format, the files a conversion offers for download, got by
// clicking their links, are the native program's for the same glossary
// and options, byte for byte; a set's zip holds them; the program's own
// lines are the native run's; the page's words say what came out, its
// notes name the page's own controls, a wrong file says what it is; the
// worker reads the glossary where it lies, or in WebKit the page reads
// it; no console error and no refusal of the page's policy; in Chromium
// also the memory budget, the keyboard order, 320 px and axe-core's rules.
//
//   node page_test.mjs PAGE PROGRAM MAKE_FIXTURE SAMPLE SCRATCH
//
// PAGE is build-web/dareve.html, PROGRAM the native dareve, MAKE_FIXTURE
// the fixture builder, SAMPLE the bundled sample, SCRATCH a folder this
// test may empty.  DAREVE_WEB_ENGINES names the engines (all three by
// default); each result's screenshots stay in SCRATCH.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { before, test } from "node:test";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch } from "./engines.mjs";

if (process.argv.length !== 7) {
  console.error("usage: node page_test.mjs PAGE PROGRAM MAKE_FIXTURE SAMPLE SCRATCH");
  process.exit(2);
}
const [pagePath, program, makeFixture, samplePath, scratch] =
    process.argv.slice(2).map((argument) => path.resolve(argument));
const here = path.dirname(fileURLToPath(import.meta.url));
const pageURL = pathToFileURL(pagePath).href;
const fixtures = path.join(scratch, "fixtures");
// The formats, as the program lists them ("NAME: words").
const formatList = String(spawnSync(program, ["--format", "list"]).stdout).trim().split("\n")
    .map((line) => ({ name: line.slice(0, line.indexOf(":")), words: line.slice(line.indexOf(":") + 2) }));
const formats = formatList.map((format) => format.name);
const engines = (process.env.DAREVE_WEB_ENGINES || "chromium firefox webkit").split(/\s+/)
    .filter(Boolean);

// --- Fixtures -------------------------------------------------------------

// Russian in windows-1251: ASCII as it is, Cyrillic А..я at 0xC0..0xFF.
function windows1251(text) {
  return Array.from(text, (ch) => {
    const code = ch.codePointAt(0);
    if (code < 0x80) return ch === "\\" ? "\\\\" : ch;
    if (code >= 0x410 && code <= 0x44f) return "\\x" + (code - 0x410 + 0xc0).toString(16);
    if (code === 0x401) return "\\xa8";
    if (code === 0x451) return "\\xb8";
    throw new Error("not in the table: " + ch);
  }).join("");
}

const russian = [
  ["словарь", "книга, в которой собраны слова языка с их объяснением или переводом"],
  ["перевод", "текст, переданный средствами другого языка с сохранением его смысла"],
  ["термин", "слово или сочетание слов, точно обозначающее понятие науки или техники"],
  ["глоссарий", "список слов и выражений с толкованием, обычно в конце книги"],
  ["переводчик", "тот, кто переводит тексты или устную речь с одного языка на другой"],
  ["определение", "краткое объяснение значения слова или понятия"],
  ["язык", "система знаков, которая служит средством общения между людьми"],
  ["значение", "то, что обозначает слово; его смысл в данном тексте"],
  ["ёлка", "хвойное дерево, которое украшают к празднику Нового года"],
  ["программа", "набор команд, которые выполняет вычислительная машина"],
  ["файл", "именованная область данных на диске или в памяти компьютера"],
  ["кодировка", "таблица, сопоставляющая символам текста их числовые коды"],
];

// A few megabytes of terms (more than that compressed), some headwords
// repeated, some definitions in HTML, some text that only looks like a tag.
function generatedTerms(count) {
  let seed = 20261214;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  const words = ["pan", "pot", "lid", "whisk", "ladle", "sieve", "grater", "kettle", "wok",
                 "skillet", "colander", "spatula", "tongs", "peeler", "mortar", "pestle"];
  const word = () => words[next() % words.length];
  const lines = [];
  for (let i = 0; i < count; i++) {
    const head = word() + " " + word() + " " + (next() % (count / 2));
    let body = Array.from({ length: 12 + (next() % 20) }, word).join(" ");
    // A code that compresses poorly: the glossary's payload runs past the
    // page's first read windows (1, 2 MiB, ...).
    body += " " + Array.from({ length: 40 }, () => (next() >>> 8).toString(16).padStart(6, "0")).join("");
    if (i % 7 === 0) body = "<b>" + head + "</b> &amp; <i>" + body + "</i>";
    if (i % 11 === 0) body += " a <x> b";
    lines.push(head + "\t" + body);
  }
  return lines;
}

// Builds NAME.qdx in the fixtures folder from its lines of terms.
function buildFixture(name, lines) {
  const source = path.join(scratch, name + ".txt");
  fs.writeFileSync(source, lines.join("\n") + "\n");
  const made = spawnSync(makeFixture, [source, path.join(fixtures, name + ".qdx")]);
  assert.equal(made.status, 0, String(made.stderr));
}

function buildFixtures() {
  fs.mkdirSync(fixtures, { recursive: true });
  fs.copyFileSync(samplePath, path.join(fixtures, "sample.qdx"));
  buildFixture("cyrillic", russian.map(([head, body]) => windows1251(head) + "\t" + windows1251(body)));
  buildFixture("generated", generatedTerms(36000));
  // A damaged one: its payload's CRC-32 no longer holds.
  buildFixture("damaged", generatedTerms(300));
  const damaged = path.join(fixtures, "damaged.qdx");
  const bytes = fs.readFileSync(damaged);
  bytes[bytes.length - 5] ^= 0x55;
  fs.writeFileSync(damaged, bytes);
  // Files that are no compiled glossary: an image, a saved page, nothing.
  fs.writeFileSync(path.join(fixtures, "picture.qdx"),
                   Buffer.from("89504e470d0a1a0a0000000d4948445200000010", "hex"));
  fs.writeFileSync(path.join(fixtures, "page.qdx"),
                   "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n" +
                   "<body><h1>Not Found</h1></body></html>\n");
  fs.writeFileSync(path.join(fixtures, "empty.qdx"), "");
  return ["sample", "cyrillic", "generated", "damaged"].map((name) => name + ".qdx");
}

const wrongFiles = ["picture.qdx", "page.qdx", "empty.qdx"];

// --- The native program ----------------------------------------------------

// The page's command line of one glossary, as page.html builds it.
function commandLine(options, name) {
  const args = ["--format", options.format, "-a", options.author ?? "", "-t", options.title ?? "",
                "-d", options.description ?? ""];
  if (options.sourceLanguage) args.push("--source-language", options.sourceLanguage);
  if (options.targetLanguage) args.push("--target-language", options.targetLanguage);
  if (options.encoding) args.push("--encoding", options.encoding);
  if (options.fullText) args.push("--full-text");
  return [...args, "--", name];
}

// The page shows a run of progress dots as three: the bar says how far.
const withoutDots = (line) => line.replace(/^(writing [^.]*\.\.\.)\.+/, "$1");

// Runs the native program on one glossary, linked into a folder of its
// own as the page has it: its status, its lines (both streams, in their
// order, as the page shows them), the files it made.
function runNative(options, name) {
  const folder = fs.mkdtempSync(path.join(scratch, "native-"));
  fs.symlinkSync(path.join(fixtures, name), path.join(folder, name));
  const log = path.join(scratch, "native.log");
  const out = fs.openSync(log, "w");
  const run = spawnSync(program, commandLine(options, name), { cwd: folder, stdio: ["ignore", out, out] });
  fs.closeSync(out);
  const files = {};
  for (const file of fs.readdirSync(folder))
    if (file !== name) files[file] = fs.readFileSync(path.join(folder, file));
  const lines = fs.readFileSync(log, "utf8").split("\n").filter((line) => line !== "");
  return { status: run.status, lines: lines.map(withoutDots), files };
}

// --- The page ---------------------------------------------------------------

// Opens the page afresh in `driver`, and waits until it can convert; then
// listens for what its policy refuses and for errors, in the page itself.
async function openPage(driver, { width = 1000, address = pageURL } = {}) {
  await driver.open(address, { width });
  await waitIn(driver, () => !document.getElementById("convert").disabled, [], 60);
  await driver.evaluate(() => {
    window.pageProblems = [];
    document.addEventListener("securitypolicyviolation", (event) =>
      window.pageProblems.push("policy: " + event.blockedURI + " " + event.violatedDirective));
    window.addEventListener("error", (event) => window.pageProblems.push("error: " + event.message));
  });
}

// Waits up to `seconds` for `fn(...args)`, run in the page, to be true.
async function waitIn(driver, fn, args, seconds) {
  const end = Date.now() + seconds * 1000;
  while (!(await driver.evaluate(fn, ...args))) {
    if (Date.now() > end) throw new Error(driver.engine + ": waited " + seconds + " s in the page");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Chooses `names` from the fixtures, sets the form to `options` and
// converts; waits until every glossary has its status.
async function convert(driver, names, options) {
  await driver.evaluate(() => {
    document.getElementById("results").replaceChildren();
    document.getElementById("files").value = "";
  });
  await driver.upload("#files", names.map((name) => path.join(fixtures, name)));
  await driver.evaluate((options) => {
    const set = (id, value) => {
      const field = document.getElementById(id);
      field.value = value;
      field.dispatchEvent(new Event("change", { bubbles: true }));
    };
    set("format", options.format);
    for (const [id, value] of [["author", options.author], ["title", options.title],
                               ["description", options.description],
                               ["source-language", options.sourceLanguage],
                               ["target-language", options.targetLanguage],
                               ["encoding", options.encoding]])
      set(id, value ?? "");
    const box = document.getElementById("full-text");
    if (box.checked !== Boolean(options.fullText)) box.click();
    // The bar's values as they change, to see that it moves.
    window.barValues = [];
    new MutationObserver((changes) => {
      for (const change of changes)
        if (change.target.localName === "progress") window.barValues.push(change.target.value);
    }).observe(document.getElementById("results"), { attributes: true, subtree: true,
                                                     attributeFilter: ["value"] });
  }, options);
  await driver.click("#convert");
  await waitIn(driver, (count) => document.querySelectorAll(".result[data-status]").length === count,
               [names.length], 300);
}

// What the page shows of the glossary `name`: its status in number and
// words, the line of what came out, its messages, the program's lines,
// its road, its bar, and its files as downloaded by a click on each link.
async function shownResult(driver, name) {
  const shown = await driver.evaluate((name) => {
    const article = document.querySelector(`.result[data-name="${name}"]`);
    return {
      status: Number(article.dataset.status),
      road: article.dataset.road,
      statusText: article.querySelector(".status").textContent,
      summary: article.querySelector(".summary").textContent,
      messages: Array.from(article.querySelectorAll(".messages li"),
                           (item) => ({ kind: item.className, text: item.textContent })),
      lines: article.querySelector(".lines pre").textContent.split("\n").filter((line) => line !== ""),
      links: Array.from(article.querySelectorAll("a[download]"), (link) => link.download),
      hrefs: Array.from(article.querySelectorAll("a[download]"), (link) => link.href),
      bar: article.querySelector("progress").getAttribute("value"),
    };
  }, name);
  const files = {};
  for (const link of shown.links)
    files[link] = await driver.download(`.result[data-name="${name}"] a[download="${link}"]`, link);
  return { ...shown, files };
}

// The entries of a zip archive, by name, as Python's zipfile reads them
// (checking each entry's CRC-32 on the way), each local header saying
// what the central directory says (readers that stream read those).
function zipEntries(bytes) {
  const archive = path.join(scratch, "archive.zip"), folder = fs.mkdtempSync(path.join(scratch, "unzip-"));
  fs.writeFileSync(archive, bytes);
  const read = spawnSync("python3", ["-c", `
import json, struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    assert archive.testzip() is None
    raw = open(sys.argv[1], "rb").read()
    for i in archive.infolist():
        local = struct.unpack_from("<IHHHHHIIIHH", raw, i.header_offset)
        assert local[6:9] == (i.CRC, i.compress_size, i.file_size), i.filename
    archive.extractall(sys.argv[2])
    print(json.dumps(archive.namelist()))`, archive, folder]);
  assert.equal(read.status, 0, String(read.stderr));
  const entries = {};
  for (const name of JSON.parse(String(read.stdout)))
    entries[name] = fs.readFileSync(path.join(folder, name));
  return entries;
}

// The page's words for what a native run made: the status, and where
// files were made the line of what came out.
function expectedStatusText(native, why) {
  const count = Object.keys(native.files).length;
  if (native.status === 0) return "Converted";
  if (native.status === 2 && count > 0) return "Converted, with warnings";
  return "Not converted: " + why;
}

// Checks that the page's result for `name` is the native run's: the
// status, the program's lines, the files byte for byte, a set's zip; and
// that its words are the page's.
function assertSameAsNative(shown, native, name, what) {
  what = `${name} as ${what}`;
  assert.equal(shown.status, native.status, what + ": status");
  assert.deepEqual(shown.lines, native.lines, what + ": the program's lines");
  const stem = name.replace(/\.qdx$/, "");
  const { [stem + ".zip"]: zip, ...files } = shown.files;
  assert.deepEqual(Object.keys(files).sort(), Object.keys(native.files).sort(), what + ": files");
  for (const file of Object.keys(files))
    assert.ok(files[file].equals(native.files[file]), `${what}: ${file} differs from the native one`);
  if (Object.keys(files).length > 1) {  // a set, which the page zips
    const entries = zipEntries(zip);
    assert.deepEqual(Object.keys(entries).sort(), Object.keys(files).sort(), what + ": the zip");
    for (const file of Object.keys(entries))
      assert.ok(entries[file].equals(files[file]), `${what}: ${file} in the zip differs`);
  } else {
    assert.equal(zip, undefined, what + ": a zip of one file");
  }
  // The page's words: no option of the command line among its messages.
  for (const message of shown.messages)
    assert.doesNotMatch(message.text, /(^|\s)--?[a-z]/, what + ": a message names an option");
  const failure = native.lines.find((line) => line.startsWith("dareve: " + name + ": ") &&
                                              native.status === 1);
  const firstWarning = shown.messages.find((message) => message.kind === "warning");
  const why = failure ? failure.slice(("dareve: " + name + ": ").length)
                      : firstWarning ? firstWarning.text : "";
  assert.equal(shown.statusText, expectedStatusText(native, why), what + ": the status in words");
  if (native.status === 1) {
    assert.equal(shown.bar, "0", what + ": the bar after a failure");
    assert.equal(shown.summary, "", what + ": no line of what came out");
  } else {
    assert.equal(shown.bar, "1", what + ": the bar at its end");
    const count = native.lines.map((line) => /^writing .*?(\d+) terms written to file!$/.exec(line))
        .find(Boolean);
    const told = Number(count[1]).toLocaleString("en") + (count[1] === "1" ? " term" : " terms");
    assert.ok(shown.summary.startsWith(told), what + ": the line of what came out: " + shown.summary);
    for (const file of Object.keys(files))
      assert.ok(shown.summary.includes(file), what + ": the line names " + file);
  }
}

// What the engine and the page say went wrong: console errors (workers'
// included where the engine tells them), refusals of the page's policy,
// and the page's own lines about its workers.
async function problemsOf(driver) {
  const inPage = await driver.evaluate(() => [
    ...window.pageProblems,
    ...Array.from(document.querySelectorAll(".lines pre"), (pre) => pre.textContent)
        .flatMap((text) => text.split("\n")).filter((line) => line.startsWith("page: ")),
  ]);
  return [...driver.errors, ...inPage];
}

let glossaries;

before(() => {
  fs.rmSync(scratch, { recursive: true, force: true });
  glossaries = buildFixtures();
});

// Each engine: every format, the wrong files, the encodings, from disk.
for (const engine of engines) {
  test(`${engine}: every format, a set and its zip, the wrong files, the encodings, from disk`,
       async () => {
    const driver = await launch(engine, scratch);
    try {
      await openPage(driver);
      // The format menu: the program's words, its names beside.
      const menu = await driver.evaluate(() =>
          Array.from(document.querySelectorAll("#format option"), (o) => [o.value, o.textContent]));
      assert.deepEqual(menu, formatList.map((f) => [f.name, f.words + " (" + f.name + ")"]));
      // The worker reads the glossary where it lies; WebKit's cannot from
      // disk, and the page reads it instead.
      const road = engine === "webkit" ? "page" : "worker";
      // Screenshots first: once a download has been taken from it,
      // WebKit's MiniBrowser may give none.  Files that are no compiled
      // glossary: what each is, nothing made.
      const wrong = { format: "stardict", author: "Me", title: "", description: "" };
      await convert(driver, wrongFiles, wrong);
      await driver.screenshot(path.join(scratch, `${engine}-wrong-files.png`));
      for (const name of wrongFiles)
        assertSameAsNative(await shownResult(driver, name), runNative(wrong, name), name, "a wrong file");
      const started = Date.now();
      // StarDict first, for its screenshot.
      for (const format of ["stardict", ...formats.filter((name) => name !== "stardict")]) {
        const options = { format, author: "Me", title: "Kitchen", description: "Pots & <pans>",
                          sourceLanguage: "Russian", targetLanguage: "" };
        await convert(driver, glossaries, options);
        if (format === "stardict")
          await driver.screenshot(path.join(scratch, `${engine}-converted.png`));
        for (const name of glossaries) {
          const shown = await shownResult(driver, name);
          assert.equal(shown.road, road, `${engine}: ${name}: the road`);
          assertSameAsNative(shown, runNative(options, name), name, format);
        }
        if (format === "stardict") {
          const moved = await driver.evaluate(() => window.barValues.some((v) => v > 0 && v < 1));
          assert.ok(moved, engine + ": the bar showed a share between start and end");
        }
      }
      console.log(`# ${engine}: every format, four glossaries: ${(Date.now() - started) / 1000} s`);
      // A windows-1251 glossary: no encoding chosen (told from the text),
      // and into the glossary source, plainly and with windows-1251.
      for (const options of [
        { format: "tsv", author: "", title: "", description: "" },
        { format: "gls", author: "", title: "", description: "" },
        { format: "gls", encoding: "windows-1251", author: "", title: "", description: "" },
      ]) {
        await convert(driver, ["cyrillic.qdx"], options);
        const shown = await shownResult(driver, "cyrillic.qdx");
        assertSameAsNative(shown, runNative(options, "cyrillic.qdx"), "cyrillic.qdx",
                           JSON.stringify(options));
        if (options.format === "tsv")
          assert.match(shown.summary, /read as windows-1251 \(told from the text\)/, shown.summary);
        if (options.format === "gls" && !options.encoding)
          assert.ok(shown.messages.some((m) => m.text.includes("\u201cauto\u201d in the encoding menu")),
                    JSON.stringify(shown.messages));
      }
      assert.deepEqual(await problemsOf(driver), [], engine + ": what went wrong");
      // Its own file, and the worker's script it made itself: nothing else.
      assert.deepEqual(driver.requests.filter((url) => url !== pageURL && !/^(blob|data):/.test(url)),
                       [], engine + ": what the page asked for");
    } finally {
      await driver.close();
    }
  });
}

test("the page is one file of at most 2 MiB, 800 KiB gzipped", () => {
  const bytes = fs.readFileSync(pagePath);
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  assert.ok(bytes.length <= 2 * 1048576, `${bytes.length} bytes`);
  assert.ok(gzipped <= 800 * 1024, `${gzipped} bytes gzipped`);
});

test("chromium: past the memory the page allows, a conversion fails with a message, and the " +
     "page goes on", async () => {
  const driver = await launch("chromium", scratch);
  try {
    await openPage(driver, { address: pageURL + "#memory=1" });
    await convert(driver, ["generated.qdx"], { format: "stardict" });
    const shown = await shownResult(driver, "generated.qdx");
    assert.equal(shown.status, 1);
    assert.deepEqual(shown.links, []);
    assert.ok(shown.lines.some((line) => /^dareve: generated\..*: No space left on device$/.test(line)),
              shown.lines.join("\n"));
    assert.ok(shown.messages.some((m) => m.text.includes("may take 1 MiB of memory in this page")),
              JSON.stringify(shown.messages));
    await convert(driver, ["sample.qdx"], { format: "stardict" });
    assert.equal((await shownResult(driver, "sample.qdx")).status, 0);
  } finally {
    await driver.close();
  }
});

test("chromium: encodings, the full text and empty answers pass through as on the command line",
     async () => {
  const cases = [
    { format: "gls", fullText: true, encoding: "windows-1251", author: "", title: "", description: "" },
    { format: "tsv", encoding: "windows-1251" },
    { format: "tbx", encoding: "iso-8859-1", sourceLanguage: "ru", targetLanguage: "en" },
    { format: "gls", author: "A", title: "T", description: "D", targetLanguage: "German" },
  ];
  const driver = await launch("chromium", scratch);
  try {
    await openPage(driver);
    for (const options of cases) {
      await convert(driver, ["cyrillic.qdx", "sample.qdx"], options);
      for (const name of ["cyrillic.qdx", "sample.qdx"])
        assertSameAsNative(await shownResult(driver, name), runNative(options, name), name,
                           JSON.stringify(options));
    }
  } finally {
    await driver.close();
  }
});

test("chromium: the encoding for every format, the full text for the plain rules; keyboard " +
     "order; no overflow at 320 px", async () => {
  const driver = await launch("chromium", scratch);
  try {
    await openPage(driver, { width: 320 });
    const page = driver.page;
    const state = () => page.evaluate(() => ({
      encoding: document.getElementById("encoding").disabled,
      fullText: document.getElementById("full-text").disabled,
    }));
    assert.deepEqual(await page.$eval("#format", (select) => select.value), "stardict");
    assert.deepEqual(await state(), { encoding: false, fullText: true });
    await page.select("#format", "gls");
    assert.deepEqual(await state(), { encoding: false, fullText: false });
    const firstEncodings = await page.$$eval("#encoding option", (options) =>
        options.slice(0, 2).map((option) => option.value));
    assert.deepEqual(firstEncodings, ["", "auto"]);
    const order = [];
    await page.focus("#files");
    for (let i = 0; i < 9; i++) {
      order.push(await page.evaluate(() => document.activeElement.id));
      await page.keyboard.press("Tab");
    }
    assert.deepEqual(order, ["files", "format", "encoding", "full-text", "author", "title",
                             "description", "source-language", "target-language"]);
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide at ${widths[1]} px`);
  } finally {
    await driver.close();
  }
});

test("chromium: axe-core finds no violation, light and dark, with results shown", async () => {
  const axe = fs.readFileSync(path.join(here, "node_modules/axe-core/axe.min.js"), "utf8");
  const driver = await launch("chromium", scratch);
  try {
    for (const dark of [false, true]) {
      await openPage(driver);
      await driver.page.emulateMediaFeatures([{ name: "prefers-color-scheme",
                                                value: dark ? "dark" : "light" }]);
      await convert(driver, ["sample.qdx", "damaged.qdx", "picture.qdx"],
                    { format: "stardict", author: "Me" });
      await driver.page.addScriptTag({ content: axe });
      const violations = await driver.evaluate(async () => (await window.axe.run()).violations
          .map((v) => v.id + ": " + v.nodes.map((node) => node.target.join(" ")).join(", ")));
      assert.deepEqual(violations, [], dark ? "dark" : "light");
    }
  } finally {
    await driver.close();
  }
});
