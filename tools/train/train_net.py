#!/usr/bin/python3
"""Trains the strong search's value network on self-play games (tools/train/README.md,
"The value network") and writes it to strong/network_weights.h.

usage: train_net.py [options] DATA...        DATA: MVSP files or directories of *.bin files
       train_net.py --no-train [options] DATA...   checks the networks already written
       train_net.py --self-test                    checks this script's own parts

Needs Debian's python3-torch, python3-numpy and python3-matplotlib (run it with
/usr/bin/python3: a Python of another installation may not see them).
"""
import argparse
import glob
import math
import os
import re
import shlex
import struct
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

FEATURES = 32
HIDDEN = 32
STATES = 3          # a board cell seen by one side: 0 empty, 1 own, 2 opponent
WALL = 3
OFFSETS = (-4, -3, -2, -1, 1, 2, 3, 4)      # slot i of a line key
DIRECTIONS = ((1, 0), (0, 1), (1, 1), (1, -1))
PROVEN = 29000
VALUE_BOUND = 20000

# Fixed-point units of the engine's integer network.
UNIT_H = 256        # E, B, h, a, the pool
UNIT_W = 64         # W1, W2
UNIT_BIAS = 16384   # z, u, b1, b2, out (the logit)
EMB_BOUND = 6000
W_BOUND = 32767

NETWORKS = (("rule_0", 0), ("rule_1", 1), ("renju", 4))
NETWORK_OF_RULE = {0: "rule_0", 1: "rule_1", 4: "renju"}
TABLES_OF_RULE = {0: 1, 1: 1, 4: 2}

CACHE_VERSION = 1


# ---------------------------------------------------------------- line keys

def reverse_key(key):
    """The same eight cells read the other way: slot i <-> slot 7 - i."""
    out = 0
    for i in range(8):
        out |= ((key >> (2 * i)) & 3) << (2 * (7 - i))
    return out


def key_is_valid(key):
    """Whether a board can hold the key: on each side, read outwards, a wall
    is followed by walls only."""
    for side in ((3, 2, 1, 0), (4, 5, 6, 7)):
        wall = False
        for slot in side:
            v = (key >> (2 * slot)) & 3
            if wall and v != WALL:
                return False
            wall = v == WALL
    return True


def build_rows():
    """ROWS (the sorted distinct canonical valid keys) and the table key -> row
    (-1 for a key no board holds)."""
    canon = {}
    for key in range(1 << 16):
        if key_is_valid(key):
            canon[key] = min(key, reverse_key(key))
    rows = sorted(set(canon.values()))
    index = {k: i for i, k in enumerate(rows)}
    row_of_key = np.full(1 << 16, -1, dtype=np.int32)
    for key, c in canon.items():
        row_of_key[key] = index[c]
    return np.array(rows, dtype=np.int32), row_of_key


ROWS, ROW_OF_KEY = build_rows()
NROWS = len(ROWS)           # 7381
TABLE_ROWS = NROWS + STATES  # a table set: the line rows, then the three cell states


# ------------------------------------------------------------- the data files

PLY_DTYPE = np.dtype([("x", "u1"), ("y", "u1"), ("value", "<i2"), ("mx", "u1"),
                      ("my", "u1"), ("depth", "u1"), ("flags", "u1")])
GAME_HEADER = struct.Struct("<IBBbBBBHI")
FLAG_SEARCHED = 2
FLAG_PROVEN = 4


class FormatError(Exception):
    pass


def read_games(path):
    """The file's games as (seed, size, rule, result, opening, plies) with plies a
    structured array; the same checks as selfplay_data.py."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 8 or data[:4] != b"MVSP":
        raise FormatError(f"{path}: not a self-play game file (no MVSP header)")
    version = struct.unpack_from("<I", data, 4)[0]
    if version != 1:
        raise FormatError(f"{path}: version {version}, this reader reads 1")
    games = []
    at = 8
    while at < len(data):
        if at + GAME_HEADER.size > len(data):
            raise FormatError(f"{path}: game {len(games)}: the file ends inside a game header")
        seed, size, rule, result, end, opening, _, count, _ = GAME_HEADER.unpack_from(data, at)
        at += GAME_HEADER.size
        if not 15 <= size <= 20 or rule not in (0, 1, 4) or result not in (-1, 0, 1) \
                or end > 2 or opening > count or count > size * size:
            raise FormatError(f"{path}: game {len(games)}: header out of range")
        if at + 8 * count > len(data):
            raise FormatError(f"{path}: game {len(games)}: the file ends inside the game")
        plies = np.frombuffer(data, dtype=PLY_DTYPE, count=count, offset=at)
        at += 8 * count
        cells = plies["x"].astype(np.int32) * size + plies["y"]
        if count and (plies["x"].max() >= size or plies["y"].max() >= size
                      or len(np.unique(cells)) != count):
            raise FormatError(f"{path}: game {len(games)}: a stone off the board or taken")
        games.append((seed, size, rule, result, opening, plies))
    return games


def perspective_boards(boards, stm):
    """Absolute boards (0 empty, 1 black, 2 white) to the side to move's view."""
    own = (stm + 1).astype(np.uint8)[:, None, None]
    return np.where(boards == 0, 0, np.where(boards == own, 1, 2)).astype(np.uint8)


def line_rows(view):
    """view: (n, N, N) perspective states indexed [x, y]. Returns (n, N*N, 4) rows,
    the cells in the order x * N + y, the directions in DIRECTIONS' order."""
    n, size, _ = view.shape
    pad = np.full((n, size + 8, size + 8), WALL, dtype=np.uint8)
    pad[:, 4:4 + size, 4:4 + size] = view
    out = np.empty((n, size * size, 4), dtype=np.uint16)
    for d, (dx, dy) in enumerate(DIRECTIONS):
        key = np.zeros((n, size, size), dtype=np.int32)
        for i, o in enumerate(OFFSETS):
            x0, y0 = 4 + o * dx, 4 + o * dy
            key |= pad[:, x0:x0 + size, y0:y0 + size].astype(np.int32) << (2 * i)
        rows = ROW_OF_KEY[key]
        assert rows.min() >= 0
        out[:, :, d] = rows.reshape(n, size * size)
    return out


