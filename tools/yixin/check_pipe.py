#!/usr/bin/env python3
"""Reads a pipe log written by pipe_log.py and checks the engine's side of it
the way Yixin-Board reads it.

  check_pipe.py check LOG [--forbid ROW,COL]... [--stop-within SECONDS]
      Fails (status 1) when the engine answered UNKNOWN, ERROR or an unknown
      key or value to anything, wrote a line that the GUI would take for a move
      though it is none, answered a move request (BOARD, TURN, BEGIN, yxnbest)
      with a move that is off the board or on a stone, played a move nobody
      asked for, left a request unanswered, wrote a malformed FORBID line,
      took longer than SECONDS (default 1) to move after yxstop, or (with
      --forbid) never listed the given point as forbidden, or took longer
      than the turn time (INFO timeout_turn, when under ten minutes) and
      MARGIN seconds (--turn-margin, default 2) to answer a move request.
  check_pipe.py stones LOG
      Prints the stones of the position the engine last saw, one ROW,COL a
      line, for a driver that must click free points.

Coordinates are as on the wire: Yixin-Board sends its row first.
"""

import re
import sys

MOVE = re.compile(r"^\s*(-?\d+)\s*,\s*(-?\d+)\s*$")
STONE = re.compile(r"^\s*(-?\d+)\s*,\s*(-?\d+)\s*,\s*(-?\d+)\s*$")
FORBID = re.compile(r"^FORBID ((?:\d{4})*)\.$")
# Commands whose following lines, up to DONE, are coordinates rather than commands.
COORDINATE_BLOCKS = {
    "yxquerydatabaseall", "yxquerydatabaseone", "yxdeletedatabaseone", "yxdeletedatabaseall",
    "yxsetbestmovedatabase", "yxclearbestmovedatabase", "yxeditlabeldatabase",
    "yxedittvddatabase", "yxblock", "yxblockundo", "yxblockpath", "yxblockpathundo",
    "yxsoosorvstep2", "yxsoosorvstep3", "yxsoosorvstep4", "yxsoosorvstep5", "yxsoosorvstep6",
}
REQUESTS_WITH_MOVE = {"board", "turn", "begin", "yxnbest"}


class Position:
    def __init__(self, size=15):
        self.size = size
        self.stones = {}  # (a, b) -> 1 black, 2 white

    def to_move(self):
        return 1 if len(self.stones) % 2 == 0 else 2

    def copy(self):
        p = Position(self.size)
        p.stones = dict(self.stones)
        return p

    def legal(self, a, b):
        return 0 <= a < self.size and 0 <= b < self.size and (a, b) not in self.stones


def read_log(path):
    entries = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            raw = raw.rstrip("\n")
            parts = raw.split(" ", 2)
            if len(parts) < 2:
                continue
            try:
                t = float(parts[0])
            except ValueError:
                continue
            entries.append((t, parts[1], parts[2] if len(parts) > 2 else ""))
    return entries


