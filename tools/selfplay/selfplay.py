#!/usr/bin/env python3
"""Plays one game of the engine against itself and counts, per searched move,
whether it ran at the top level with no demotion.

usage: selfplay.py ENGINE TURN_MS SIZE RULE SEED

Two engine processes, each started afresh: START SIZE, INFO rule, INFO
timeout_turn TURN_MS and a match clock too long to matter. SEED draws a
three-stone opening near the centre; the first engine gets it as BOARD, the
second the whole position after the first reply, then both play by TURN until
five in a row or a full board.

A move is searched when its reply carries a "MESSAGE Value" line. It counts as
level 4 undemoted when the engine's calibration chose level 4 for the game and
no level line of the move names another level. The calibration runs with an
engine's first move: its level lines and benchmark value lead that reply.

Prints one line: the result, searched moves, those at level 4 undemoted, the
slowest reply and the level each engine's calibration chose.
"""
import random
import subprocess
import sys
import time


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


class Player:
    def __init__(self, command, size, rule, turn_ms):
        self.process = subprocess.Popen([command], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.game_level = None
        self.send(f"START {size}\nINFO rule {rule}\nINFO timeout_turn {turn_ms}\n"
                  "INFO timeout_match 100000000\n")
        if self.process.stdout.readline().strip() != "OK":
            raise SystemExit("START not answered OK")

    def send(self, text):
        self.process.stdin.write(text)
        self.process.stdin.flush()

    def move(self, command):
        """Sends a command that asks for a move; returns the move, whether it
        was searched, whether it stayed at level 4, and the reply time."""
        start = time.monotonic()
        self.send(command)
        lines = read_reply(self.process.stdout)
        elapsed = time.monotonic() - start
        levels = levels_of(lines)
        values = [l for l in lines if l.startswith("MESSAGE Value")]
        if self.game_level is None:
            # The calibration: level 0 while it measures, its value, then
            # the level it chose.
            self.game_level = levels[1] if len(levels) > 1 else None
            levels = levels[2:]
            values = values[1:]
        x, y = map(int, lines[-1].split(","))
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


def main():
    if len(sys.argv) != 6:
        raise SystemExit(__doc__.strip().splitlines()[3])
    command = sys.argv[1]
    turn_ms, size, rule, seed = (int(a) for a in sys.argv[2:])
    rng = random.Random(seed)

    centre = size // 2
    opening = []
    while len(opening) < 3:
        cell = (centre + rng.randint(-2, 2), centre + rng.randint(-2, 2))
        if cell not in opening:
            opening.append(cell)
    board = {cell: 1 if i % 2 == 0 else 2 for i, cell in enumerate(opening)}

    players = [Player(command, size, rule, turn_ms) for _ in range(2)]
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
    print(f"size {size} rule {rule} turn {turn_ms} seed {seed}: {result} after {len(board)} "
          f"stones; searched {searched}, level 4 undemoted {top}; latest reply {slowest:.3f}s; "
          f"game levels {[p.game_level for p in players]}")


if __name__ == "__main__":
    main()