def build_file(path):
    """Every searched position of the file's games, grouped by board size:
    {size: dict(rows (n, cells, 4) uint16, state (n, cells) uint8, stm, game, ply,
    value, proven, result (for the side to move: 1, 0, -1))} and the games' table."""
    games = read_games(path)
    by_size = {}
    for number, (seed, size, rule, result, opening, plies) in enumerate(games):
        count = len(plies)
        index = np.nonzero((plies["flags"] & FLAG_SEARCHED) != 0)[0]
        index = index[index >= opening]
        if len(index) == 0:
            continue
        played = np.full((size, size), 1 << 20, dtype=np.int32)
        played[plies["x"], plies["y"]] = np.arange(count)
        colour = (1 + played % 2).astype(np.uint8)
        boards = np.where(played[None] < index[:, None, None], colour[None], 0).astype(np.uint8)
        stm = (index % 2).astype(np.uint8)
        group = by_size.setdefault(size, {k: [] for k in
                                          ("boards", "stm", "game", "ply", "value", "proven",
                                           "result")})
        group["boards"].append(boards)
        group["stm"].append(stm)
        group["game"].append(np.full(len(index), number, dtype=np.int32))
        group["ply"].append(index.astype(np.int16))
        group["value"].append(plies["value"][index].astype(np.int16))
        group["proven"].append((plies["flags"][index] & FLAG_PROVEN) != 0)
        group["result"].append(np.where(stm == 0, result, -result).astype(np.int8))
    out = {}
    for size, group in by_size.items():
        cat = {k: np.concatenate(v) for k, v in group.items()}
        boards = cat.pop("boards")
        view = perspective_boards(boards, cat["stm"])
        cat["rows"] = line_rows(view)
        cat["state"] = view.reshape(len(view), size * size)
        out[size] = cat
    table = dict(seed=np.array([g[0] for g in games], dtype=np.uint32),
                 size=np.array([g[1] for g in games], dtype=np.uint8),
                 rule=np.array([g[2] for g in games], dtype=np.uint8))
    return out, table


def cache_path(cache_dir, path):
    return os.path.join(cache_dir, f"{os.path.basename(path)}.{os.path.getsize(path)}"
                        f".v{CACHE_VERSION}.npz")


def load_file(path, cache_dir):
    """build_file's arrays, from the cache when it holds this file (its name and
    size, and the time it was written, which the cache keeps)."""
    cached = cache_path(cache_dir, path) if cache_dir else None
    written = np.int64(os.stat(path).st_mtime_ns)
    if cached and os.path.exists(cached):
        with np.load(cached) as z:
            if "source_mtime" in z.files and z["source_mtime"] == written:
                table = {k[6:]: z[k] for k in z.files if k.startswith("games_")}
                sizes = sorted({int(k.split("_")[0][1:]) for k in z.files
                                if re.match(r"s\d+_", k)})
                groups = {s: {k.split("_", 1)[1]: z[k] for k in z.files
                              if k.startswith(f"s{s}_")} for s in sizes}
                return groups, table
    groups, table = build_file(path)
    if cached:
        os.makedirs(cache_dir, exist_ok=True)
        arrays = {f"games_{k}": v for k, v in table.items()}
        arrays["source_mtime"] = written
        for s, g in groups.items():
            arrays.update({f"s{s}_{k}": v for k, v in g.items()})
        tmp = f"{cached}.{os.getpid()}.tmp.npz"
        np.savez(tmp, **arrays)
        os.replace(tmp, cached)
    return groups, table


def data_files(args):
    files = []
    for item in args:
        if os.path.isdir(item):
            files += sorted(f for f in glob.glob(os.path.join(item, "*.bin")))
        else:
            files.append(item)
    return files


