#!/usr/bin/env python3
"""quorvane-cli under attack: outputs that must not be replaced, write errors, signals at any
moment, pipes nobody reads, unreadable and skewed files, and what interrupted runs leave behind.
Each check is an attack that once broke the program. Checks that give a file to another user
run only as root (the test's own user otherwise has nobody to give it to)."""
import fcntl
import json
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

CLI, EXAMPLES = sys.argv[1], sys.argv[2]
M15 = os.path.join(EXAMPLES, "EURUSD-M15.csv")
WORK = tempfile.mkdtemp(prefix="quorvane-reliability-")
os.chmod(WORK, 0o755)
SCRATCH = os.path.join(WORK, "tmp")
os.mkdir(SCRATCH)
ENV = dict(os.environ, QUORVANE_OPTIONS=os.path.join(WORK, "SYS"), TMPDIR=SCRATCH)
ROOT = os.geteuid() == 0
NOBODY = 65534
# The build folder may be closed to other users (a clone in a private temporary folder), so a
# run as nobody takes a copy of the program in the test's own folder, which anyone may enter.
CLI_FOR_NOBODY = CLI
if ROOT:
    CLI_FOR_NOBODY = os.path.join(WORK, "cli-for-nobody")
    shutil.copy2(CLI, CLI_FOR_NOBODY)
    os.chmod(CLI_FOR_NOBODY, 0o755)
failures = []


def check(name, ok, detail=""):
    print(("ok: " if ok else "FAIL: ") + name + ("" if ok else " " + str(detail)[:2000]))
    if not ok:
        failures.append(name)


def run(*args, env=None, **options):
    return subprocess.run([CLI, *args], env=env or ENV, capture_output=True, text=True, timeout=120, **options)


def path(name):
    return os.path.join(WORK, name)


def write(name, text):
    with open(path(name), "w") as f:
        f.write(text)
    return path(name)


def bars(count, step, start, end="\n"):
    """A Metatrader CSV of count bars moving by step from start."""
    return "".join(f"2024.03.05,{i // 4:02d}:{i % 4 * 15:02d},{start + step * i:.4f},{start + step * i:.4f},"
                   f"{start + step * i:.4f},{start + step * i:.4f},100{end}" for i in range(count))


def leftovers(folder):
    """Temporary copies, lock files and learning files in a folder."""
    return sorted(n for n in os.listdir(folder) if n.endswith(".tmp") or n.endswith(".lock") or n.startswith("quorvane-"))


def dead_pid():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


