// The web page in headless Chromium: for every format, the files a
// conversion in the page offers for download are the native program's
// for the same glossary and options, byte for byte; its status and
// messages are the native run's; the page asks for nothing but itself;
// axe-core finds no violation; it reads at 320 px.
//
//   node page_test.mjs PAGE PROGRAM MAKE_FIXTURE SAMPLE SCRATCH
//
// PAGE is build-web/dareve.html, PROGRAM the native dareve, MAKE_FIXTURE
// the fixture builder, SAMPLE the bundled sample, SCRATCH a folder this
// test may empty.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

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
const formats = String(spawnSync(program, ["--format", "list"]).stdout).trim().split("\n")
    .map((line) => line.split(":")[0]);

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
  return ["sample", "cyrillic", "generated", "damaged"].map((name) => name + ".qdx");
}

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
// own as the page has it: its status, its lines, the files it made.
function runNative(options, name) {
  const folder = fs.mkdtempSync(path.join(scratch, "native-"));
  fs.symlinkSync(path.join(fixtures, name), path.join(folder, name));
  const run = spawnSync(program, commandLine(options, name),
                        { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
  const lines = (text) => String(text).split("\n").filter((line) => line !== "");
  const files = {};
  for (const file of fs.readdirSync(folder))
    if (file !== name) files[file] = fs.readFileSync(path.join(folder, file));
  return { status: run.status, out: lines(run.stdout).map(withoutDots), err: lines(run.stderr), files };
}

// --- The page ---------------------------------------------------------------

let browser, glossaries;

before(async () => {
  fs.rmSync(scratch, { recursive: true, force: true });
  glossaries = buildFixtures();
  browser = await puppeteer.launch({
    executablePath: process.env.DAREVE_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: path.join(scratch, "chromium-profile"),
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--disable-default-apps", "--disable-features=Translate,OptimizationHints,MediaRouter",
           // Nothing this test runs should reach the network.
           "--host-resolver-rules=MAP * ~NOTFOUND"],
  });
});

after(async () => {
  if (browser) await browser.close();
});

// Opens the page afresh; its requests, and its workers', are written
// into `requests`.
async function openPage(requests, { width = 1000, dark = false, address = pageURL } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height: 800 });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: dark ? "dark" : "light" }]);
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => requests.push("page error: " + error.message));
  await page.goto(address);
  await page.waitForSelector("#convert:not([disabled])");
  return page;
}

// Chooses `names` from the fixtures, sets the form to `options` and
// converts; waits until every glossary has its status.
async function convert(page, names, options) {
  await page.$eval("#results", (results) => results.replaceChildren());
  const picker = await page.$("#files");
  await picker.uploadFile(...names.map((name) => path.join(fixtures, name)));
  assert.deepEqual(await page.select("#format", options.format), [options.format]);
  for (const [id, value] of [["author", options.author], ["title", options.title],
                             ["description", options.description],
                             ["source-language", options.sourceLanguage],
                             ["target-language", options.targetLanguage]]) {
    await page.$eval("#" + id, (input, text) => { input.value = text; }, value ?? "");
  }
  const fullText = await page.$eval("#full-text", (box) => box.checked);
  if (Boolean(options.fullText) !== fullText) await page.click("#full-text");
  if (options.encoding)
    assert.deepEqual(await page.select("#encoding", options.encoding), [options.encoding]);
  // The bar's values as they change, to see that it moves.
  await page.evaluate(() => {
    window.barValues = [];
    new MutationObserver((changes) => {
      for (const change of changes)
        if (change.target.localName === "progress") window.barValues.push(change.target.value);
    }).observe(document.getElementById("results"), { attributes: true, subtree: true,
                                                     attributeFilter: ["value"] });
  });
  await page.click("#convert");
  await page.waitForFunction((count) => document.querySelectorAll(".result[data-status]").length === count,
                             { timeout: 300000 }, names.length);
}

