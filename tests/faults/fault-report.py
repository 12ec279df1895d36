#!/usr/bin/env python3
"""Figures of a fault-injection run, from RepBreak's stamped output, the script's events and the bus.

Every CPU request must end in exactly one sample line, within the service's time limit: each
GetClaudeCPUUsage call on the bus, and each request made without a connection, which is its own "No
connection available" line. Exits 1 when a request lost its sample, polling paused, a kill
found no fresh LoadScout, or a kill went unreported.
Usage: fault-report.py out.log events monitor.log alive exit-status stderr-lines tray-result
"""
import re
import statistics
import sys

log_path, events_path, monitor_path, alive, status, stderr_lines, tray = sys.argv[1:8]
GAP = 3.0

lines = []
for raw in open(log_path, encoding="utf-8", errors="replace"):
    stamp, _, text = raw.rstrip("\n").partition("\t")
    try:
        lines.append((float(stamp), text))
    except ValueError:
        pass  # a box's inner line arrives with its first line; it has no stamp of its own

sample_re = re.compile(r"🔍 \[CPU\] +([0-9.]+|nan|-?inf)%")
samples = [(t, float(m.group(1))) for t, text in lines if (m := sample_re.search(text))]
no_connection = [t for t, text in lines if "⚠️ [XPC] No connection available" in text]

events = []
for raw in open(events_path):
    stamp, *what = raw.split()
    events.append((float(stamp), what))
def when(name):
    return next(t for t, what in events if what[0] == name)
kills = [(t, what[1]) for t, what in events if what[0] == "kill"]
bus_restart = when("bus-restart")
bus_up = when("bus-up")
monitor_stop = when("monitor-stop")
end = when("end")

calls = []
for raw in open(monitor_path, errors="replace"):
    f = raw.rstrip("\n").split("\t")
    if f[0] == "mc" and len(f) > 7 and f[7] == "GetClaudeCPUUsage":
        calls.append(float(f[1]))

def first_after(t, nonzero):
    return next((s for s, v in samples if s >= t and (v > 0 or not nonzero)), None)

# Requests and samples, matched in order, while the bus was watched and the connection stood. Requests go
# out every 1 to 1.5 s whether or not the last one was answered, so a slow answer (a LoadScout started
# afresh on a loaded machine) may come after the next request: each sample answers the oldest open
# request, and a request with no sample within the service's 3 s limit (and the time a LoadScout started
# afresh needs) lost it.
ANSWERED_WITHIN = 5.0
after_restart = first_after(bus_restart, nonzero=True)
windows = [(samples[0][0], monitor_stop), (after_restart, end)] if after_restart else [(samples[0][0], monitor_stop)]
lost = extra = requests = 0
for w0, w1 in windows:
    stream = sorted([(t, "R") for t in calls if w0 <= t <= w1] + [(t - 1e-4, "R") for t in no_connection if w0 <= t <= w1] +
                    [(t, "S") for t, _ in samples if w0 <= t <= w1])
    while stream and stream[0][1] == "S":
        stream.pop(0)
    open_requests = []
    for t, kind in stream:
        if kind == "R":
            requests += 1
            open_requests.append(t)
            continue
        while open_requests and t - open_requests[0] > ANSWERED_WITHIN:
            open_requests.pop(0)
            lost += 1
        if open_requests:
            open_requests.pop(0)
        else:
            extra += 1
    # Requests whose answer may still come after the window closed are not counted.
    lost += sum(1 for t in open_requests if w1 - t > ANSWERED_WITHIN)

run = [t for t, _ in samples if t <= end]
gaps = [b - a for a, b in zip(run, run[1:]) if b - a > GAP]
intervals = sorted(b - a for a, b in zip(run, run[1:]))

interrupted = [t for t, text in lines if "⚠️ [XPC] Connection interrupted" in text]
errors = [t for t, text in lines if "⚠️ [XPC] Error: " in text and t <= end]
# An error stands for the request's answer: the very next sample is its 0.0.
errors_without_zero = sum(1 for t in errors if (s := next(((u, v) for u, v in samples if u >= t), None)) is None or s[1] != 0.0)
unreported = 0
for i, (t, _) in enumerate(kills):
    limit = kills[i + 1][0] if i + 1 < len(kills) else t + 3
    unreported += not any(t <= s < limit for s in interrupted)
recoveries = [r - t for t, _ in kills if (r := first_after(t, nonzero=True))]
pids = [pid for _, pid in kills]
restart_first = first_after(bus_restart, nonzero=False)
invalidated = next((t for t, text in lines if t >= bus_restart and "Connection invalidated, reconnecting" in text), None)

def ms(x):
    return f"{x * 1000:.0f} ms"

print(f"repbreak: alive at the end {'yes' if alive == '1' else 'NO'}, exit status {status}, "
      f"{stderr_lines} lines on stderr besides ALSA's (no sound card here)")
print(f"samples: {len(samples)} CPU lines; {requests} requests checked one by one: {lost} without a sample, "
      f"{extra} samples without a request")
print(f"polling: {len(gaps)} pauses longer than {GAP:.0f} s between samples"
      + (f" (longest {max(gaps):.1f} s)" if gaps else "")
      + f"; interval median {statistics.median(intervals):.2f} s, max {intervals[-1]:.2f} s")
print(f"kills: {len(kills)} SIGKILLs of {len(set(pids))} distinct LoadScout pids; {len(kills) - unreported} followed by "
      f"\"Connection interrupted\"; {len(errors)} \"[XPC] Error\" lines (calls in flight), "
      f"{len(errors) - errors_without_zero} of them followed by their 0.0 sample")
if recoveries:
    print(f"recovery after a kill (to the next non-zero sample): median {ms(statistics.median(recoveries))}, "
          f"max {ms(max(recoveries))}, {len(kills) - len(recoveries)} never")
reconnects = sum(1 for t, text in lines if bus_restart <= t <= end and "Connection invalidated, reconnecting" in text)
print(f"bus restart: down {ms(bus_up - bus_restart)}; {reconnects} \"Connection invalidated\" lines; " + (f"\"Connection invalidated\" after {ms(invalidated - bus_restart)}, " if invalidated else "NO invalidation line, ")
      + (f"first sample after {ms(restart_first - bus_restart)}, " if restart_first else "no sample, ")
      + (f"first non-zero sample after {ms(after_restart - bus_restart)}" if after_restart else "no non-zero sample"))
print(f"no tray: {tray}")
sys.exit(1 if lost or gaps or errors_without_zero or unreported or len(set(pids)) != len(pids) or not after_restart else 0)