def engine_lines(command, option, path):
    """Runs `COMMAND OPTION FILE` (mavik-selfplay --net-values or
    --static-values) and reads its lines "game ply value" into a dict."""
    run = subprocess.run(shlex.split(command) + [option, path], capture_output=True, text=True)
    if run.returncode != 0:
        raise FormatError(f"{command} {option} {path} failed ({run.returncode}): "
                          f"{run.stderr.strip()[:300]}")
    values = {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if len(parts) == 3:
            values[(int(parts[0]), int(parts[1]))] = int(parts[2])
    return values


class Dataset:
    """The positions of one network: per board size, the network's inputs
    (idx: (n, cells, 5) table rows, the four lines then the cell's state, the
    table set already added) and the figures (value, proven, r, game key;
    static, the fitted weights' value, when `static_command` gives it)."""

    def __init__(self, files, rule, cache_dir, log, static_command=None):
        self.groups = {}
        self.files = []
        self.games = []     # (file number, game number, seed)
        tables = TABLES_OF_RULE[rule]
        parts = {}
        for path in files:
            start = time.time()
            groups, table = load_file(path, cache_dir)
            keep_games = np.nonzero(table["rule"] == rule)[0]
            if len(keep_games) == 0:
                continue
            file_number = len(self.files)
            self.files.append(path)
            base = len(self.games)
            remap = np.full(len(table["rule"]), -1, dtype=np.int64)
            remap[keep_games] = base + np.arange(len(keep_games))
            self.games += [(file_number, int(g), int(table["seed"][g])) for g in keep_games]
            static = engine_lines(static_command, "--static-values", path) \
                if static_command else None
            for size, g in groups.items():
                keep = table["rule"][g["game"]] == rule
                if not keep.any():
                    continue
                part = {k: v[keep] for k, v in g.items()}
                part["key"] = remap[part["game"]]
                if static is not None:
                    try:
                        part["static"] = np.array([static[(int(a), int(b))] for a, b in
                                                   zip(part["game"], part["ply"])], np.int32)
                    except KeyError as missing:
                        raise FormatError(f"{static_command} --static-values {path}: no value "
                                          f"of game {missing.args[0][0]} ply "
                                          f"{missing.args[0][1]}") from None
                parts.setdefault(size, []).append(part)
            kept = sum(int((table["rule"][g["game"]] == rule).sum()) for g in groups.values())
            log(f"  {os.path.basename(path)}: {kept} positions ({time.time() - start:.1f} s)")
        for size, plist in parts.items():
            cat = {k: np.concatenate([p[k] for p in plist]) for k in plist[0]}
            n, cells = cat["state"].shape
            idx = np.empty((n, cells, 5), dtype=np.uint16)
            idx[:, :, :4] = cat.pop("rows")
            idx[:, :, 4] = NROWS + cat.pop("state")
            if tables == 2:
                idx += (cat["stm"].astype(np.uint16) * TABLE_ROWS)[:, None, None]
            cat["idx"] = idx
            cat["r"] = (cat["result"].astype(np.float32) + 1) / 2
            self.groups[size] = cat

    def count(self):
        return sum(len(g["value"]) for g in self.groups.values())


# ------------------------------------------------------------------ targets

def sigmoid(x):
    return 1 / (1 + np.exp(-x))


def fit_scale(values, results):
    """K of P(r) = sigmoid(v / K), maximising the likelihood (r in {0, 0.5, 1});
    golden section on log K, the likelihood being unimodal in it."""
    v = values.astype(np.float64)
    r = results.astype(np.float64)

    def loss(log_k):
        x = v / math.exp(log_k)
        return float(np.mean(np.logaddexp(0, x) - r * x))
    lo, hi = math.log(10), math.log(20000)
    g = (math.sqrt(5) - 1) / 2
    a, b = hi - g * (hi - lo), lo + g * (hi - lo)
    fa, fb = loss(a), loss(b)
    for _ in range(80):
        if fa < fb:
            hi, b, fb = b, a, fa
            a = hi - g * (hi - lo)
            fa = loss(a)
        else:
            lo, a, fa = a, b, fb
            b = lo + g * (hi - lo)
            fb = loss(b)
    k = math.exp((lo + hi) / 2)
    return k, loss(math.log(k))


def targets(group, scale, lam):
    v = group["value"].astype(np.float64)
    search = np.where(group["proven"], (v > 0).astype(np.float64), sigmoid(v / scale))
    return (lam * group["r"] + (1 - lam) * search).astype(np.float32)


def bce(logit, t):
    """Binary cross-entropy of sigmoid(logit) against t, per position."""
    return np.logaddexp(0, logit) - t * logit


# ------------------------------------------------------------------- the net

def float_forward_numpy(net, idx, cells):
    """The float network in numpy (net: E (T*TABLE_ROWS, F), W1, b1, W2, b2)."""
    h = net["E"][idx.astype(np.int64)].sum(axis=-2)
    m = np.clip(h, 0, 1).sum(axis=1) / cells
    u = np.clip(m @ net["W1"].T + net["b1"], 0, 1)
    return u @ net["W2"] + net["b2"]


def quantise(net, scale, sample=None):
    """The engine's integers of a float network (round to nearest, ties away
    from zero; the tables and weights clipped to their bounds). With a sample
    of inputs (idx, cells), the biases also take up the mean change the
    rounding brings to the hidden units' and the logit's sums on it."""
    def q(x, unit, bound=None, dtype=np.int64):
        y = np.sign(x) * np.floor(np.abs(np.asarray(x, dtype=np.float64)) * unit + 0.5)
        if bound is not None:
            y = np.clip(y, -bound, bound)
        return y.astype(dtype)
    tables = net["E"].shape[0] // TABLE_ROWS
    E = net["E"].reshape(tables, TABLE_ROWS, FEATURES)
    qnet = dict(tables=tables,
                embedding=q(E[:, :NROWS], UNIT_H, EMB_BOUND, np.int16),
                state=q(E[:, NROWS:], UNIT_H, EMB_BOUND, np.int16),
                w1=q(net["W1"], UNIT_W, W_BOUND, np.int16),
                b1=q(net["b1"], UNIT_BIAS, 2**31 - 1, np.int32),
                w2=q(net["W2"], UNIT_W, W_BOUND, np.int16),
                b2=int(q(net["b2"], UNIT_BIAS, 2**31 - 1)),
                scale=max(1, int(round(scale))))
    if sample is None:
        return qnet
    idx, cells = sample
    table = table_of(qnet)
    m_float, m_int, u_float = (np.zeros(FEATURES), np.zeros(FEATURES), np.zeros(HIDDEN))
    for at in range(0, len(idx), 256):
        chunk = idx[at:at + 256].astype(np.int64)
        m = np.clip(net["E"][chunk].sum(axis=-2), 0, 1).sum(axis=1) / cells
        m_float += m.sum(0)
        u_float += np.clip(m @ net["W1"].T + net["b1"], 0, 1).sum(0)
        m_int += np.clip(table[chunk].sum(axis=-2), 0, UNIT_H).sum(axis=1).sum(0) / cells
    m_float, u_float, m_int = m_float / len(idx), u_float / len(idx), m_int / len(idx) / UNIT_H
    b1 = net["b1"] + net["W1"] @ m_float - qnet["w1"] @ m_int / UNIT_W
    qnet["b1"] = q(b1, UNIT_BIAS, 2**31 - 1, np.int32)
    u_int = np.zeros(HIDDEN)
    for at in range(0, len(idx), 256):
        chunk = idx[at:at + 256]
        pool = np.clip(table[chunk.astype(np.int64)].sum(axis=-2), 0, UNIT_H).sum(axis=1)
        z = (pool @ qnet["w1"].T.astype(np.int64)) // cells + qnet["b1"].astype(np.int64)
        u_int += np.clip(z, 0, UNIT_BIAS).sum(0)
    u_int = u_int / len(idx) / UNIT_BIAS
    qnet["b2"] = int(q(net["b2"] + net["W2"] @ u_float - qnet["w2"] @ u_int / UNIT_W,
                       UNIT_BIAS, 2**31 - 1))
    return qnet


def table_of(qnet):
    """The quantised tables as one int32 array laid out as the inputs' idx."""
    t = qnet["tables"]
    return np.concatenate([qnet["embedding"], qnet["state"]], axis=1).reshape(
        t * TABLE_ROWS, FEATURES).astype(np.int32)


def quantised_forward(qnet, idx, cells, table=None):
    """The engine's integer arithmetic: returns (out, value) per position, out
    the logit at 16384 and value the network's value (its correction alone
    when it is residual)."""
    if table is None:
        table = table_of(qnet)
    h = table[idx.astype(np.int64)].sum(axis=-2)           # |h| <= 30000: int16 in the engine
    assert np.abs(h).max() <= 32767
    pool = np.clip(h, 0, UNIT_H).sum(axis=1, dtype=np.int64)
    # z at 16384: W1 (at 64) times the pool (at 256), the mean taken after
    # the weights and rounded down, so that one cell's share is not lost.
    z = (pool @ qnet["w1"].T.astype(np.int64)) // cells + qnet["b1"].astype(np.int64)
    u = np.clip(z, 0, UNIT_BIAS)
    out = ((u @ qnet["w2"].astype(np.int64)) >> 6) + qnet["b2"]
    value = np.clip((out * qnet["scale"]) >> 14, -VALUE_BOUND, VALUE_BOUND)
    return out, value


def quantised_in_chunks(qnet, group, select, chunk=4096):
    table = table_of(qnet)
    cells = group["idx"].shape[1]
    outs, values = [], []
    for s in range(0, len(select), chunk):
        o, v = quantised_forward(qnet, group["idx"][select[s:s + chunk]], cells, table)
        outs.append(o)
        values.append(v)
    if not outs:
        return np.zeros(0, np.int64), np.zeros(0, np.int64)
    return np.concatenate(outs), np.concatenate(values)


# ------------------------------------------------------------ weights file

def empty_network():
    z16, z32 = np.zeros(1, np.int16), np.zeros(1, np.int32)
    return dict(tables=0, embedding=z16, state=z16, w1=z16, b1=z32, w2=z16, b2=0, scale=0,
                residual=0, note=None)


def array_lines(values, per_line=32):
    flat = np.asarray(values).reshape(-1)
    text = [", ".join(str(int(v)) for v in flat[i:i + per_line])
            for i in range(0, len(flat), per_line)]
    return ",\n".join("    " + t for t in text)


def write_weights(path, networks):
    """networks: name -> quantised network (tables 0 for none) with a `note`
    saying what it was trained on."""
    notes = [f"{name} {net['note']}" for name, _ in NETWORKS
             for net in [networks[name]] if net["tables"] and net.get("note")]
    lines = [f"// Generated by tools/train/train_net.py: {'; '.join(notes) or 'no network'};"
             " do not edit.",
             "#pragma once", "", "#include <cstdint>", "",
             "// clang-format off", "namespace mavik::strong::trained {", "",
             f"constexpr int32_t net_rows = {NROWS};",
             f"constexpr int32_t net_features = {FEATURES};",
             f"constexpr int32_t net_hidden = {HIDDEN};", ""]
    for name, _ in NETWORKS:
        net = networks[name]
        t = net["tables"]
        if t:
            lines.append(f"// {name}: {net.get('note') or 'trained'}")
            arrays = [("int16_t", "embedding", net["embedding"]), ("int16_t", "state", net["state"]),
                      ("int16_t", "w1", net["w1"]), ("int32_t", "b1", net["b1"]),
                      ("int16_t", "w2", net["w2"])]
        else:
            arrays = [(ty, n, np.zeros(1, np.int64)) for ty, n in
                      (("int16_t", "embedding"), ("int16_t", "state"), ("int16_t", "w1"),
                       ("int32_t", "b1"), ("int16_t", "w2"))]
        lines.append(f"constexpr int32_t {name}_tables = {t};")
        for ty, field, values in arrays:
            size = np.asarray(values).size
            if size == 1:
                lines.append(f"constexpr {ty} {name}_{field}[1] = {{{int(np.asarray(values).reshape(-1)[0])}}};")
            else:
                lines.append(f"constexpr {ty} {name}_{field}[{size}] = {{")
                lines.append(array_lines(values))
                lines.append("};")
        lines.append(f"constexpr int32_t {name}_b2 = {int(net['b2']) if t else 0};")
        lines.append(f"constexpr int32_t {name}_scale = {int(net['scale']) if t else 0};")
        lines.append(f"constexpr int32_t {name}_residual = {int(net.get('residual', 0)) if t else 0};")
        lines.append("")
    lines.append("}  // namespace mavik::strong::trained")
    lines.append("// clang-format on")
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def read_weights(path):
    """The networks of a weights file as write_weights takes them."""
    with open(path) as f:
        text = f.read()
    networks = {}
    for name, _ in NETWORKS:
        def scalar(field):
            m = re.search(rf"constexpr int32_t {name}_{field} = (-?\d+);", text)
            if not m:
                raise FormatError(f"{path}: no {name}_{field}")
            return int(m.group(1))

        def array(field, dtype):
            m = re.search(rf"constexpr int(?:16|32)_t {name}_{field}\[(\d+)\] = \{{([^}}]*)\}};",
                          text)
            if not m:
                raise FormatError(f"{path}: no {name}_{field}")
            values = np.array([int(v) for v in m.group(2).replace("\n", " ").split(",")
                               if v.strip()], dtype=dtype)
            if len(values) != int(m.group(1)):
                raise FormatError(f"{path}: {name}_{field} holds {len(values)} numbers")
            return values
        t = scalar("tables")
        net = dict(tables=t, b2=scalar("b2"), scale=scalar("scale"),
                   residual=scalar("residual") if f"{name}_residual" in text else 0)
        note = re.search(rf"^// {name}: (.*)$", text, re.M)
        net["note"] = note.group(1) if note else None
        if t == 0:
            networks[name] = empty_network()
            continue
        net["embedding"] = array("embedding", np.int16).reshape(t, NROWS, FEATURES)
        net["state"] = array("state", np.int16).reshape(t, STATES, FEATURES)
        net["w1"] = array("w1", np.int16).reshape(HIDDEN, FEATURES)
        net["b1"] = array("b1", np.int32)
        net["w2"] = array("w2", np.int16)
        networks[name] = net
    return networks


# -------------------------------------------------------------- training

def split_games(count, seed, share=0.05):
    """The held-out games (a boolean per game): 5 % of them, drawn from the seed."""
    rng = np.random.default_rng([seed, 7])
    held = np.zeros(count, dtype=bool)
    held[rng.permutation(count)[:max(1, int(round(count * share)))]] = True
    return held


def torch_forward(p, idx, cells, quantised=False):
    """The network in torch: p holds E (T*TABLE_ROWS, F), W1, b1, W2, b2 (a
    scalar); idx (n, cells, 5) table rows. quantised: the engine's rounding of
    every weight and sum, with straight-through gradients (exact in float64)."""
    import torch
    import torch.nn.functional as F
    flat = idx.view(-1, 5)
    n = idx.shape[0]
    if not quantised:
        h = F.embedding_bag(flat, p["E"], mode="sum").view(n, cells, FEATURES)
        m = h.clamp(0, 1).mean(1)
        u = F.linear(m, p["W1"], p["b1"]).clamp(0, 1)
        return u @ p["W2"] + p["b2"]

    def ste(x, q):
        return x + (q - x).detach()
    # In the engine's units: the pool at 256, W1 and W2 at 64, z, u, the
    # biases and out at 16384.
    E = p["E"]
    Eq = ste(E, torch.round(E * UNIT_H).clamp(-EMB_BOUND, EMB_BOUND) / UNIT_H)
    h = F.embedding_bag(flat, Eq, mode="sum").view(n, cells, FEATURES)
    pool = h.clamp(0, 1).sum(1) * UNIT_H
    pool = ste(pool, torch.round(pool))
    W1 = ste(p["W1"] * UNIT_W, torch.round(p["W1"] * UNIT_W).clamp(-W_BOUND, W_BOUND))
    b1 = ste(p["b1"] * UNIT_BIAS, torch.round(p["b1"] * UNIT_BIAS))
    zz = F.linear(pool, W1)
    z = ste(zz / cells, torch.floor(zz / cells)) + b1
    u = z.clamp(0, UNIT_BIAS)
    W2 = ste(p["W2"] * UNIT_W, torch.round(p["W2"] * UNIT_W).clamp(-W_BOUND, W_BOUND))
    b2 = ste(p["b2"] * UNIT_BIAS, torch.round(p["b2"] * UNIT_BIAS))
    s = u @ W2
    return (ste(s / 64, torch.floor(s / 64)) + b2) / UNIT_BIAS


def train(data, args, log):
    import torch
    import torch.nn.functional as F

    torch.set_num_threads(args.threads)
    torch.use_deterministic_algorithms(True)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)

    held_game = split_games(len(data.games), args.seed)
    sets = {}
    left_out = 0
    for size, g in data.groups.items():
        held = held_game[g["key"]]
        sets[size] = dict(train=np.nonzero(~held)[0], held=np.nonzero(held)[0])
        if args.skip_proven:
            # The threat searches find these; the net is to judge the others.
            for which in ("train", "held"):
                ids = sets[size][which]
                left_out += int(g["proven"][ids].sum())
                sets[size][which] = ids[~g["proven"][ids]]
    n_train = sum(len(s["train"]) for s in sets.values())
    n_held = sum(len(s["held"]) for s in sets.values())
    log(f"games {len(data.games)} ({int(held_game.sum())} held out), positions {n_train} "
        f"training, {n_held} held out" +
        (f" ({left_out} proven left out)" if args.skip_proven else ""))

    # K over the training games' non-proven values.
    v = np.concatenate([g["value"][sets[s]["train"]][~g["proven"][sets[s]["train"]]]
                        for s, g in data.groups.items()])
    r = np.concatenate([g["r"][sets[s]["train"]][~g["proven"][sets[s]["train"]]]
                        for s, g in data.groups.items()])
    scale, k_loss = fit_scale(v, r)
    log(f"K {scale:.1f} (logistic fit of the result to the search's value over {len(v)} "
        f"non-proven positions, loss {k_loss:.4f}; proven share "
        f"{1 - len(v) / max(1, n_train):.3f})")
    if args.scale:
        scale = float(args.scale)
        log(f"K set to {scale:.1f} (--scale)")
    for g in data.groups.values():
        g["t"] = targets(g, scale, args.lam)
        if args.residual:
            # The fitted weights' value, as the engine bounds it, in logits.
            g["base"] = (np.clip(g["static"], -VALUE_BOUND, VALUE_BOUND) / scale).astype(
                np.float32)

    t = held_array(data, sets, "t")
    search_loss = float(bce(search_logit(data, sets, scale), t).mean())
    const_loss = float(bce(np.log(t.mean() / (1 - t.mean())), t).mean())
    log(f"held-out loss of sigmoid(v/K) against t {search_loss:.4f}, of a constant "
        f"{const_loss:.4f}")

    tables = TABLES_OF_RULE[args.rule]
    gen = torch.Generator().manual_seed(args.seed)
    E = torch.nn.Parameter(torch.empty(tables * TABLE_ROWS, FEATURES))
    with torch.no_grad():
        E.uniform_(-0.1, 0.2, generator=gen)
        for k in range(tables):
            E[k * TABLE_ROWS + NROWS:(k + 1) * TABLE_ROWS].uniform_(0.0, 0.3, generator=gen)
    # The first layer is trained as z = W1 (m - c) + b1c with c the mean of m over
    # a recent batch, and W1 = w1_gain * W1p, W2 = w2_gain * W2p. The same net (b1 =
    # b1c - W1 c), but a pattern on one cell in N*N moves m by 1/(N*N) at most, so
    # the weights that read it are large beside a large common part of m: the
    # centre keeps the hidden units within 0..1 as W1 grows, and the gains let
    # Adam's steps reach such weights.
    w1_gain, w2_gain = args.w1_gain, args.w2_gain
    W1p = torch.nn.Parameter(torch.empty(HIDDEN, FEATURES))
    b1p = torch.nn.Parameter(torch.full((HIDDEN,), 0.5 / w1_gain))
    W2p = torch.nn.Parameter(torch.empty(HIDDEN))
    b2 = torch.nn.Parameter(torch.zeros(1))
    centre = torch.zeros(FEATURES)

    def to_torch(size, ids):
        g = data.groups[size]
        idx = torch.from_numpy(g["idx"][ids].astype(np.int64))
        base = torch.from_numpy(g["base"][ids]) if args.residual else None
        return idx, torch.from_numpy(g["t"][ids]), g["idx"].shape[1], base

    def pooled(idx, cells):
        with torch.no_grad():
            h = F.embedding_bag(idx.view(-1, 5), E, mode="sum").view(idx.shape[0], cells,
                                                                     FEATURES)
            return h.clamp(0, 1).mean(1)

    def recentre(idx, cells):
        nonlocal centre
        new = pooled(idx, cells).mean(0)
        with torch.no_grad():
            b1p.add_(W1p @ (new - centre))
        centre = new

    size0 = max(sets, key=lambda s: len(sets[s]["train"]))
    sample = sets[size0]["train"][rng.permutation(len(sets[size0]["train"]))[:4096]]
    idx0, _, cells0, _ = to_torch(size0, np.sort(sample))
    m0 = pooled(idx0, cells0)
    centre = m0.mean(0)
    spread = m0.std(0).clamp_min(1e-3)
    with torch.no_grad():
        W1p.normal_(0, 1.0, generator=gen)
        W1p *= 0.3 / math.sqrt(FEATURES) / spread[None, :] / w1_gain
        W2p.normal_(0, 1.0 / math.sqrt(HIDDEN) / w2_gain, generator=gen)
    opt = torch.optim.AdamW([dict(params=[E], weight_decay=args.decay),
                             dict(params=[W1p, b1p, W2p, b2], weight_decay=0.0)], lr=args.lr)
    steps_per_epoch = sum(math.ceil(len(s["train"]) / args.batch) for s in sets.values())
    total_steps = steps_per_epoch * args.epochs
    def lr_factor(step):
        """A cosine from 1 down to 5 % over the training (or 1 throughout)."""
        if not args.cosine:
            return 1.0
        return 0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * min(step, total_steps) / total_steps))
    sched = torch.optim.lr_scheduler.LambdaLR(opt, lr_factor)

    def effective():
        W1 = W1p * w1_gain
        return dict(E=E, W1=W1, b1=b1p * w1_gain - W1 @ centre, W2=W2p * w2_gain, b2=b2[0])

    bound = VALUE_BOUND / scale

    def forward(idx, cells, quantised=False, base=None):
        """The net's logit and the value's: the same, or for a residual net
        the fitted weights' value corrected by the net's, both bounded as the
        engine bounds them."""
        logit = torch_forward(effective(), idx, cells, quantised)
        if base is None:
            return logit, logit
        return logit, (base + logit.clamp(-bound, bound)).clamp(-bound, bound)

    def batches(which, shuffle):
        order = []
        for size, s in sets.items():
            ids = s[which]
            if shuffle:
                ids = ids[rng.permutation(len(ids))]
            for at in range(0, len(ids), args.batch):
                order.append((size, ids[at:at + args.batch]))
        if shuffle:
            order = [order[i] for i in rng.permutation(len(order))]
        return order

    held_r = held_array(data, sets, "r")
    held_open = ~held_array(data, sets, "proven")

    def evaluate(quantised=False):
        """Held out: the loss against t, the share of won and lost games whose
        winner the net's sign names, the loss against the result alone over
        the positions not proven, and the logits."""
        nets, logits = [], []
        with torch.no_grad():
            for size, ids in batches("held", False):
                idx, _, cells, base = to_torch(size, ids)
                net, value = forward(idx, cells, quantised, base)
                nets.append(net.numpy().astype(np.float64))
                logits.append(value.numpy().astype(np.float64))
        logits = np.concatenate(logits)
        loss = float(bce(logits, held_array(data, sets, "t")).mean())
        decided = held_r != 0.5
        right = float(((logits[decided] > 0) == (held_r[decided] > 0.5)).mean())
        open_loss = float(bce(logits[held_open], held_r[held_open]).mean())
        return loss, right, open_loss, np.concatenate(nets), logits

    history = []
    start = time.time()
    qat_from = args.epochs - args.qat_epochs
    for epoch in range(args.epochs):
        quantised = epoch >= qat_from
        total, n = 0.0, 0
        for step, (size, ids) in enumerate(batches("train", True)):
            idx, t, cells, base = to_torch(size, ids)
            if step % 50 == 0:
                recentre(idx, cells)
            _, logit = forward(idx, cells, quantised, base)
            loss = F.binary_cross_entropy_with_logits(logit, t)
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            sched.step()
            with torch.no_grad():
                E.clamp_(-EMB_BOUND / UNIT_H, EMB_BOUND / UNIT_H)
                W1p.clamp_(-W_BOUND / UNIT_W / w1_gain, W_BOUND / UNIT_W / w1_gain)
                W2p.clamp_(-W_BOUND / UNIT_W / w2_gain, W_BOUND / UNIT_W / w2_gain)
            total += float(loss) * len(ids)
            n += len(ids)
        held_loss, held_acc, open_loss, _, _ = evaluate(quantised)
        history.append((epoch + 1, total / n, held_loss, held_acc, open_loss,
                        time.time() - start))
        log(f"epoch {epoch + 1:2d}{' (rounded)' if quantised else ''}: training loss "
            f"{total / n:.4f}, held-out loss {held_loss:.4f}, sign right {held_acc:.4f}, "
            f"not proven against the result {open_loss:.4f}, {time.time() - start:.0f} s")

    # A line no training position holds keeps no random start: it adds nothing.
    seen = np.zeros(len(E), dtype=bool)
    for size, s in sets.items():
        idx = data.groups[size]["idx"]
        for at in range(0, len(s["train"]), 8192):
            seen[np.unique(idx[s["train"][at:at + 8192]])] = True
    with torch.no_grad():
        E[torch.from_numpy(~seen)] = 0
        net = {k: v.detach().numpy().astype(np.float64) for k, v in effective().items()}
        net["b2"] = float(net["b2"])
    log(f"rows held by no training position: {int((~seen).sum())} of {len(seen)}, set to zero")
    _, _, _, held_nets, held_logits = evaluate(False)
    return dict(net=net, scale=scale, history=history, sets=sets, held_nets=held_nets,
                held_logits=held_logits, search_loss=search_loss, const_loss=const_loss,
                seconds=time.time() - start)