class Checker:
    def __init__(self):
        self.position = Position()
        self.generation = 0
        self.block = None  # (kind, stones) while a BOARD-like block is read
        self.coordinate_block = False
        self.pending = []  # requests not yet answered: (time, text, snapshot, generation, deadline)
        self.turn_ms = None
        self.turn_margin = 2.0
        self.slowest = 0.0
        self.failures = []
        self.last_sent = ""
        self.stop_times = []
        self.stop_latencies = []
        self.forbidden = set()
        self.moves = 0
        self.requests = 0

    def fail(self, t, text):
        self.failures.append("%.3f %s" % (t, text))

    def request(self, t, text):
        self.requests += 1
        deadline = None
        if self.turn_ms is not None and 0 < self.turn_ms <= 600000:
            deadline = t + self.turn_ms / 1000.0 + self.turn_margin
        self.pending.append((t, text, self.position.copy(), self.generation, deadline))

    def reset(self, size=None):
        self.generation += 1
        self.position = Position(size or self.position.size)

    def sent(self, t, line):
        self.last_sent = line
        words = line.split()
        word = words[0].lower() if words else ""
        if self.block is not None:
            if word == "done":
                kind, stones = self.block
                self.block = None
                self.reset()
                own = 1 if len(stones) % 2 == 0 else 2
                for a, b, c in stones:
                    self.position.stones[(a, b)] = own if c == 1 else 3 - own
                if kind == "board":
                    self.request(t, "BOARD with %d stones" % len(stones))
                return
            m = STONE.match(line)
            if m:
                self.block[1].append(tuple(int(v) for v in m.groups()))
            return
        if self.coordinate_block:
            if word == "done":
                self.coordinate_block = False
            return
        if word in ("start",):
            size = None
            if len(words) > 1 and words[1].lstrip("-").isdigit():
                size = int(words[1])
            self.reset(size)
        elif word == "restart":
            self.reset()
        elif word in ("board", "yxboard"):
            self.block = (word, [])
        elif word == "turn":
            m = MOVE.match(line[len(words[0]):])
            if m:
                a, b = int(m.group(1)), int(m.group(2))
                if self.position.legal(a, b):
                    self.position.stones[(a, b)] = self.position.to_move()
            self.request(t, line)
        elif word == "begin":
            self.request(t, line)
        elif word == "yxnbest":
            self.request(t, line)
        elif word == "info" and len(words) > 2 and words[1].lower() == "timeout_turn":
            try:
                self.turn_ms = int(words[2])
            except ValueError:
                pass
        elif word == "yxstop":
            if self.pending:
                self.stop_times.append(t)
        elif word in COORDINATE_BLOCKS:
            self.coordinate_block = True

    def answered(self, t, line):
        if not self.pending:
            self.fail(t, "move %s that nobody asked for" % line)
            return
        asked, text, snapshot, generation, deadline = self.pending.pop(0)
        if deadline is not None:
            # A stop sent after the turn time ran out does not excuse the overrun.
            came = self.stop_times[0] if self.stop_times else t
            self.slowest = max(self.slowest, came - asked)
            if came > deadline:
                self.fail(t, "move %s came %.3f s after %r%s, with %d ms a move" % (
                    line, t - asked, text, " (and only after yxstop)" if self.stop_times else "",
                    round((deadline - asked - self.turn_margin) * 1000)))
        m = MOVE.match(line)
        a, b = int(m.group(1)), int(m.group(2))
        if not snapshot.legal(a, b):
            self.fail(t, "illegal move %s for request %r made at %.3f" % (line, text, asked))
        if generation == self.generation and self.position.legal(a, b):
            self.position.stones[(a, b)] = self.position.to_move()
        self.moves += 1
        if self.stop_times:
            self.stop_latencies.append(t - self.stop_times[0])
            self.stop_times = []

    def received(self, t, line):
        text = line.strip()
        upper = text.upper()
        if upper.startswith("UNKNOWN") or upper.startswith("ERROR"):
            self.fail(t, "%r answered %r" % (self.last_sent, text))
        elif upper.startswith("MESSAGE UNKNOWN"):
            self.fail(t, "%r answered %r" % (self.last_sent, text))
        elif upper.startswith("FORBID"):
            m = FORBID.match(upper)
            if not m:
                self.fail(t, "malformed FORBID line %r" % text)
            else:
                digits = m.group(1)
                for i in range(0, len(digits), 4):
                    self.forbidden.add((int(digits[i:i + 2]), int(digits[i + 2:i + 4])))
        elif MOVE.match(text):
            self.answered(t, text)
        elif any(upper.startswith(w) for w in ("OK", "MESSAGE", "DETAIL", "DEBUG")):
            pass
        elif text == "":
            pass
        else:
            # Yixin-Board reads every other line as a move.
            self.fail(t, "line %r that the GUI would read as a move" % text)

    def run(self, entries):
        end = 0.0
        for t, direction, text in entries:
            end = t
            if direction == ">":
                self.sent(t, text)
            elif direction == "<":
                self.received(t, text)
        for asked, text, _, _, _ in self.pending:
            self.fail(end, "request %r made at %.3f got no move" % (text, asked))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("check", "stones"):
        sys.stderr.write(__doc__)
        return 2
    mode, path = sys.argv[1], sys.argv[2]
    expected = []
    stop_within = 1.0
    turn_margin = 2.0
    args = sys.argv[3:]
    while args:
        if args[0] == "--forbid" and len(args) > 1:
            a, b = args[1].split(",")
            expected.append((int(a), int(b)))
            args = args[2:]
        elif args[0] == "--turn-margin" and len(args) > 1:
            turn_margin = float(args[1])
            args = args[2:]
        elif args[0] == "--stop-within" and len(args) > 1:
            stop_within = float(args[1])
            args = args[2:]
        else:
            sys.stderr.write("check_pipe.py: unknown argument %r\n" % args[0])
            return 2
    checker = Checker()
    checker.turn_margin = turn_margin
    checker.run(read_log(path))
    if mode == "stones":
        for (a, b) in sorted(checker.position.stones):
            print("%d,%d" % (a, b))
        return 0
    for point in expected:
        if point not in checker.forbidden:
            checker.fail(0.0, "point %d,%d never listed as forbidden" % point)
    for latency in checker.stop_latencies:
        if latency > stop_within:
            checker.fail(0.0, "move came %.3f s after yxstop" % latency)
    print("requests %d, moves %d, slowest under a turn time %.3f s, forbidden points seen %d, "
          "stops %s" % (checker.requests, checker.moves, checker.slowest, len(checker.forbidden),
        " ".join("%.3f s" % s for s in checker.stop_latencies) or "none"))
    for failure in checker.failures:
        print("FAIL " + failure)
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
