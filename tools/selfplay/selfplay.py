#!/usr/bin/env python3
"""Plays one game of the engine against itself and counts, per searched move,
whether it ran at the top level with no demotion.

usage: selfplay.py [--info1 TEXT]... [--info2 TEXT]... ENGINE TURN_MS SIZE RULE SEED

Two engine processes, each started afresh: START SIZE, INFO rule, INFO
timeout_turn TURN_MS and a match clock too long to matter, then for the first
engine INFO TEXT for each --info1 and for the second each --info2 (TEXT a key
and a value, e.g. "deep_search 1"; the options may stand anywhere). SEED draws
a three-stone opening near the centre; the first engine gets it as BOARD, the
second the whole position after the first reply, then both play by TURN until
five in a row or a full board.

A move is searched when its reply carries a "MESSAGE Value" line. It counts as
level 4 undemoted when the engine's calibration chose level 4 for the game and
no level line of the move names another level. The calibration runs with an
engine's first move: its level lines and benchmark value lead that reply.

An engine given deep_search 1 neither calibrates nor writes level lines; its
moves are left out of those counts. For it the deepest "MESSAGE Depth" level of
each move that completed a level is kept instead.

Prints one line: the result, searched moves, those at level 4 undemoted, the
slowest reply and the level each engine's calibration chose ("deep" for an
engine in deep mode), then per engine in deep mode the median of its deepest
levels and the levels themselves, move by move.
"""
import random
import re
import statistics
import subprocess
import sys
import time

USAGE = __doc__.strip().splitlines()[3]


def read_reply(stream):
    """The lines of one reply, up to and including the move."""
    lines = []
    while True:
        line = stream.readline()
        if not line:
            raise SystemExit("engine ended")
        line = line.strip()
        lines.append(line)
        if not line.startswith("MESSAGE") and not line.startswith("ERROR"):
            return lines


def levels_of(lines):
    return [int(l.split("...")[1]) for l in lines if l.startswith("MESSAGE Level...")]


DEPTH_LINE = re.compile(r"MESSAGE Depth (\d+)(?: |$)")


PARTIAL_MARK = re.compile(r" partial(?: |$)")


def depths_of(lines):
    """The levels of the "MESSAGE Depth <level> ..." lines of completed levels
    (a level stopped part-way marks its line with the word "partial")."""
    return [int(m.group(1)) for m in map(DEPTH_LINE.match, lines)
            if m and not PARTIAL_MARK.search(m.string)]


# A key and a value that fit on the INFO line: printable ASCII, one space
# after the key, no space at the value's ends; no line breaks, which would
# start a command of their own.
INFO_TEXT = re.compile(r"[!-~]+ [!-~](?:[ -~]*[!-~])?")


def in_deep_mode(infos):
    """Whether the last deep_search among the INFO texts turns it on."""
    switches = [text.split(" ", 1)[1] for text in infos if text.split(" ", 1)[0] == "deep_search"]
    return bool(switches) and switches[-1] == "1"


def median_text(values):
    return f"{statistics.median(values):g}"


