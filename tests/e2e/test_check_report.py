#!/usr/bin/env python3
"""zorvad-cli check against zorvad-sim over a real pty, and its report opened in a real browser:
Debian's chromium, headless, that makes no network request of its own. The page loads with no
request outside the file and no console error, a screenshot of it is not blank, and printing it gives
one A4 page per controller and the summary.

With ZORVAD_CHECK_SCREENSHOT=PATH the screenshot is also copied there (docs/check-report.png)."""
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import free_port  # noqa: E402
from zorvad_tmux import PATIENCE, SimProcess, check, run_tests, wait_until  # noqa: E402

CONTROLLERS = ["--controller", "1:vegur302,flow=60,version=1.2,params=52C2,dip=5AA53C",
               "--controller", "2:plain,flow=60",
               "--controller", "3:vegur40,flow=60,fault=nostart",
               "--controller", "4:plain,flow=60,fault=shortdose",
               "--controller", "5:plain,fault=silent"]


def chromium():
    found = shutil.which("chromium") or shutil.which("chromium-browser")
    check(found is not None, "chromium is not installed: tools/install-deps.sh test installs it")
    return found


def browser(ctx, url, *what):
    """Chromium headless on `url`, cut off from every network: no name resolves, every connection
    goes to a proxy on a port where nothing listens, and nothing of its own goes out. Its netlog
    (every request it made) and its log on standard error come back."""
    profile = ctx.path("profile-%d" % len(os.listdir(ctx.dir)))
    os.mkdir(profile)
    netlog = ctx.path("netlog-%d.json" % len(os.listdir(ctx.dir)))
    arguments = [chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                 "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:%d" % free_port(),
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--no-first-run", "--disable-default-apps", "--no-default-browser-check",
                 "--disable-breakpad", "--disable-crash-reporter", "--metrics-recording-only", "--disable-extensions",
                 "--disable-features=NetworkTimeServiceQuerying,Translate,OptimizationHints,MediaRouter",
                 "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0",
                 "--log-net-log=" + netlog] + list(what) + [url]
    out = subprocess.run(arguments, cwd=ctx.dir, capture_output=True, timeout=120, stdin=subprocess.DEVNULL,
                         env=dict(os.environ, HOME=profile))
    with open(netlog, encoding="utf-8", errors="replace") as f:
        log = f.read()
    return out, log


# What Debian's chromium still asks for by itself whatever its switches say (extension and component
# updates, the account list): none of it gets past the dead proxy and the resolver, none of it is the page's.
BROWSERS_OWN = ("https://update.googleapis.com/", "http://update.googleapis.com/", "https://accounts.google.com/",
                "http://clients2.google.com/")


def requests(netlog):
    """Every URL the browser asked for, as its netlog names them, with who asked: "not an origin" is
    the browser itself, anything else a page."""
    try:
        events = json.loads(netlog).get("events", [])
    except json.JSONDecodeError:
        # A browser that ends at once leaves its netlog open: close the list of events.
        try:
            events = json.loads(netlog.rstrip().rstrip(",") + "]}").get("events", [])
        except json.JSONDecodeError:
            # Whatever is left still names its URLs; take them all for the page's.
            return {(url, "") for url in re.findall(r'"url":"([^"]+)"', netlog)}
    urls, initiators = {}, {}
    for event in events:
        params, source = event.get("params", {}), event.get("source", {}).get("id")
        if params.get("url"):
            urls.setdefault(source, params["url"])
        if "initiator" in params:
            initiators[source] = params["initiator"]
    # A request's other parts (its stream job, its socket) name its URL without an initiator.
    own = {url for source, url in urls.items() if initiators.get(source) == "not an origin"}
    return {(url, "not an origin" if url in own else initiators.get(source, "")) for source, url in urls.items()}