def held_array(data, sets, field):
    """A field of the held-out positions, in the order evaluate() takes them."""
    return np.concatenate([data.groups[size][field][s["held"]] for size, s in sets.items()])


def search_logit(data, sets, scale):
    """v / K of the held-out positions, a proven value taken as +-30."""
    v = held_array(data, sets, "value").astype(np.float64)
    x = np.clip(v / scale, -30, 30)
    proven = held_array(data, sets, "proven")
    x[proven] = np.where(v[proven] > 0, 30, -30)
    return x


def result_losses(data, result, log, quantised_logit=None):
    """Held out, the loss against the game's result alone: of the search's
    value, of the net (and of the integer net), over all positions and over
    those the search did not prove."""
    r = held_array(data, result["sets"], "r")
    open_ = ~held_array(data, result["sets"], "proven")
    named = [("sigmoid(v/K)", search_logit(data, result["sets"], result["scale"])),
             ("net", result["held_logits"])]
    if quantised_logit is not None:
        named.append(("integer net", quantised_logit))
    for label, select in (("all", slice(None)), ("not proven", open_)):
        log(f"held-out loss against the game result alone, {label}: " + ", ".join(
            f"{name} {bce(x[select], r[select]).mean():.4f}" for name, x in named))


def integer_values(qnet, g, select):
    """The engine's integers for the positions `select` of a group: the net's
    logit (out / 16384), the value the engine gives the position (for a
    residual net the fitted weights' value corrected by the net's) and that
    value's logit."""
    out, value = quantised_in_chunks(qnet, g, select)
    if qnet.get("residual"):
        value = np.clip(np.clip(g["static"][select], -VALUE_BOUND, VALUE_BOUND) + value,
                        -VALUE_BOUND, VALUE_BOUND)
        return out / UNIT_BIAS, value, value / qnet["scale"]
    return out / UNIT_BIAS, value, out / UNIT_BIAS


