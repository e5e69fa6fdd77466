#!/usr/bin/env python3
"""Reads the self-play game files that mavik-selfplay writes (tools/train/README.md
gives the format byte by byte). Standard library only.

usage: selfplay_data.py --dump FILE      prints FILE's games as mavik-selfplay --dump does
       selfplay_data.py --stats FILE...  counts games, positions and results per size and rule

As a module:

    for game in read_games("set.bin"):
        for ply, stones, side in positions(game):
            ...  # ply.value, ply.flags, result_for_mover(game, ply.index)
"""
import struct
import sys
from collections import namedtuple

MAGIC = b"MVSP"
VERSION = 1
FILE_HEADER = struct.Struct("<4sI")
GAME_HEADER = struct.Struct("<IBBbBBBHI")
PLY = struct.Struct("<BBhBBBB")
NO_CELL = 255

FLAG_OPENING = 1
FLAG_SEARCHED = 2
FLAG_PROVEN = 4
FLAG_FORCED = 8
FLAG_NAMES = ((FLAG_OPENING, "opening"), (FLAG_SEARCHED, "searched"),
              (FLAG_PROVEN, "proven"), (FLAG_FORCED, "forced"))
END_NAMES = ("five", "full", "forbidden")

# result: +1 black (the first player) won, -1 white, 0 draw; end: 0 five,
# 1 full board, 2 forbidden point; plies: the Ply records in the order played.
Game = namedtuple("Game", "seed size rule result end opening nodes plies")
# x, y: the stone played; value: the search's value for the side to move;
# move_x, move_y: the search's move (255, 255 none); depth; flags.
Ply = namedtuple("Ply", "index x y value move_x move_y depth flags")


class FormatError(Exception):
    pass


def side_of_ply(index):
    """0 for black, 1 for white: the side to move at ply `index`."""
    return index % 2


def result_for_mover(game, index):
    """The game's result for the side to move at ply `index`: 1, -1 or 0."""
    return game.result if side_of_ply(index) == 0 else -game.result


def read_games(path):
    """Yields the file's games; raises FormatError on bytes that are no game."""
    with open(path, "rb") as f:
        header = f.read(FILE_HEADER.size)
        if len(header) != FILE_HEADER.size or header[:4] != MAGIC:
            raise FormatError(f"{path}: not a self-play game file (no MVSP header)")
        _, version = FILE_HEADER.unpack(header)
        if version != VERSION:
            raise FormatError(f"{path}: version {version}, this reader reads {VERSION}")
        number = 0
        while True:
            head = f.read(GAME_HEADER.size)
            if not head:
                return
            if len(head) != GAME_HEADER.size:
                raise FormatError(f"{path}: game {number}: the file ends inside a game header")
            seed, size, rule, result, end, opening, _, count, nodes = GAME_HEADER.unpack(head)
            if not 15 <= size <= 20 or rule not in (0, 1, 4) or result not in (-1, 0, 1) \
                    or end > 2 or opening > count or count > size * size:
                raise FormatError(f"{path}: game {number}: header out of range")
            body = f.read(PLY.size * count)
            if len(body) != PLY.size * count:
                raise FormatError(f"{path}: game {number}: the file ends inside the game")
            plies = []
            taken = set()
            for i in range(count):
                x, y, value, mx, my, depth, flags = PLY.unpack_from(body, i * PLY.size)
                if x >= size or y >= size or (x, y) in taken:
                    raise FormatError(f"{path}: game {number}: ply {i} off the board or taken")
                taken.add((x, y))
                plies.append(Ply(i, x, y, value, mx, my, depth, flags))
            yield Game(seed, size, rule, result, end, opening, nodes, plies)
            number += 1


def positions(game):
    """Yields, for every ply after the opening, the ply, the stones before it
    as (x, y, side) in the order played (0 black, 1 white) and the side to move."""
    stones = []
    for ply in game.plies:
        if ply.index >= game.opening:
            yield ply, list(stones), side_of_ply(ply.index)
        stones.append((ply.x, ply.y, side_of_ply(ply.index)))


def cell_text(x, y):
    return "none" if x == NO_CELL else f"{x},{y}"


def dump_lines(games):
    """The games as text, line for line as mavik-selfplay --dump writes them."""
    for number, game in enumerate(games):
        result = "black" if game.result > 0 else "white" if game.result < 0 else "draw"
        yield (f"game {number} seed {game.seed} size {game.size} rule {game.rule} "
               f"result {result} end {END_NAMES[game.end]} opening {game.opening} "
               f"plies {len(game.plies)} nodes {game.nodes}")
        for ply in game.plies:
            line = f"{ply.index} {('black', 'white')[side_of_ply(ply.index)]} {cell_text(ply.x, ply.y)}"
            if ply.flags & (FLAG_SEARCHED | FLAG_FORCED):
                line += (f" value {ply.value} move {cell_text(ply.move_x, ply.move_y)}"
                         f" depth {ply.depth}")
            r = result_for_mover(game, ply.index)
            line += " result " + ("win" if r > 0 else "loss" if r < 0 else "draw")
            for bit, name in FLAG_NAMES:
                if ply.flags & bit:
                    line += " " + name
            yield line


def stats_lines(games):
    """Counts per size and rule and over all, as mavik-selfplay --stats does."""
    def tally():
        return dict(games=0, plies=0, positions=0, searched=0, proven=0,
                    black=0, white=0, draws=0, forbidden=0)
    sets = {}
    total = tally()
    for game in games:
        for t in (sets.setdefault((game.size, game.rule), tally()), total):
            t["games"] += 1
            t["plies"] += len(game.plies)
            t["positions"] += len(game.plies) - game.opening
            for ply in game.plies:
                if ply.flags & FLAG_SEARCHED:
                    t["searched"] += 1
                    t["proven"] += bool(ply.flags & FLAG_PROVEN)
            t["black"] += game.result > 0
            t["white"] += game.result < 0
            t["draws"] += game.result == 0
            t["forbidden"] += game.end == 2

    def line(name, t):
        black_share = (2 * t["black"] + t["draws"]) / (2 * t["games"]) if t["games"] else 0.0
        mean = t["plies"] / t["games"] if t["games"] else 0.0
        proven = t["proven"] / t["searched"] if t["searched"] else 0.0
        return (f"{name} games {t['games']} plies {t['plies']} positions {t['positions']} "
                f"searched {t['searched']} black {t['black']} white {t['white']} "
                f"draws {t['draws']} black_share {black_share:.3f} mean_plies {mean:.1f} "
                f"proven_share {proven:.3f} forbidden_ends {t['forbidden']}")
    for (size, rule), t in sorted(sets.items()):
        yield line(f"{size}x{size} rule {rule}", t)
    yield line("all", total)


def main(argv):
    if len(argv) < 2 or argv[0] not in ("--dump", "--stats") or \
            (argv[0] == "--dump" and len(argv) != 2):
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    try:
        games = [game for path in argv[1:] for game in read_games(path)]
    except (OSError, FormatError) as error:
        print(f"selfplay_data.py: {error}", file=sys.stderr)
        return 1
    lines = dump_lines(games) if argv[0] == "--dump" else stats_lines(games)
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