def png_pixels(path):
    """The PNG's width, height and rows of RGB(A) bytes, decoded with zlib alone."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is a PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA screenshot")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def test_check_and_its_report_in_a_browser(ctx):
    with SimProcess(ctx, CONTROLLERS) as sim:
        out = subprocess.run([ctx.cli, "--device", sim.link, "check", "1-5", "--tests", "20", "--report",
                              "check.html", "--station", "АЗС №7", "--operator", "Иванов И. И."],
                             cwd=ctx.dir, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        text = out.stdout.decode()
        check(out.returncode == 10, "check exits 10, controller 5 giving no link: %d %s" % (out.returncode, text))
        check("КУ 3: Пуск с дозой — не пройден: пуск не принят: код 2" in text, "the refused start: " + text)
        check("КУ 4: Доза отпущена до заказа — не пройден: отпущено 0.900 л, а заказано 1.000 л" in text,
              "the short dose: " + text)
        check("КУ 1: соответствует" in text and "КУ 2: соответствует" in text, "1 and 2 conform: " + text)
        out = subprocess.run([ctx.cli, "--device", sim.link, "--json", "check", "2", "--tests", "5"],
                             cwd=ctx.dir, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        objects = [json.loads(line) for line in out.stdout.decode().splitlines()]
        check(out.returncode == 0 and [o["type"] for o in objects] == ["check", "checkSummary"]
              and objects[1]["verdict"] == "соответствует", "check --json: %s" % objects)

    report = ctx.path("check.html")
    with open(report, encoding="utf-8") as f:
        html = f.read()
    for outside in ("http:", "https:", "src=", "url(", "<script", "<link", "@import"):
        check(outside not in html, "the report names nothing outside itself: found %r" % outside)
    check("не соответствует" in html and "пуск не принят: код 2" in html
          and "отпущено 0.900 л, а заказано 1.000 л" in html, "the failed controllers say why")

    url = "file://" + report
    out, netlog = browser(ctx, url, "--window-size=800,1130", "--screenshot=" + ctx.path("check.png"))
    log = out.stderr.decode("utf-8", "replace")
    check(ctx.exists("check.png"), "chromium made a screenshot: " + log[-2000:])
    made = requests(netlog)
    pages = sorted(u for u, who in made if who != "not an origin" and not u.startswith(("file://", "about:", "data:")))
    check(pages == [], "no request outside the file: %s" % pages)
    own = sorted(u for u, who in made if who == "not an origin" and not u.startswith(BROWSERS_OWN))
    check(own == [], "the browser asks for nothing beyond its known background services: %s" % own)
    console = [line for line in log.splitlines() if "CONSOLE" in line]
    check(console == [], "no console message: %s" % console)
    check(not re.search(r"Uncaught|Refused to|net::ERR_", log), "no page error in the browser's log: " + log[-2000:])

    width, height, channels, rows = png_pixels(ctx.path("check.png"))
    colours = set()
    inked = 0
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            pixel = row[x:x + 3]
            colours.add(pixel)
            inked += pixel != b"\xff\xff\xff"
    check(width == 800 and len(colours) > 20 and inked > 500,
          "the screenshot is not blank: %d colours, %d inked samples" % (len(colours), inked))
    if os.environ.get("ZORVAD_CHECK_SCREENSHOT"):
        shutil.copyfile(ctx.path("check.png"), os.environ["ZORVAD_CHECK_SCREENSHOT"])

    out, netlog = browser(ctx, url, "--no-pdf-header-footer", "--print-to-pdf=" + ctx.path("check.pdf"))
    check(ctx.exists("check.pdf"), "chromium printed the report: " + out.stderr.decode("utf-8", "replace")[-2000:])
    info = subprocess.run(["pdfinfo", ctx.path("check.pdf")], capture_output=True, timeout=30)
    pages = re.search(rb"^Pages:\s+(\d+)", info.stdout, re.M)
    check(pages is not None and int(pages.group(1)) == 6,
          "five controllers and the summary print on six pages: %s" % info.stdout.decode())
    size = re.search(rb"^Page size:\s+([\d.]+) x ([\d.]+) pts", info.stdout, re.M)
    check(size is not None and abs(float(size.group(1)) - 595) < 2 and abs(float(size.group(2)) - 842) < 2,
          "A4 pages: %s" % info.stdout.decode())
    text = subprocess.run(["pdftotext", "-layout", ctx.path("check.pdf"), "-"], capture_output=True, timeout=30)
    printed = text.stdout.decode("utf-8", "replace").split("\f")
    check("КУ ТРК, адрес 3" in printed[2] and "не соответствует" in printed[2],
          "the third page is controller 3's, failed: " + printed[2][:400])
    check("Проверил:" in printed[5] and "Дата:" in printed[5] and "Общее заключение: не соответствует" in printed[5],
          "the last page is the summary with the signature block: " + printed[5][:400])
    # Each controller's page holds its steps and both plots whole.
    for page in printed[:5]:
        check("Оставлен в «Сброс»" in page and "Доза во времени" in page and "Задержка ответа" in page,
              "a controller's page holds its table and plots: " + page[:300])


# The simulator's trace of a start taken: the reply to "5" with status 0 and state 3.
START_TAKEN = re.compile(r"out  01 30 31 35 02( [0-9A-F]{2}){12} 30 30 30 33 03")


def test_ctrl_c_leaves_the_controller_in_reset(ctx):
    with SimProcess(ctx, ["-v", "--controller", "1:vegur302,flow=6"]) as sim:
        process = subprocess.Popen([ctx.cli, "--device", sim.link, "check", "1", "--tests", "5", "--report",
                                    "stopped.html"], cwd=ctx.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        # A litre at 6 l/min takes ten seconds: the stop comes while it flows.
        started = wait_until(lambda: START_TAKEN.search(sim.output()) is not None or process.poll() is not None)
        check(started and process.poll() is None, "the check started dispensing: " + sim.output()[-500:])
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=PATIENCE)
        text = out.decode()
        check(process.returncode == 130, "Ctrl-C: exit 130, not %d: %s" % (process.returncode, err.decode()))
        check("КУ 1: Оставлен в «Сброс» — пройден" in text and "пропущен: прервано" in text,
              "the rest skipped, the controller reset: " + text)
        state = subprocess.run([ctx.cli, "--device", sim.link, "--json", "send", "1", "test"], cwd=ctx.dir,
                               capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
        reply = json.loads(state.stdout.decode())
        check(reply["state"] == "5", "the controller is left in reset: %s" % reply)
        check(ctx.exists("stopped.html"), "the report of what was checked is written")


if __name__ == "__main__":
    run_tests([test_check_and_its_report_in_a_browser, test_ctrl_c_leaves_the_controller_in_reset],
              needs_tmux=False)