def check_quantised(data, result, qnet, log):
    """Mean |float logit - integer logit| of the net and the integer net's
    loss, held out; returns the integer value's logits."""
    diffs, logits = [], []
    for size, s in result["sets"].items():
        net, _, logit = integer_values(qnet, data.groups[size], s["held"])
        diffs.append(net)
        logits.append(logit)
    diffs = np.abs(result["held_nets"] - np.concatenate(diffs))
    logits = np.concatenate(logits)
    t = held_array(data, result["sets"], "t")
    log(f"quantised: held-out mean |float logit - integer logit| {diffs.mean():.5f} "
        f"(max {diffs.max():.4f}), held-out loss {bce(logits, t).mean():.4f} (float net "
        f"{bce(result['held_logits'], t).mean():.4f})")
    return logits


def engine_values(data, qnet, command, log):
    """Runs `COMMAND --net-values FILE` on every file and compares its lines
    (game ply value) with this script's integers for the same positions."""
    bad = total = missing = 0
    file_of_game = np.array([f for f, _, _ in data.games])
    for number, path in enumerate(data.files):
        want = {}
        for size, g in data.groups.items():
            select = np.nonzero(file_of_game[g["key"]] == number)[0]
            _, values, _ = integer_values(qnet, g, select)
            for k, p, v in zip(g["key"][select], g["ply"][select], values):
                want[(data.games[k][1], int(p))] = int(v)
        try:
            got = engine_lines(command, "--net-values", path)
        except FormatError as error:
            log(f"engine values: {error}")
            return False
        total += len(got)
        for position, value in got.items():
            if position in want and want[position] != value:
                if bad < 10:
                    log(f"engine values: {os.path.basename(path)} game {position[0]} ply "
                        f"{position[1]}: engine {value}, here {want[position]}")
                bad += 1
        missing += len(set(want) - set(got))
    log(f"engine values: {total} lines, {bad} differ, {missing} positions without a line")
    return bad == 0 and missing == 0