class Player:
    def __init__(self, command, size, rule, turn_ms, infos):
        self.process = subprocess.Popen([command], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.deep = in_deep_mode(infos)
        self.game_level = "deep" if self.deep else None
        self.depths = []
        self.send(f"START {size}\nINFO rule {rule}\nINFO timeout_turn {turn_ms}\n"
                  "INFO timeout_match 100000000\n" + "".join(f"INFO {text}\n" for text in infos))
        if self.process.stdout.readline().strip() != "OK":
            raise SystemExit("START not answered OK")

    def send(self, text):
        self.process.stdin.write(text)
        self.process.stdin.flush()

    def move(self, command):
        """Sends a command that asks for a move; returns the move, whether it
        was searched, whether it stayed at level 4, and the reply time. In
        deep mode it keeps the move's deepest level instead."""
        start = time.monotonic()
        self.send(command)
        lines = read_reply(self.process.stdout)
        elapsed = time.monotonic() - start
        x, y = map(int, lines[-1].split(","))
        if self.deep:
            depths = depths_of(lines)
            if depths:
                self.depths.append(max(depths))
            return (x, y), False, False, elapsed
        levels = levels_of(lines)
        values = [l for l in lines if l.startswith("MESSAGE Value")]
        if self.game_level is None:
            # The calibration: level 0 while it measures, its value, then
            # the level it chose.
            self.game_level = levels[1] if len(levels) > 1 else None
            levels = levels[2:]
            values = values[1:]
        searched = bool(values)
        top = searched and self.game_level == 4 and all(level == 4 for level in levels)
        return (x, y), searched, top, elapsed

    def end(self):
        self.send("END\n")
        self.process.wait()


def makes_five(board, size, rule, x, y, stone):
    for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
        run = 1
        for sign in (1, -1):
            cx, cy = x + sign * dx, y + sign * dy
            while 0 <= cx < size and 0 <= cy < size and board.get((cx, cy)) == stone:
                run += 1
                cx += sign * dx
                cy += sign * dy
        if run == 5 or (rule == 0 and run > 5):
            return True
    return False


def board_command(board, own):
    """BOARD with `own` stones as 1 and the others as 2, in the order played."""
    rows = "".join(f"{x},{y},{1 if v == own else 2}\n" for (x, y), v in board.items())
    return "BOARD\n" + rows + "DONE\n"


def read_arguments(arguments):
    """The positional arguments and the INFO texts of each engine."""
    infos = ([], [])
    positional = []
    words = iter(arguments)
    for word in words:
        if word in ("--info1", "--info2"):
            text = next(words, None)
            if text is None:
                raise SystemExit(f"{word} needs a text\n{USAGE}")
            if not INFO_TEXT.fullmatch(text):
                raise SystemExit(f"{word} {text!r} is not a key and a value\n{USAGE}")
            infos[0 if word == "--info1" else 1].append(text)
        elif word.startswith("--"):
            raise SystemExit(f"unknown option {word!r}\n{USAGE}")
        else:
            positional.append(word)
    if len(positional) != 5:
        raise SystemExit(USAGE)
    return positional, infos


def deep_summary(number, player):
    if not player.depths:
        return f"; engine {number} deep: no searched moves, depths []"
    return (f"; engine {number} deep: median depth {median_text(player.depths)} over "
            f"{len(player.depths)} searched moves, depths {player.depths}")


def main():
    positional, infos = read_arguments(sys.argv[1:])
    command = positional[0]
    turn_ms, size, rule, seed = (int(a) for a in positional[1:])
    rng = random.Random(seed)

    centre = size // 2
    opening = []
    while len(opening) < 3:
        cell = (centre + rng.randint(-2, 2), centre + rng.randint(-2, 2))
        if cell not in opening:
            opening.append(cell)
    board = {cell: 1 if i % 2 == 0 else 2 for i, cell in enumerate(opening)}

    players = [Player(command, size, rule, turn_ms, texts) for texts in infos]
    stone = 2  # the side to move after three stones
    searched = top = 0
    slowest = 0.0
    result = "draw"
    last = None
    for turn in range(size * size - len(board)):
        player = players[turn % 2]
        command_text = board_command(board, stone) if turn < 2 else f"TURN {last[0]},{last[1]}\n"
        (x, y), was_searched, stayed, elapsed = player.move(command_text)
        slowest = max(slowest, elapsed)
        searched += was_searched
        top += stayed
        if (x, y) in board:
            raise SystemExit(f"illegal move {x},{y}")
        board[(x, y)] = stone
        if makes_five(board, size, rule, x, y, stone):
            result = f"win {stone}"
            break
        last = (x, y)
        stone = 3 - stone
    for player in players:
        player.end()
    game_levels = ", ".join(str(p.game_level) for p in players)
    print(f"size {size} rule {rule} turn {turn_ms} seed {seed}: {result} after {len(board)} "
          f"stones; searched {searched}, level 4 undemoted {top}; latest reply {slowest:.3f}s; "
          f"game levels [{game_levels}]" +
          "".join(deep_summary(i + 1, p) for i, p in enumerate(players) if p.deep))


if __name__ == "__main__":
    main()
