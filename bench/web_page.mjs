// Times a conversion in the web page, in headless Chromium: from the
// click on Convert until the glossary's status shows, with the page
// opened afresh each time, and the peak memory of the browser's
// processes meanwhile.
//
//   node bench/web_page.mjs PAGE GLOSSARY FORMAT RUNS
//
// Prints one line: "SECONDS PEAK_KIB IDLE_KIB STATUS", the median time of
// RUNS runs, the highest memory of the browser's processes seen (sampled
// every 50 ms, in a run of its own), that memory with the page open
// before that run, and the last run's exit status.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..");
const { default: puppeteer } = await import(
    path.join(root, "tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js"));

const [pagePath, glossary, format, runs] = process.argv.slice(2);
if (!runs) {
  console.error("usage: node bench/web_page.mjs PAGE GLOSSARY FORMAT RUNS");
  process.exit(2);
}

// The memory of `pid` and its descendants, in KiB: the sum of their
// proportional set sizes, which count a page that several share (the
// browser's own code, in every process) once in all.
function treeKib(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  let kib = 0;
  const pending = [pid];
  while (pending.length > 0) {
    const next = pending.pop();
    try {
      const rollup = fs.readFileSync(`/proc/${next}/smaps_rollup`, "utf8");
      kib += Number((rollup.match(/^Pss:\s+(\d+)/m) || [0, 0])[1]);
    } catch { /* gone meanwhile */ }
    pending.push(...(children.get(next) || []));
  }
  return kib;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "dareve-bench-chromium-"));
const browser = await puppeteer.launch({
  executablePath: process.env.DAREVE_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
         "--disable-background-networking", "--disable-component-update"],
});
const times = [];
let peak = 0, idle = 0, status = null;
try {
  // The timed runs, then one more with the memory sampled (reading every
  // process's memory takes time of its own).
  for (let run = 0; run <= Number(runs); run++) {
    const sampled = run === Number(runs);
    const page = await browser.newPage();
    await page.goto(pathToFileURL(path.resolve(pagePath)).href);
    await page.waitForSelector("#convert:not([disabled])");
    await (await page.$("#files")).uploadFile(path.resolve(glossary));
    await page.select("#format", format);
    if (sampled) idle = treeKib(browser.process().pid);
    const sampler = sampled
        ? setInterval(() => { peak = Math.max(peak, treeKib(browser.process().pid)); }, 50) : null;
    const start = performance.now();
    await page.click("#convert");
    await page.waitForSelector(".result[data-status]", { timeout: 0 });
    if (!sampled) times.push((performance.now() - start) / 1000);
    clearInterval(sampler);
    status = await page.$eval(".result", (result) => result.dataset.status);
    await page.close();
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
const middle = times.length >> 1;
const median = times.length % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
console.log(`${median.toFixed(2)} ${peak} ${idle} ${status}`);