def plot(history, path, title):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    epochs = [h[0] for h in history]
    fig, (ax, ax2) = plt.subplots(1, 2, figsize=(10, 4.2), dpi=100)
    ax.plot(epochs, [h[1] for h in history], "o-", label="training")
    ax.plot(epochs, [h[2] for h in history], "s-", label="held out")
    ax.set_xlabel("epoch")
    ax.set_ylabel("cross-entropy against the target")
    ax.set_title("loss")
    ax.grid(alpha=0.3)
    ax.legend()
    ax2.plot(epochs, [h[3] for h in history], "^-", color="tab:green",
             label="who wins: share the sign names (decided games)")
    ax2.set_xlabel("epoch")
    ax2.set_ylabel("share")
    ax2.grid(alpha=0.3)
    ax3 = ax2.twinx()
    ax3.plot(epochs, [h[4] for h in history], "d:", color="tab:red",
             label="not proven: loss against the result alone")
    ax3.set_ylabel("cross-entropy")
    ax2.set_title("held out")
    lines = ax2.get_lines() + ax3.get_lines()
    ax2.legend(lines, [l.get_label() for l in lines], loc="lower right", fontsize=8)
    fig.suptitle(title)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def describe_files(files):
    names = [os.path.basename(f) for f in files]
    where = os.path.dirname(os.path.abspath(files[0])) if files else ""
    if len(names) <= 3:
        listed = ", ".join(names)
    else:
        listed = f"{names[0]} .. {names[-1]}"
    return f"{len(names)} file{'s' if len(names) != 1 else ''} in {where} ({listed})"


