// The three browser engines Debian ships, each started and stopped by the
// page's test, behind one small interface: Chromium and Firefox ESR
// through puppeteer-core (Chromium's DevTools protocol, Firefox's
// WebDriver BiDi), WebKitGTK through its own WebDriver, WebKitWebDriver,
// with MiniBrowser under a virtual X server (xvfb-run).  No browser is
// downloaded: each is Debian's.
//
// A driver opens a page, fills its form, clicks, runs a function in the
// page, waits, takes a screenshot, and downloads a link's file by
// clicking it, as a person would; it collects the console's errors,
// workers' included, where the engine tells them.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import puppeteer from "puppeteer-core";

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits up to `seconds` for `check` (async) to return something truthy,
// and returns it.
async function waitUntil(check, seconds, what) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("waited " + seconds + " s for " + what);
    await pause(100);
  }
}

// Waits for the download `name` to land, whole, in `folder`; returns its
// bytes and removes it.
async function takeDownload(folder, name) {
  const file = path.join(folder, name);
  await waitUntil(() => fs.existsSync(file) &&
                        !fs.readdirSync(folder).some((entry) => /\.(part|download)$/.test(entry)),
                  60, "the download of " + name);
  // A file still being written grows: wait until it stands still.
  let size = -1;
  await waitUntil(async () => {
    const now = fs.statSync(file).size;
    const still = now === size;
    size = now;
    if (!still) await pause(100);
    return still;
  }, 30, "the download of " + name + " to end");
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return bytes;
}

// --- Chromium and Firefox, through puppeteer-core ---------------------------

class PuppeteerDriver {
  constructor(engine, browser, downloads) {
    this.engine = engine;
    this.browser = browser;
    this.downloads = downloads;
    this.errors = [];
    this.requests = [];  // every address the pages asked for
  }

  async open(url, { width = 1000, height = 800 } = {}) {
    if (this.page) await this.page.close();
    this.page = await this.browser.newPage();
    this.page.on("request", (request) => this.requests.push(request.url()));
    await this.page.setViewport({ width, height });
    const note = (where) => (message) => {
      if (message.type() === "error" || message.type() === "warn")
        this.errors.push(where + " " + message.type() + ": " + message.text());
    };
    this.page.on("console", note("page"));
    this.page.on("pageerror", (error) => this.errors.push("page error: " + error.message));
    this.page.on("workercreated", (worker) => worker.on("console", note("worker")));
    if (this.engine === "chromium") {
      const session = await this.page.createCDPSession();
      await session.send("Browser.setDownloadBehavior",
                         { behavior: "allow", downloadPath: this.downloads });
    }
    await this.page.goto(url);
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  async upload(selector, files) {
    await (await this.page.$(selector)).uploadFile(...files);
  }

  async click(selector) {
    await this.page.click(selector);
  }

  async screenshot(file) {
    await this.page.screenshot({ path: file, fullPage: true });
  }

  // Clicks the link `selector` and returns the file it downloads as `name`.
  async download(selector, name) {
    await this.page.$eval(selector, (link) => link.click());
    return takeDownload(this.downloads, name);
  }

  async close() {
    await this.browser.close();
  }
}

async function launchChromium(scratch) {
  const downloads = fs.mkdtempSync(path.join(scratch, "chromium-downloads-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.DAREVE_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(scratch, "chromium-profile-")),
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--disable-default-apps", "--disable-features=Translate,OptimizationHints,MediaRouter",
           // Nothing this test runs should reach the network.
           "--host-resolver-rules=MAP * ~NOTFOUND"],
  });
  return new PuppeteerDriver("chromium", browser, downloads);
}