# ---- 1. Outputs: a regular file or none, never the input, never a device or pipe ----------
# The device is the test's own: should the rule ever break, the superuser would replace the
# machine's /dev/null, which everything else on it writes to.
DEVICE = "/dev/null"
if ROOT:
    DEVICE = path("null.dev")
    os.mknod(DEVICE, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
write("in.csv", open(M15).read())
os.mkfifo(path("fifo.csv"))
os.symlink("/proc/self/fd/1", path("stdout.csv"))
os.mkdir(path("folder.csv"))
for target, kind in [(DEVICE, "Not a regular file"), (path("fifo.csv"), "Not a regular file"),
                     (path("stdout.csv"), "Not a regular file"), (path("folder.csv"), "Is a directory"),
                     (path("in.csv"), "It is a file this command reads")]:
    done = run("backtest", path("in.csv"), "--from", "55", "--to", "56", "--seed", "1", "--output", target)
    check(f"backtest --output onto {os.path.basename(target)} is refused, naming it",
          done.returncode == 1 and done.stderr == f'quorvane-cli: Cannot create file "{target}". {kind}.\n'
          and done.stdout == "",
          done)
check("nothing was replaced", stat.S_ISCHR(os.stat(DEVICE).st_mode) and stat.S_ISFIFO(os.stat(path("fifo.csv")).st_mode)
      and os.path.islink(path("stdout.csv")) and open(path("in.csv")).read() == open(M15).read())
os.symlink(DEVICE, path("null.SAV"))  # a name with an extension: the save dialog adds none
for target in [path("null.SAV"), path("fifo.csv"), path("stdout.csv")]:
    done = run("signals", "--file", M15, "--seed", "1", "--save", target)
    check(f"signals --save onto {os.path.basename(target)} is refused", done.returncode == 1
          and done.stderr.startswith("quorvane-cli: Unable to write to "), done)
done = run("signals", "--file", M15, "--seed", "1", env=dict(ENV, QUORVANE_OPTIONS=path("fifo.csv")))
check("options onto a pipe: the signals printed, the refusal said (item 11)",
      done.returncode == 1 and done.stdout.startswith("Short term: ")
      and done.stderr == f"quorvane-cli: The options could not be stored: Unable to write to {path('fifo.csv')}.\n", done)

# ---- 2. Links planted in a shared sticky folder, anywhere in the path ----------------------
if ROOT:
    shared, victim = path("shared"), path("victim")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    os.mkdir(victim, 0o700)
    os.symlink(victim, os.path.join(shared, "d"))
    os.lchown(os.path.join(shared, "d"), NOBODY, NOBODY)
    planted = os.path.join(shared, "d")
    attempts = [
        ("--save", run("signals", "--file", M15, "--seed", "1", "--save", planted + "/out.SAV")),
        ("--output", run("backtest", M15, "--from", "55", "--to", "56", "--seed", "1", "--output", planted + "/out.csv")),
        ("QUORVANE_OPTIONS", run("signals", "--file", M15, "--seed", "1",
                                 env=dict(ENV, QUORVANE_OPTIONS=planted + "/quorvane/SYS"))),
    ]
    for name, done in attempts:
        check(f"{name} through a folder link planted in a sticky folder is refused", done.returncode == 1, done)
    check("the victim's folder stays empty", os.listdir(victim) == [], os.listdir(victim))
else:
    print("skipped: planted links (needs the superuser to give a link to another user)")

# ---- 3. Write errors are no success --------------------------------------------------------
with open("/dev/full", "w") as full:
    for args in [["signals", "--file", M15, "--seed", "1", "--json"], ["import", M15], ["scan", M15, "--seed", "1"],
                 ["backtest", M15, "--from", "55", "--to", "56", "--seed", "1"], ["--help"]]:
        done = subprocess.run([CLI, *args], env=ENV, stdout=full, stderr=subprocess.PIPE, text=True, timeout=120)
        check(f"{' '.join(args[:1])} onto a full disk exits 1",
              done.returncode == 1 and done.stderr.endswith("quorvane-cli: write error: No space left on device\n"), done)
done = subprocess.run(f"exec '{CLI}' signals --file '{M15}' --seed 1 >&-", shell=True, env=ENV,
                      stderr=subprocess.PIPE, text=True, timeout=120)
check("a closed standard output exits 1", done.returncode == 1
      and done.stderr == "quorvane-cli: write error: Bad file descriptor\n", done)


def limited_to(size):
    """Before exec: files larger than size bytes cannot be written, as on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
    return limit


many = [write(f"S{i:03d}-M15.csv", bars(12, 0.001 * (i % 3 - 1), 1.08)) for i in range(4)]
with open(path("scan.json"), "w") as out:
    done = subprocess.run([CLI, "scan", *many, "--seed", "1", "--json", "--runs", "1"], env=ENV, stdout=out,
                          stderr=subprocess.PIPE, text=True, timeout=300, preexec_fn=limited_to(1024))
check("scan --json onto a disk that fills after its first lines exits 1", done.returncode == 1
      and "write error: File too large" in done.stderr and 0 < os.path.getsize(path("scan.json")) <= 1024, done)
write("bars.csv", "old\n")
done = run("backtest", M15, "--from", "55", "--to", "58", "--seed", "1", "--output", path("bars.csv"),
           preexec_fn=limited_to(512))
check("a CSV that does not fit leaves the old file and no copy", done.returncode == 1
      and open(path("bars.csv")).read() == "old\n" and leftovers(WORK) == [], (done, leftovers(WORK)))

# ---- 8. Nothing left behind: signals at any moment, and what SIGKILL left swept -----------
random.seed(22)
for command in [["signals", "--file", M15, "--save", path("o.SAV")],
                ["backtest", M15, "--from", "50", "--to", "58", "--output", path("bars.csv")]]:
    left = set()
    for attempt in range(25):
        child = subprocess.Popen([CLI, *command], env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.0, 0.25))
        child.send_signal(random.choice([signal.SIGINT, signal.SIGTERM, signal.SIGHUP]))
        child.wait()
        left.update(leftovers(WORK) + leftovers(SCRATCH))
    check(f"25 interrupted {command[0]} runs leave no lock, copy or learning file", not left, left)
for attempt in range(10):
    child = subprocess.Popen([CLI, "signals", "--file", M15], env=ENV, stdout=subprocess.DEVNULL)
    time.sleep(random.uniform(0.02, 0.2))
    child.kill()
    child.wait()
gone = dead_pid()
for name in [f".bars.csv.{gone}-1.tmp", f".o.SAV.{gone}-2.tmp"]:
    write(name, "half")
alive = write(f".bars.csv.{os.getpid()}-3.tmp", "still written")
run("signals", "--file", M15, "--seed", "1", "--save", path("o.SAV"))
run("backtest", M15, "--from", "55", "--to", "56", "--seed", "1", "--output", path("bars.csv"))
check("the next runs sweep what killed runs left, and only that",
      leftovers(SCRATCH) == [] and leftovers(WORK) == [os.path.basename(alive)], (leftovers(SCRATCH), leftovers(WORK)))
os.remove(alive)

# ---- 9. Names on a terminal ----------------------------------------------------------------
forged = write("a\nEURUSD-M15.csv  15 Min  1.0000  Buy", bars(12, 0.001, 1.08))
done = subprocess.run(["script", "-qec", f"'{CLI}' scan '{forged}' --seed 1", "/dev/null"], env=ENV,
                      capture_output=True, text=True, timeout=120)
lines = done.stdout.replace("\r", "").splitlines()
rows = [line for line in lines if not line.startswith("quorvane-cli: ")]
check("a name holding a line end cannot forge a row or an error line on a terminal",
      len(rows) == 2 and rows[1].startswith("a\\x0aEURUSD-M15.csv  15 Min")
      and len(lines) == 3 and f"{WORK}/a\\x0aEURUSD-M15.csv  15 Min" in lines[2], lines)
for name, said in [("fifo.csv", f"Access denied ({path('fifo.csv')} is a pipe)"),
                   ("folder.csv", f"{path('folder.csv')} is a folder: name a file in it.")]:
    done = run("signals", "--file", path(name))
    check(f"reading {name} names it", done.returncode == 1 and done.stderr == f"quorvane-cli: {said}\n", done)


# ---- 4. watch ends on SIGINT and SIGTERM, whatever its output does --------------------------
def watch(*args, env=None, program=CLI, **options):
    return subprocess.Popen([program, "watch", *args], env=env or ENV, text=True, **options)


for sig in [signal.SIGTERM, signal.SIGINT]:
    reader, writer = os.pipe()
    fcntl.fcntl(writer, 1031, 4096)  # F_SETPIPE_SZ: a small pipe, filled by the first lines
    blocked = watch(*([M15] * 30), "--seed", "1", "--json", stdout=writer)
    os.close(writer)
    time.sleep(3)
    sent = time.time()
    blocked.send_signal(sig)
    try:
        status = blocked.wait(timeout=10)
    except subprocess.TimeoutExpired:
        blocked.kill()
        status = "hung"
    os.close(reader)
    check(f"{signal.Signals(sig).name} ends a watch whose output nobody reads, with status 0",
          status == 0 and time.time() - sent < 5 and leftovers(SCRATCH) == [], (status, time.time() - sent))


def follow(process):
    """The JSON lines a watch prints, gathered as they come."""
    seen = []

    def read():
        for line in process.stdout:
            seen.append(json.loads(line))
    threading.Thread(target=read, daemon=True).start()
    return seen


def wait_for(seen, predicate, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        found = [line for line in list(seen) if predicate(line)]
        if found:
            return found[0]
        time.sleep(0.05)
    return None


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        return process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        return None


# ---- 5. A watched, unchanged file that turns unreadable ------------------------------------
own = os.path.join(WORK, "own")
os.mkdir(own)
os.chmod(own, 0o777)
locked = os.path.join(own, "LOCK-M15.csv")
with open(locked, "w") as f:
    f.write(bars(30, 0.001, 1.08))
os.chmod(locked, 0o644)
if ROOT:
    os.chown(locked, NOBODY, NOBODY)  # the superuser reads anything: the watch runs as nobody
watcher = watch(locked, "--seed", "1", "--json", stdout=subprocess.PIPE, user=NOBODY if ROOT else None,
                env=dict(ENV, TMPDIR=own), program=CLI_FOR_NOBODY)
seen = follow(watcher)
started = wait_for(seen, lambda l: l["event"] == "start")
os.chmod(locked, 0o000)
denied = wait_for(seen, lambda l: l["event"] == "change" and l["error"] == "Access denied.")
os.chmod(locked, 0o644)
back = wait_for(seen, lambda l: l["event"] == "change" and l["error"] is None)
stop(watcher)
check("a watched file turning unreadable and back gives a line each", started and started["error"] is None
      and denied is not None and back is not None, seen)

# ---- 6. A time of change in the future and no last line end --------------------------------
skewed = write("SKEW-M15.csv", bars(30, 0.001, 1.08)[:-1])
later = time.time() + 3600
os.utime(skewed, (later, later))
began = time.time()
done = run("scan", skewed, "--seed", "1", "--json")
took = time.time() - began
got = json.loads(done.stdout) if done.stdout else {}
check("scan takes a file with a time ahead of the clock and no last line end",
      done.returncode == 0 and got.get("error") is None and got.get("prices") == 30, (done, took))
watcher = watch(skewed, "--seed", "1", "--json", stdout=subprocess.PIPE)
seen = follow(watcher)
first = wait_for(seen, lambda l: True)
stop(watcher)
check("watch takes it too", first is not None and first["error"] is None and first["prices"] == 30, seen)

# ---- 7. A pause at a line end while a file is rewritten in place ---------------------------
paused = write("PAUSE-M15.csv", bars(60, 0.001, 1.08))
watcher = watch(paused, "--seed", "1", "--json", stdout=subprocess.PIPE)
seen = follow(watcher)
wait_for(seen, lambda l: l["event"] == "start")
falling = bars(60, -0.001, 1.2).splitlines(keepends=True)
for rewrite in range(3):
    with open(paused, "w") as f:
        f.writelines(falling[:40])
        f.flush()
        time.sleep(0.3)
        f.writelines(falling[40:])
    time.sleep(1.5)
# The turned market's line may come late on a busy machine (or a sanitizer's build): wait for it.
turned = wait_for(seen, lambda l: l["event"] == "change", timeout=60)
stop(watcher)
check("a writer's pause of 0.3 s at a line end never gives a signal of the part written",
      all(l["prices"] == 60 for l in seen if l["error"] is None) and turned is not None, seen)

subprocess.run(["rm", "-rf", WORK])
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