def main(argv):
    parser = argparse.ArgumentParser(
        description="Trains the strong search's value network on self-play games.")
    parser.add_argument("data", nargs="*", help="MVSP files or directories of *.bin files")
    parser.add_argument("--rule", type=int, default=0, choices=(0, 1, 4),
                        help="the network: rule 0, 1 or 4 (renju) (0)")
    parser.add_argument("--out", default=os.path.join(REPO, "strong", "network_weights.h"))
    parser.add_argument("--merge", action="store_true",
                        help="keep the other networks of the --out file")
    parser.add_argument("--epochs", type=int, default=6)
    parser.add_argument("--batch", type=int, default=512)
    parser.add_argument("--lr", type=float, default=5e-4)
    parser.add_argument("--cosine", type=int, default=1, help="cosine decay of lr (1)")
    parser.add_argument("--w1-gain", type=float, default=64.0)
    parser.add_argument("--w2-gain", type=float, default=4.0)
    parser.add_argument("--qat-epochs", type=int, default=0,
                        help="last epochs trained with the engine's rounding (0: the "
                        "biases take up the rounding's mean change instead)")
    parser.add_argument("--decay", type=float, default=0.0,
                        help="weight decay of the line and state vectors (AdamW's)")
    parser.add_argument("--lambda", dest="lam", type=float, default=0.5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--cache", default=None,
                        help="directory of the built inputs (default: netcache beside the data)")
    parser.add_argument("--no-cache", action="store_true")
    parser.add_argument("--plot", default=None, help="loss picture (tools/train/net_NAME.png)")
    parser.add_argument("--log", default=None, help="figures (tools/train/net_NAME.log)")
    parser.add_argument("--check-quantised", action="store_true")
    parser.add_argument("--residual", metavar="CMD", default=None,
                        help="train a correction to the fitted weights' value, which "
                        "`CMD --static-values FILE` (mavik-selfplay) gives")
    parser.add_argument("--engine-values", metavar="CMD", default=None,
                        help="compare `CMD --net-values FILE` (mavik-selfplay) with the "
                        "integers here")
    parser.add_argument("--no-train", action="store_true",
                        help="check the network already in --out instead of training")
    parser.add_argument("--save-float", metavar="NPZ", default=None,
                        help="also keep the float network (and K) in NPZ")
    parser.add_argument("--skip-proven", action="store_true",
                        help="train and hold out only positions whose value is not proven")
    parser.add_argument("--scale", type=float, default=None,
                        help="K of the targets and of the engine's value, in place of the fit")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args(argv)

    if args.self_test:
        import test_train_net
        return test_train_net.run()
    files = data_files(args.data)
    files = [f for f in files if f.endswith(".bin")]
    if not files:
        parser.error("no data files")
    name = NETWORK_OF_RULE[args.rule]
    log_path = args.log or os.path.join(HERE, f"net_{name.replace('_', '')}.log")
    plot_path = args.plot or os.path.join(HERE, f"net_{name.replace('_', '')}.png")
    lines = []

    def log(text):
        print(text, flush=True)
        lines.append(text)

    cache = None if args.no_cache else (args.cache or os.path.join(
        os.path.dirname(os.path.abspath(files[0])), "netcache"))
    start = time.time()
    log(f"train_net.py {' '.join(argv)}")
    existing = read_weights(args.out) if (args.no_train or args.merge) and \
        os.path.exists(args.out) else None
    if args.no_train and (existing is None or not existing[name]["tables"]):
        log(f"{args.out} holds no {name} network")
        return 1
    residual = existing[name].get("residual") if args.no_train else bool(args.residual)
    static_command = args.residual or (args.engine_values if residual else None)
    if residual and not static_command:
        parser.error("a residual network needs --residual CMD or --engine-values CMD")
    try:
        data = Dataset(files, args.rule, cache, log, static_command if residual else None)
    except (OSError, FormatError) as error:
        log(f"train_net.py: {error}")
        return 1
    log(f"{name}: {data.count()} searched positions of {len(data.games)} games from "
        f"{describe_files(data.files)}, read in {time.time() - start:.0f} s")
    if not data.count():
        return 1

    ok = True
    if args.no_train:
        qnet = existing[name]
        held_game = split_games(len(data.games), args.seed)
        losses = []
        for size, g in data.groups.items():
            ids = np.nonzero(held_game[g["key"]])[0]
            g["t"] = targets(g, qnet["scale"], args.lam)
            _, _, logit = integer_values(qnet, g, ids)
            losses.append(bce(logit, g["t"][ids]))
        log(f"integer net of {args.out}: held-out loss {np.concatenate(losses).mean():.4f} "
            f"(K {qnet['scale']}{', residual' if residual else ''})")
    else:
        result = train(data, args, log)
        sample = None
        if args.qat_epochs == 0:
            # Trained without the rounding: the biases take up its mean change,
            # measured on training positions of the most common board size.
            size = max(result["sets"], key=lambda s: len(result["sets"][s]["train"]))
            ids = result["sets"][size]["train"]
            pick = np.sort(np.random.default_rng([args.seed, 3]).permutation(len(ids))[:4096])
            sample = (data.groups[size]["idx"][ids[pick]], size * size)
        qnet = quantise(result["net"], result["scale"], sample)
        if args.save_float:
            np.savez(args.save_float, scale=result["scale"], **result["net"])
        qnet["residual"] = int(residual)
        qnet["note"] = (f"{'residual, ' if residual else ''}{describe_files(data.files)}, "
                        f"seed {args.seed}, {args.epochs} epochs")
        networks = existing if existing is not None else {}
        for other, _ in NETWORKS:
            networks.setdefault(other, empty_network())
        networks[name] = qnet
        qlogits = check_quantised(data, result, qnet, log) if args.check_quantised else None
        result_losses(data, result, log, qlogits)
        write_weights(args.out, networks)
        log(f"wrote {args.out}; training {result['seconds']:.0f} s, all {time.time() - start:.0f} s")
        plot(result["history"], plot_path,
             f"{name}: {data.count()} positions, K {result['scale']:.0f}, "
             f"lambda {args.lam}")
    if args.engine_values:
        ok = engine_values(data, qnet, args.engine_values, log) and ok
    if not args.no_train or args.log:
        with open(log_path, "w") as f:
            f.write("\n".join(lines) + "\n")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
