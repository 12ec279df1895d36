#!/usr/bin/env python3
# The claude session generator plays the shapes the application's runs rely on, measured as the kernel
# counts them (/proc/<pid>/stat, user + system time): idle under 1 %, a burst at its duty, a stream's
# bursts and gaps, a tool run in a bash child whose command line names the session's .claude folder;
# its plan is the same for the same seed, a command on its input plays at once, SIGTERM leaves nothing.
# Usage: claude-session-shapes.py <generator>
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")
generator = os.path.abspath(sys.argv[1])
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def cpu_seconds(pid):
    try:
        stat = open(f"/proc/{pid}/stat").read()
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / HZ


def children(pid):
    try:
        return [int(p) for p in open(f"/proc/{pid}/task/{pid}/children").read().split()]
    except OSError:
        return []


def start(home, log, *args, stdin=subprocess.DEVNULL):
    return subprocess.Popen(["claude", "--log", log, *args], executable=generator, stdin=stdin,
                            env=dict(os.environ, HOME=home), cwd=home)


def phases(log):
    """(stamp, text) of every line of the session's log."""
    lines = []
    for line in open(log):
        stamp, _, text = line.rstrip("\n").partition(" ")
        lines.append((float(stamp), text))
    return lines


def use_between(samples, begin, end):
    """Percent of a core used between two wall-clock times, from (time, cpu seconds) samples."""
    inside = [s for s in samples if begin <= s[0] <= end]
    if len(inside) < 2:
        return float("nan")
    return 100.0 * (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])


with tempfile.TemporaryDirectory() as home:
    # Three short sessions for the seeds meanwhile, checked below.
    plans = {name: f"{home}/{name}.log" for name in ("a", "b", "c")}
    planners = [start(home, plans[name], "--seed", seed, "--bursts", "0.2-0.5", "--gaps", "0.1-0.2", "--tools",
                      "0.3", "--script", "stream 3; quit") for name, seed in (("a", "9"), ("b", "9"), ("c", "10"))]
    repeater = start(home, f"{home}/repeat.log", "--script", "idle 0.2; burst 0.2 10; repeat")

    # --- Shapes: idle, a steady burst, a stream of fixed bursts and gaps, a tool run.
    log = f"{home}/shapes.log"
    session = start(home, log, "--seed", "3", "--duty", "10-10", "--bursts", "2.5-2.5", "--gaps", "0.6-0.6",
                    "--tools", "0", "--script", "idle 4; burst 4 20; stream 6; tool 3 50; quit")
    main, tool, tool_line, tool_comm, comm = [], [], "", "", ""
    while session.poll() is None:
        now = time.time()
        comm = comm or open(f"/proc/{session.pid}/comm").read().strip()
        used = cpu_seconds(session.pid)
        if used is not None:
            main.append((now, used))
        for child in children(session.pid):
            used = cpu_seconds(child)
            if used is not None:
                tool.append((now, used))
                # A child seen between its fork and its exec still bears the session's name and line.
                try:
                    if open(f"/proc/{child}/comm").read().strip() == "bash":
                        tool_comm = "bash"
                        line = open(f"/proc/{child}/cmdline", "rb").read().replace(b"\0", b" ").decode()
                        tool_line = tool_line or line
                except OSError:
                    pass
        time.sleep(0.05)
    check(session.returncode == 0, f"quit ends the session with 0 ({session.returncode})")
    check(comm == "claude", f"the process is named claude ({comm})")
    plan = phases(log)
    stamps = {text.split(" ")[0]: stamp for stamp, text in reversed(plan)}
    idle = use_between(main, stamps["idle"] + 0.3, stamps["burst"] - 0.3)
    check(idle < 1.0, f"idle uses {idle:.2f} % of a core, under 1 %")
    burst = use_between(main, stamps["burst"] + 0.3, stamps["stream"] - 0.3)
    check(abs(burst - 20) <= 3, f"a burst at 20 % uses {burst:.1f} %")
    shape = [text for _, text in plan if text.startswith(("burst", "gap"))][1:]
    check(shape == ["burst 2.50 s at 10.0 %", "gap 0.60 s", "burst 2.50 s at 10.0 %", "gap 0.40 s"],
          f"a stream alternates its bursts and gaps, cut at its end: {shape}")
    first = [s for s, t in plan if t.startswith("burst 2.50")][0]
    streaming = use_between(main, first + 0.3, first + 2.2)
    check(abs(streaming - 10) <= 2.5, f"a stream's burst at 10 % uses {streaming:.1f} %")
    tool_start = stamps["tool"]
    check(re.match(rf"/bin/bash -c source {re.escape(home)}/\.claude/shell-snapshots/\S+\.sh && eval ",
                   tool_line) is not None and tool_comm == "bash",
          f"the tool runs in bash naming .claude: {tool_comm}: {tool_line[:90]}")
    in_tool = use_between(tool, tool_start + 0.3, tool_start + 2.7)
    check(abs(in_tool - 50) <= 8, f"a tool run at 50 % uses {in_tool:.1f} % in bash")
    spinner = use_between(main, tool_start + 0.3, tool_start + 2.7)
    check(spinner < 3, f"the session itself uses {spinner:.1f} % while its tool runs")

    # --- The same seed plays the same plan; another seed another one.
    for planner in planners:
        planner.wait()
    # The last segment is cut where the stream ends, by the clock: the plan is the rest. A tool run ends when
    # its bash does, a little late by the clock, which may push the cut one segment on.
    played = [[re.sub(r" in \d+: .*", "", t) for _, t in phases(plans[name]) if not t.startswith("session")]
              for name in ("a", "b", "c")]
    again = [segments[:-2] for segments in played]
    same = min(len(again[0]), len(again[1])) - 1
    # The tool run may be among the segments the cut takes: on a loaded machine its bash ends late.
    planned = (same >= 4 and again[0][:same] == again[1][:same] and again[0][:same] != again[2][:same]
               and any(t.startswith("tool") for t in played[2]))
    check(planned, f"seed 9 plays the same {same} segments twice, seed 10 others with a tool run"
          + ("" if planned else f": {again}"))

    repeater.send_signal(signal.SIGTERM)
    repeater.wait(5)
    bursts = sum(t.startswith("burst") for _, t in phases(f"{home}/repeat.log"))
    check(bursts >= 10, f"repeat plays the script again and again ({bursts} times)")

    # --- A command on the input plays at once; SIGTERM ends the session with its tool and snapshot.
    log = f"{home}/commands.log"
    session = start(home, log, "--seed", "4", stdin=subprocess.PIPE)
    time.sleep(0.5)
    sent = time.time()
    session.stdin.write(b"tool 30 40\n")
    session.stdin.flush()
    time.sleep(0.5)
    lag = [s for s, t in phases(log) if t.startswith("tool")][0] - sent
    check(lag < 0.1, f"a command on the input plays {lag:.3f} s after it is written")
    tools = children(session.pid)
    session.send_signal(signal.SIGTERM)
    session.wait(5)
    time.sleep(0.2)
    check(session.returncode == 0 and tools and not any(os.path.exists(f"/proc/{p}/stat") for p in tools)
          and not os.listdir(f"{home}/.claude/shell-snapshots"),
          "SIGTERM ends the session, its tool run and its shell snapshot")

sys.exit(1 if failures else 0)