// What the page shows of the glossary `name`: status, lines, the names of
// its links, and its files as downloaded by a click on each link.
async function shownResult(page, name) {
  const result = await page.$(`.result[data-name="${name}"]`);
  const shown = await result.evaluate((article) => ({
    status: Number(article.dataset.status),
    lines: Array.from(article.querySelectorAll(".messages li"), (item) => item.textContent),
    links: Array.from(article.querySelectorAll("a[download]"),
                      (link) => ({ name: link.download, href: link.href })),
    bar: article.querySelector("progress").value,
    statusText: article.querySelector(".status").textContent,
  }));
  const folder = fs.mkdtempSync(path.join(scratch, "download-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior",
                     { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const files = {};
  for (const link of shown.links) {
    assert.match(link.href, /^blob:/);
    const done = new Promise((resolve) => {
      const onProgress = (event) => {
        if (event.state === "completed" || event.state === "canceled") {
          session.off("Browser.downloadProgress", onProgress);
          resolve(event.state);
        }
      };
      session.on("Browser.downloadProgress", onProgress);
    });
    await result.$eval(`a[download="${link.name}"]`, (anchor) => anchor.click());
    assert.equal(await done, "completed", link.name);
    files[link.name] = fs.readFileSync(path.join(folder, link.name));
  }
  await session.detach();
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

// Checks that the page's result for `name` is the native run's.
function assertSameAsNative(shown, native, name, format) {
  const what = `${name} as ${format}`;
  assert.equal(shown.status, native.status, what + ": status");
  assert.deepEqual(shown.lines.filter((line) => !line.startsWith("dareve: ")), native.out,
                   what + ": standard output");
  assert.deepEqual(shown.lines.filter((line) => line.startsWith("dareve: ")), native.err,
                   what + ": messages");
  assert.match(shown.statusText, native.status === 0 ? /^Converted\.$/
                                 : native.status === 2 ? /^Converted, with warnings/ : /^Not converted/,
               what + ": the status in words");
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
  if (shown.status !== 1) assert.equal(shown.bar, 1, what + ": the bar at its end");
}

test("every format, four glossaries at once: the native program's files, status and messages",
     async () => {
  const requests = [];
  const page = await openPage(requests);
  for (const format of formats) {
    const options = { format, author: "Me", title: "Kitchen", description: "Pots & <pans>",
                      sourceLanguage: "Russian", targetLanguage: "" };
    await convert(page, glossaries, options);
    for (const name of glossaries)
      assertSameAsNative(await shownResult(page, name), runNative(options, name), name, format);
    if (format === "stardict") {
      const moved = await page.evaluate(() => window.barValues.some((value) => value > 0 && value < 1));
      assert.ok(moved, "the bar showed a share between start and end");
    }
  }
  await page.close();
  // Its own file, and the worker's script it made itself: nothing else.
  assert.deepEqual(requests.filter((url) => url !== pageURL && !url.startsWith("blob:")), []);
});

test("the page is one file of at most 2 MiB, 800 KiB gzipped", () => {
  const bytes = fs.readFileSync(pagePath);
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  assert.ok(bytes.length <= 2 * 1048576, `${bytes.length} bytes`);
  assert.ok(gzipped <= 800 * 1024, `${gzipped} bytes gzipped`);
});

test("past the memory the page allows, a conversion fails with a message, and the page goes on",
     async () => {
  const page = await openPage([], { address: pageURL + "#memory=1" });
  await convert(page, ["generated.qdx"], { format: "stardict" });
  const shown = await shownResult(page, "generated.qdx");
  assert.equal(shown.status, 1);
  assert.deepEqual(shown.links, []);
  assert.ok(shown.lines.some((line) => /^dareve: generated\..*: No space left on device$/.test(line)),
            shown.lines.join("\n"));
  assert.ok(shown.lines.some((line) => line.includes("may take 1 MiB of memory in this page")),
            shown.lines.join("\n"));
  await convert(page, ["sample.qdx"], { format: "stardict" });
  assert.equal((await shownResult(page, "sample.qdx")).status, 0);
  await page.close();
});

test("encodings, the full text and empty answers pass through as on the command line", async () => {
  const cases = [
    { format: "gls", fullText: true, encoding: "windows-1251", author: "", title: "", description: "" },
    { format: "tsv", encoding: "windows-1251" },
    { format: "tbx", encoding: "iso-8859-1", sourceLanguage: "ru", targetLanguage: "en" },
    { format: "gls", author: "A", title: "T", description: "D", targetLanguage: "German" },
  ];
  const page = await openPage([]);
  for (const options of cases) {
    await convert(page, ["cyrillic.qdx", "sample.qdx"], options);
    for (const name of ["cyrillic.qdx", "sample.qdx"])
      assertSameAsNative(await shownResult(page, name), runNative(options, name), name,
                         JSON.stringify(options));
  }
  await page.close();
});

test("the encoding follows the format; keyboard order; no overflow at 320 px", async () => {
  const page = await openPage([], { width: 320 });
  const state = () => page.evaluate(() => ({
    encoding: document.getElementById("encoding").disabled,
    fullText: document.getElementById("full-text").disabled,
  }));
  assert.deepEqual(await page.$eval("#format", (select) => select.value), "stardict");
  assert.deepEqual(await state(), { encoding: false, fullText: true });
  await page.select("#format", "gls");
  assert.deepEqual(await state(), { encoding: true, fullText: false });
  await page.click("#full-text");
  assert.deepEqual(await state(), { encoding: false, fullText: false });
  const formatNames = await page.$$eval("#format option", (options) => options.map((o) => o.value));
  assert.deepEqual(formatNames.sort(), [...formats].sort());
  const firstEncoding = await page.$eval("#encoding option", (option) => option.value);
  assert.equal(firstEncoding, "");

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
  await page.close();
});

test("axe-core finds no violation, light and dark, with results shown", async () => {
  const axe = fs.readFileSync(path.join(here, "node_modules/axe-core/axe.min.js"), "utf8");
  for (const dark of [false, true]) {
    const page = await openPage([], { dark });
    await convert(page, ["sample.qdx", "damaged.qdx"], { format: "stardict", author: "Me" });
    await page.addScriptTag({ content: axe });
    const violations = await page.evaluate(async () => (await window.axe.run()).violations
        .map((v) => v.id + ": " + v.nodes.map((node) => node.target.join(" ")).join(", ")));
    assert.deepEqual(violations, [], dark ? "dark" : "light");
    await page.close();
  }
});
