#!/usr/bin/env python3
"""quorvane-cli scan and watch from the outside: files written, appended, rewritten, deleted
and caught half-written while the program reads them."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

CLI, EXAMPLES = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="quorvane-watch-test-")
SCRATCH = os.path.join(WORK, "tmp")
os.mkdir(SCRATCH)
ENV = dict(os.environ, QUORVANE_OPTIONS=os.path.join(WORK, "SYS"), TMPDIR=SCRATCH)
failures = []


def check(name, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + name + ("" if ok else " " + str(detail)))
    if not ok:
        failures.append(name)


def run(*args):
    return subprocess.run([CLI, *args], env=ENV, capture_output=True, text=True, timeout=120)


def bars(count, step, start):
    """A Metatrader CSV of count bars moving by step from start."""
    lines = []
    for i in range(count):
        p = start + step * i
        lines.append(f"2024.03.05,{i // 4:02d}:{i % 4 * 15:02d},{p:.4f},{p:.4f},{p:.4f},{p:.4f},100\n")
    return "".join(lines)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


# ---- scan: each file as signals computes it -------------------------------------------------
for name, timeframe in [("EURUSD-M15.csv", "1"), ("EURUSD-H1-export.csv", "3"), ("EURUSD-D1.txt", "5"),
                        ("EURUSD-H4.xml", "4")]:
    for runs in ["1", "3"]:
        path = os.path.join(EXAMPLES, name)
        scanned = run("scan", path, "--seed", "4", "--runs", runs, "--json")
        single = run("signals", "--file", path, "--timeframe", timeframe, "--seed", "4", "--runs", runs, "--json")
        got = json.loads(scanned.stdout)
        want = json.loads(single.stdout)
        check(f"scan of {name} with {runs} training(s) gives what signals gives",
              scanned.returncode == 0 and got["short"] == want["short"] and got["long"] == want["long"]
              and got["file"] == path and got["error"] is None, (got, want))

up = os.path.join(WORK, "UP-M15.csv")
write(up, bars(30, 0.001, 1.08))
scanned = run("scan", up, os.path.join(WORK, "missing.csv"), "--seed", "1", "--json")
lines = [json.loads(line) for line in scanned.stdout.splitlines()]
check("scan of a missing file: the others computed, exit 1",
      scanned.returncode == 1 and len(lines) == 2 and lines[0]["short"]["signal"] == "Buy"
      and lines[0]["prices"] == 30 and lines[1]["error"] == "File not found." and "short" not in lines[1], scanned)
table = run("scan", up, "--seed", "1").stdout.splitlines()
check("scan prints a table", len(table) == 2 and table[0].split()[:3] == ["File", "Time", "frame"]
      and table[1].split()[:5] == ["UP-M15.csv", "15", "Min", "1.1090", "Buy"], table)

# A file caught half-written: the scan waits for its last line.
half = os.path.join(WORK, "HALF-M15.csv")
text = bars(30, -0.001, 1.2)
write(half, text[:-20])
finisher = threading.Timer(0.4, lambda: write(half, text))
finisher.start()
scanned = run("scan", half, "--seed", "1", "--json")
finisher.join()
got = json.loads(scanned.stdout)
check("scan reads a half-written file once complete", got["prices"] == 30 and got["error"] is None, got)

# ---- watch ---------------------------------------------------------------------------------
down = os.path.join(WORK, "DOWN-M15.csv")
later = os.path.join(WORK, "LATER-M15.csv")
write(up, bars(30, 0.001, 1.08))
write(down, bars(30, -0.001, 1.2))
watch = subprocess.Popen([CLI, "watch", up, down, later, "--seed", "1", "--json"], env=ENV,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
seen = []


def reader():
    for line in watch.stdout:
        seen.append(json.loads(line))


threading.Thread(target=reader, daemon=True).start()


def wait_for(predicate, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for line in list(seen):
            if predicate(line):
                return line
        time.sleep(0.05)
    return None


def kinds(line):
    return (line.get("short") or {}).get("signal"), (line.get("long") or {}).get("signal")


start = [wait_for(lambda l, f=f: l["file"] == f and l["event"] == "start") for f in (up, down, later)]
check("watch starts with a line per file",
      start[0] and kinds(start[0]) == ("Buy", "Buy") and start[1] and kinds(start[1]) == ("Sell", "Sell")
      and start[2] and start[2]["error"] == "File not found.", start)

# Appended bars that keep the trend change no signal: no line. Rewritten half at a time
# into a falling market: one line, from the whole file only.
with open(up, "a") as f:
    f.write(bars(32, 0.001, 1.08)[len(bars(30, 0.001, 1.08)):])
time.sleep(0.6)
falling = bars(30, -0.001, 1.2)
with open(up, "w") as f:
    f.write(falling[:len(falling) // 2 + 7])
    f.flush()
    time.sleep(0.5)
    f.write(falling[len(falling) // 2 + 7:])
turned = wait_for(lambda l: l["file"] == up and l["event"] == "change")
check("a rewritten file that turns gives one line from its whole content",
      turned and kinds(turned) == ("Sell", "Sell") and turned["prices"] == 30, turned)

# Appended bars that turn the short-term market.
with open(down, "a") as f:
    f.write(bars(16, 0.004, 1.171)[len(bars(1, 0, 0)):])
appended = wait_for(lambda l: l["file"] == down and l["event"] == "change")
check("appended bars that turn the signal give a line", appended and appended["prices"] == 45
      and appended["short"]["signal"] == "Buy", appended)

os.remove(up)
gone = wait_for(lambda l: l["file"] == up and l["error"] == "File not found.")
check("a deleted file gives a line with the error", gone is not None, seen)

write(later, bars(30, 0.001, 1.08))
came = wait_for(lambda l: l["file"] == later and l["event"] == "change" and l["error"] is None)
check("a file that appears gives a line with its signals", came and kinds(came) == ("Buy", "Buy"), came)

check("no line came from a half-written file or without a change",
      all(l["error"] is not None or l["prices"] in (30, 32, 45) for l in seen)
      and sum(1 for l in seen if l["file"] == up and l["event"] == "change") == 2, seen)

watch.send_signal(signal.SIGTERM)
try:
    status = watch.wait(timeout=10)
except subprocess.TimeoutExpired:
    watch.kill()
    status = None
check("watch ends on SIGTERM with status 0 and leaves no file behind",
      status == 0 and os.listdir(SCRATCH) == [], (status, os.listdir(SCRATCH), watch.stderr.read()))

interrupted = subprocess.Popen([CLI, "watch", down, "--seed", "1"], env=ENV, stdout=subprocess.PIPE, text=True)
first = interrupted.stdout.readline()
interrupted.send_signal(signal.SIGINT)
check("watch ends on SIGINT with status 0", interrupted.wait(timeout=10) == 0
      and "DOWN-M15.csv  Short term Buy, long term" in first, first)

subprocess.run(["rm", "-rf", WORK])
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
