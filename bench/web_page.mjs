// Times a conversion in the web page, in headless Chromium: from the
// click on Convert until the glossary's status shows, with the page
// opened afresh each time, and the peak memory of the browser's
// processes meanwhile.
//
//   node bench/web_page.mjs PAGE GLOSSARY FORMAT RUNS
//
// Prints one line: "SECONDS PEAK_KIB STATUS", the median time of RUNS
// runs, the highest sum of the browser's resident memory seen (sampled
// every 50 ms) and the last run's exit status.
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

// The resident memory of `pid` and its descendants, in KiB.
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
      const status = fs.readFileSync(`/proc/${next}/status`, "utf8");
      kib += Number((status.match(/VmRSS:\s+(\d+)/) || [0, 0])[1]);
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
let peak = 0, status = null;
try {
  for (let run = 0; run < Number(runs); run++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(path.resolve(pagePath)).href);
    await page.waitForSelector("#convert:not([disabled])");
    await (await page.$("#files")).uploadFile(path.resolve(glossary));
    await page.select("#format", format);
    const sampler = setInterval(() => { peak = Math.max(peak, treeKib(browser.process().pid)); }, 50);
    const start = performance.now();
    await page.click("#convert");
    await page.waitForSelector(".result[data-status]", { timeout: 0 });
    times.push((performance.now() - start) / 1000);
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
console.log(`${median.toFixed(2)} ${peak} ${status}`);