async function launchFirefox(scratch) {
  const downloads = fs.mkdtempSync(path.join(scratch, "firefox-downloads-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: process.env.DAREVE_FIREFOX || "/usr/bin/firefox-esr",
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(scratch, "firefox-profile-")),
    extraPrefsFirefox: {
      "browser.download.dir": downloads,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
      "browser.download.start_downloads_in_tmp_dir": false,
      // Nothing this test runs should reach the network.
      "network.proxy.type": 1,
      "network.proxy.http": "127.0.0.1",
      "network.proxy.http_port": 9,
      "network.proxy.ssl": "127.0.0.1",
      "network.proxy.ssl_port": 9,
    },
  });
  return new PuppeteerDriver("firefox", browser, downloads);
}

// --- WebKitGTK, through WebKitWebDriver -------------------------------------

// A free port of 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The element reference of a WebDriver answer.
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

class WebKitDriver {
  constructor(server, base, session, downloads) {
    this.engine = "webkit";
    this.server = server;
    this.base = base;
    this.session = session;
    this.downloads = downloads;
    this.errors = [];  // the classic WebDriver tells no console
    this.requests = [];  // nor the requests
  }

  async call(method, where, body) {
    const response = await fetch(this.base + "/session/" + this.session + where, {
      method, headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error)
      throw new Error(where + ": " + answer.value.error + ": " + answer.value.message);
    return answer.value;
  }

  async open(url, { width = 1000, height = 800 } = {}) {
    await this.call("POST", "/window/rect", { width, height });
    await this.call("POST", "/url", { url });
  }

  evaluate(fn, ...args) {
    return this.call("POST", "/execute/async", {
      script: "const done = arguments[arguments.length - 1];" +
              "Promise.resolve((" + fn.toString() + ")(...Array.from(arguments).slice(0, -1)))" +
              ".then(done, (error) => done({ thrown: String(error) }));",
      args,
    }).then((value) => {
      if (value && value.thrown) throw new Error(value.thrown);
      return value;
    });
  }

  async element(selector) {
    return (await this.call("POST", "/element", { using: "css selector", value: selector }))[elementKey];
  }

  async upload(selector, files) {
    await this.call("POST", "/element/" + (await this.element(selector)) + "/value",
                    { text: files.join("\n") });
  }

  async click(selector) {
    await this.call("POST", "/element/" + (await this.element(selector)) + "/click", {});
  }

  // WebDriver's screenshot is of the window: the page's end, where its
  // results are.
  async screenshot(file) {
    await this.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    fs.writeFileSync(file, Buffer.from(await this.call("GET", "/screenshot"), "base64"));
  }

  async download(selector, name) {
    await this.click(selector);
    return takeDownload(this.downloads, name);
  }

  async close() {
    try {
      await this.call("DELETE", "");
    } finally {
      this.server.kill();
    }
  }
}

async function launchWebKit(scratch) {
  // MiniBrowser saves a download in its home folder, named as the link says.
  const home = fs.mkdtempSync(path.join(scratch, "webkit-home-"));
  const port = await freePort();
  const server = spawn("xvfb-run", ["-a", "WebKitWebDriver", "--port=" + port],
                       { env: { ...process.env, HOME: home }, stdio: "ignore", detached: true });
  // xvfb-run starts the server and its X in a group of their own.
  const kill = () => { try { process.kill(-server.pid, "SIGTERM"); } catch (error) {} };
  const base = "http://127.0.0.1:" + port;
  try {
    await waitUntil(() => fetch(base + "/status").then((r) => r.ok, () => false), 30,
                    "WebKitWebDriver to start");
    const answer = await (await fetch(base + "/session", {
      method: "POST", headers: { "content-type": "application/json" },
      body: JSON.stringify({ capabilities: { alwaysMatch: {
        "webkitgtk:browserOptions": {
          binary: process.env.DAREVE_MINIBROWSER ||
                  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
          args: ["--automation"] } } } }),
    })).json();
    if (!answer.value || !answer.value.sessionId)
      throw new Error("no WebKit session: " + JSON.stringify(answer.value));
    return new WebKitDriver({ kill }, base, answer.value.sessionId, home);
  } catch (error) {
    kill();
    throw error;
  }
}

// Starts the engine `name`: "chromium", "firefox" or "webkit".
export function launch(name, scratch) {
  return { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit }[name](scratch);
}
