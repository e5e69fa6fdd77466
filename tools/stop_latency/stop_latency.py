#!/usr/bin/env python3
"""How soon pbrain-mavik-strong answers yxstop (or END) sent while it thinks.

For each position of bench/positions.cpp (or the ones named with --only) the
engine is given a long time per move, the position as a BOARD block, and,
after a pause, yxstop; the script times the reply from the moment the line
is written and checks that it is a legal move. Usage:

    tools/stop_latency/stop_latency.py build/pbrain-mavik-strong [--pauses 0.2,1,3] [--end]
"""
import argparse
import os
import re
import select
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def bench_positions():
    text = open(os.path.join(ROOT, "bench", "positions.cpp")).read()
    for m in re.finditer(r'\{"(\w+)", (\d), \{((?:\s*"[.xo]+",)+)\s*\}\}', text):
        rows = re.findall(r'"([.xo]+)"', m.group(3))
        yield m.group(1), int(m.group(2)), rows


def board_block(rows):
    xs = [(c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v == "x"]
    os_ = [(c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v == "o"]
    first, second = (xs, os_) if len(xs) >= len(os_) else (os_, xs)
    lines = ["BOARD"]
    lines += ["%d,%d,1" % s for s in first]
    lines += ["%d,%d,2" % s for s in second]
    lines.append("DONE")
    empty = {(c, r) for r, row in enumerate(rows) for c, v in enumerate(row) if v == "."}
    return "\n".join(lines) + "\n", empty


def read_move(proc, deadline):
    buffer = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([proc.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            break
        buffer += chunk
        for line in buffer.split(b"\n")[:-1]:
            if re.fullmatch(rb"\d+,\d+\r?", line):
                return line.decode().strip(), time.monotonic()
        buffer = buffer[buffer.rfind(b"\n") + 1:]
    return None, time.monotonic()


def one_try(engine, name, rule, rows, pause, stop_line):
    block, empty = board_block(rows)
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    setup = "START %d\nINFO timeout_match 0\nINFO timeout_turn 600000\nINFO rule %d\n" % (
        len(rows), rule)
    proc.stdin.write((setup + block).encode())
    proc.stdin.flush()
    time.sleep(pause)
    # A move already written (a forced win found at once) is no test of
    # the stop.
    early, _ = read_move(proc, time.monotonic() + 0.001)
    if early is not None:
        proc.kill()
        proc.wait()
        return None, early, True, 1
    sent = time.monotonic()
    proc.stdin.write((stop_line + "\n").encode())
    proc.stdin.flush()
    move, got = read_move(proc, sent + 30)
    if stop_line != "END":
        proc.stdin.write(b"END\n")
        proc.stdin.flush()
    try:
        status = proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        status = None
    legal = move is not None and tuple(map(int, move.split(","))) in empty
    return (got - sent) * 1000.0, move, legal, status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--pauses", default="0.2,1,3")
    parser.add_argument("--only", action="append")
    parser.add_argument("--end", action="store_true", help="send END instead of yxstop")
    args = parser.parse_args()
    pauses = [float(p) for p in args.pauses.split(",")]
    worst = 0.0
    failures = 0
    tries = 0
    for name, rule, rows in bench_positions():
        if args.only and name not in args.only:
            continue
        for pause in pauses:
            ms, move, legal, status = one_try(args.engine, name, rule, rows, pause,
                                              "END" if args.end else "yxstop")
            if ms is None:
                print("%-26s pause %4.1f s  moved before the stop (%s)" % (name, pause, move))
                continue
            tries += 1
            worst = max(worst, ms)
            ok = legal and status == 1
            failures += not ok
            print("%-26s pause %4.1f s  reply %7.1f ms  move %-6s %s" %
                  (name, pause, ms, move, "ok" if ok else "FAILED (status %s)" % status))
            sys.stdout.flush()
    print("tries %d  failures %d  worst %.1f ms" % (tries, failures, worst))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
