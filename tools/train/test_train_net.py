#!/usr/bin/python3
"""Checks train_net.py's parts against plain readings of the network's definition
(tools/train/README.md, "The value network"): the line keys and rows, the inputs
built from the sample games, the integer forward pass, the rounding of the
training's straight-through pass, the weights file. Needs numpy and torch, as
train_net.py does; the engine's tests do not run it.

usage: /usr/bin/python3 tools/train/test_train_net.py     (or train_net.py --self-test)
"""
import os
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import selfplay_data  # noqa: E402
import train_net as tn  # noqa: E402

SAMPLE = os.path.join(tn.HERE, "sample.bin")
# Written out again here, so that a slip in train_net.py's tables shows.
PLAIN_OFFSETS = (-4, -3, -2, -1, 1, 2, 3, 4)
PLAIN_DIRECTIONS = ((1, 0), (0, 1), (1, 1), (1, -1))


def plain_key(stones, size, side, x, y, dx, dy):
    """The key of cell (x, y) on direction (dx, dy) for `side`, read cell by cell."""
    key = 0
    for i, o in enumerate(PLAIN_OFFSETS):
        cx, cy = x + o * dx, y + o * dy
        if not (0 <= cx < size and 0 <= cy < size):
            v = 3
        elif (cx, cy) not in stones:
            v = 0
        else:
            v = 1 if stones[(cx, cy)] == side else 2
        key |= v << (2 * i)
    return key


def plain_value(qnet, stones, size, side):
    """The engine's integer value, step by step in Python integers."""
    t = side if qnet["tables"] == 2 else 0
    pool = [0] * tn.FEATURES
    for x in range(size):
        for y in range(size):
            state = 0 if (x, y) not in stones else 1 if stones[(x, y)] == side else 2
            h = [int(v) for v in qnet["state"][t][state]]
            for dx, dy in PLAIN_DIRECTIONS:
                row = int(tn.ROW_OF_KEY[plain_key(stones, size, side, x, y, dx, dy)])
                h = [a + int(b) for a, b in zip(h, qnet["embedding"][t][row])]
            assert all(-32768 <= v <= 32767 for v in h)
            pool = [p + min(max(v, 0), 256) for p, v in zip(pool, h)]
    out = 0
    for j in range(tn.HIDDEN):
        z = sum(int(qnet["w1"][j][i]) * pool[i] for i in range(tn.FEATURES))
        z = z // (size * size) + int(qnet["b1"][j])
        out += int(qnet["w2"][j]) * min(max(z, 0), 16384)
    out = (out >> 6) + int(qnet["b2"])
    return out, min(max((out * qnet["scale"]) >> 14, -20000), 20000)


def random_float_net(rng, tables, scale=1.0):
    return dict(E=rng.normal(0.1, 0.5 * scale, (tables * tn.TABLE_ROWS, tn.FEATURES)),
                W1=rng.normal(0, 30 * scale, (tn.HIDDEN, tn.FEATURES)),
                b1=rng.normal(0, 3, tn.HIDDEN),
                W2=rng.normal(0, 2 * scale, tn.HIDDEN), b2=float(rng.normal(0, 1)))


class LineKeys(unittest.TestCase):
    def test_rows_are_the_canonical_valid_keys(self):
        self.assertEqual(len(tn.ROWS), 7381)
        self.assertEqual(int((tn.ROW_OF_KEY >= 0).sum()), 121 * 121)
        self.assertTrue(np.all(np.diff(tn.ROWS) > 0))
        for key in (0, 0x1234, 0xFFFF, 0xC000, 0x0003, 0x9C36):
            if tn.key_is_valid(key):
                self.assertEqual(tn.ROW_OF_KEY[key], tn.ROW_OF_KEY[tn.reverse_key(key)])
                self.assertEqual(tn.ROWS[tn.ROW_OF_KEY[key]],
                                 min(key, tn.reverse_key(key)))

    def test_validity(self):
        # (key, valid): slot 0 is offset -4, slot 7 offset +4.
        cases = [(0, True),
                 (0xFFFF, True),                        # walls all round
                 (3 << 0, True),                        # wall at -4 only
                 (3 << 2, False),                       # wall at -3, a cell beyond it at -4
                 ((3 << 14) | (3 << 12), True),         # walls at +3, +4
                 (3 << 12, False),                      # wall at +3, empty at +4
                 ((3 << 6) | (3 << 4) | (3 << 2) | 3, True),
                 ((3 << 6) | (1 << 4) | (3 << 2) | 3, False)]
        for key, valid in cases:
            self.assertEqual(tn.key_is_valid(key), valid, hex(key))


class Inputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.groups, cls.table = tn.build_file(SAMPLE)
        cls.games = list(selfplay_data.read_games(SAMPLE))

    def test_positions_are_the_searched_plies_after_the_opening(self):
        want = []
        for number, game in enumerate(self.games):
            for ply, _, side in selfplay_data.positions(game):
                if ply.flags & selfplay_data.FLAG_SEARCHED:
                    want.append((game.size, number, ply.index, ply.value,
                                 selfplay_data.result_for_mover(game, ply.index), side,
                                 bool(ply.flags & selfplay_data.FLAG_PROVEN)))
        got = []
        for size, g in self.groups.items():
            got += [(size, int(a), int(b), int(c), int(d), int(e), bool(f)) for a, b, c, d, e, f in
                    zip(g["game"], g["ply"], g["value"], g["result"], g["stm"], g["proven"])]
        self.assertEqual(sorted(got), sorted(want))
        self.assertEqual(list(self.table["rule"]), [g.rule for g in self.games])

    def test_rows_and_states_match_the_plain_reading(self):
        # A few positions of each board size, every cell and direction.
        for size, g in self.groups.items():
            for k in np.linspace(0, len(g["game"]) - 1, 6).astype(int):
                game = self.games[g["game"][k]]
                stones = {(p.x, p.y): p.index % 2 for p in game.plies[:g["ply"][k]]}
                side = int(g["stm"][k])
                for x in range(size):
                    for y in range(size):
                        c = x * size + y
                        state = 0 if (x, y) not in stones else 1 if stones[(x, y)] == side else 2
                        self.assertEqual(g["state"][k, c], state)
                        for d, (dx, dy) in enumerate(PLAIN_DIRECTIONS):
                            key = plain_key(stones, size, side, x, y, dx, dy)
                            self.assertEqual(g["rows"][k, c, d], tn.ROW_OF_KEY[key])

    def test_the_cache_gives_the_built_arrays_and_follows_the_file(self):
        import shutil
        builds = []
        build = tn.build_file

        def counted(path):
            builds.append(path)
            return build(path)
        tn.build_file = counted
        try:
            with tempfile.TemporaryDirectory() as d:
                data, cache = os.path.join(d, "set.bin"), os.path.join(d, "cache")
                shutil.copy(SAMPLE, data)
                built = tn.load_file(data, cache)
                again = tn.load_file(data, cache)
                self.assertEqual((len(builds), len(os.listdir(cache))), (1, 1))
                os.utime(data, ns=(0, 10**18))          # rewritten: built anew
                tn.load_file(data, cache)
                self.assertEqual((len(builds), len(os.listdir(cache))), (2, 1))
        finally:
            tn.build_file = build
        for groups, table in (built, again):
            self.assertEqual(sorted(groups), sorted(self.groups))
            for size in groups:
                self.assertEqual(sorted(groups[size]), sorted(self.groups[size]))
                for k in self.groups[size]:
                    np.testing.assert_array_equal(groups[size][k], self.groups[size][k])
            np.testing.assert_array_equal(table["seed"], self.table["seed"])

    def test_renju_positions_use_the_side_to_move_table(self):
        data = tn.Dataset([SAMPLE], 4, None, lambda _: None)
        g = data.groups[15]
        t = g["idx"][:, 0, 4] // tn.TABLE_ROWS
        np.testing.assert_array_equal(t, g["stm"])
        one = tn.Dataset([SAMPLE], 0, None, lambda _: None)
        self.assertTrue(np.all(one.groups[15]["idx"] < tn.TABLE_ROWS))
        self.assertEqual(sorted(one.groups), [15, 20])


class Arithmetic(unittest.TestCase):
    def test_integer_forward_follows_the_definition(self):
        rng = np.random.default_rng(3)
        games = list(selfplay_data.read_games(SAMPLE))
        for rule, tables in ((0, 1), (4, 2)):
            # Large weights: clamps at both ends, negative shifts, the value bound.
            qnet = tn.quantise(random_float_net(rng, tables), 300)
            data = tn.Dataset([SAMPLE], rule, None, lambda _: None)
            for size, g in data.groups.items():
                select = np.arange(0, len(g["ply"]), max(1, len(g["ply"]) // 5))
                out, value = tn.quantised_in_chunks(qnet, g, select)
                for k, o, v in zip(select, out, value):
                    _, number, _ = data.games[g["key"][k]]
                    stones = {(p.x, p.y): p.index % 2 for p in games[number].plies[:g["ply"][k]]}
                    self.assertEqual((int(o), int(v)),
                                     plain_value(qnet, stones, size, int(g["stm"][k])))

    def test_rounding(self):
        net = dict(E=np.zeros((tn.TABLE_ROWS, tn.FEATURES)), W1=np.zeros((32, 32)),
                   b1=np.zeros(32), W2=np.zeros(32), b2=0.0)
        # (array, cell, float value, field, expected integer)
        cases = [("E", (0, 0), 1.5 / 256, "embedding", 2),      # a tie goes away from zero
                 ("E", (0, 1), -1.5 / 256, "embedding", -2),
                 ("E", (0, 2), 0.4 / 256, "embedding", 0),
                 ("E", (0, 3), 100.0, "embedding", 6000),        # clipped
                 ("E", (tn.NROWS + 2, 0), -100.0, "state", -6000),
                 ("W1", (3, 4), 1000.0, "w1", 32767),
                 ("W1", (3, 5), -2.6 / 64, "w1", -3),
                 ("b1", (7,), 0.25, "b1", 4096),
                 ("W2", (1,), -0.5, "w2", -32)]
        for array, cell, value, _, _ in cases:
            net[array][cell] = value
        q = tn.quantise(net, 251.6)
        for array, cell, _, field, want in cases:
            if field == "state":
                got = q["state"][0][cell[0] - tn.NROWS][cell[1]]
            elif field == "embedding":
                got = q["embedding"][0][cell]
            else:
                got = q[field][cell]
            self.assertEqual(int(got), want, (array, cell))
        self.assertEqual(q["scale"], 252)

    def test_torch_passes_match_numpy_and_the_integers(self):
        import torch
        torch.set_num_threads(2)
        rng = np.random.default_rng(5)
        data = tn.Dataset([SAMPLE], 0, None, lambda _: None)
        g = data.groups[15]
        ids = np.arange(0, len(g["ply"]), 7)
        idx = torch.from_numpy(g["idx"][ids].astype(np.int64))
        for scale in (0.2, 1.0):
            net = random_float_net(rng, 1, scale)
            p = {k: torch.tensor(v, dtype=torch.float64) for k, v in net.items()}
            float_logit = tn.torch_forward(p, idx, 225).numpy()
            np.testing.assert_allclose(float_logit,
                                       tn.float_forward_numpy(net, g["idx"][ids], 225),
                                       rtol=1e-9, atol=1e-9)
            # The rounded pass on the quantised weights is the engine's logit exactly.
            qnet = tn.quantise(net, 300)
            out, _ = tn.quantised_in_chunks(qnet, g, ids)
            rounded = tn.torch_forward(p, idx, 225, quantised=True).numpy()
            np.testing.assert_array_equal(np.round(rounded * tn.UNIT_BIAS).astype(np.int64), out)


class Targets(unittest.TestCase):
    def test_scale_fit_recovers_a_known_k(self):
        rng = np.random.default_rng(11)
        v = rng.normal(0, 800, 200000).round()
        r = (rng.random(len(v)) < tn.sigmoid(v / 350)).astype(np.float64)
        k, _ = tn.fit_scale(v, r)
        self.assertAlmostEqual(k, 350, delta=10)

    def test_target_mixes_result_and_value(self):
        g = dict(value=np.array([0, 29990, -29990, 400], np.int16),
                 proven=np.array([False, True, True, False]),
                 r=np.array([1.0, 0.0, 0.5, 0.0], np.float32))
        t = tn.targets(g, 400.0, 0.25)
        np.testing.assert_allclose(t, [0.25 + 0.75 * 0.5, 0.75, 0.125,
                                       0.75 * tn.sigmoid(1.0)], rtol=1e-6)

    def test_held_out_games_are_five_percent_fixed_by_the_seed(self):
        a, b, c = tn.split_games(2000, 1), tn.split_games(2000, 1), tn.split_games(2000, 2)
        self.assertEqual(int(a.sum()), 100)
        np.testing.assert_array_equal(a, b)
        self.assertFalse(np.array_equal(a, c))


class WeightsFile(unittest.TestCase):
    def test_written_networks_read_back_and_merge_keeps_the_others(self):
        rng = np.random.default_rng(9)
        renju = tn.quantise(random_float_net(rng, 2, 0.1), 512)
        renju["note"] = "a renju net"
        rule0 = tn.quantise(random_float_net(rng, 1, 0.1), 300)
        rule0["note"] = "a rule 0 net"
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "w.h")
            tn.write_weights(path, dict(rule_0=tn.empty_network(), rule_1=tn.empty_network(),
                                        renju=renju))
            merged = tn.read_weights(path)
            merged["rule_0"] = rule0
            tn.write_weights(path, merged)
            back = tn.read_weights(path)
            with open(path) as f:
                first = f.readline()
        self.assertTrue(first.startswith("// Generated by tools/train/train_net.py: "))
        self.assertIn("a rule 0 net", first)
        self.assertIn("a renju net", first)
        self.assertEqual(back["rule_1"]["tables"], 0)
        for name, want in (("rule_0", rule0), ("renju", renju)):
            for field in ("tables", "b2", "scale", "note"):
                self.assertEqual(back[name][field], want[field], (name, field))
            for field in ("embedding", "state", "w1", "b1", "w2"):
                np.testing.assert_array_equal(back[name][field], want[field])


class Training(unittest.TestCase):
    def test_a_short_run_writes_networks_the_check_reads_back(self):
        import contextlib
        import io
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "w.h")

            def main(*extra):
                text = io.StringIO()
                with contextlib.redirect_stdout(text):
                    status = tn.main([SAMPLE, "--epochs", "2", "--threads", "2", "--no-cache",
                                      "--out", out, "--plot", os.path.join(d, "p.png"),
                                      "--log", os.path.join(d, "l.log"), *extra])
                self.assertEqual(status, 0, text.getvalue())
                return text.getvalue()
            first = main("--check-quantised", "--qat-epochs", "1")
            main("--rule", "4", "--merge")
            checked = main("--no-train")
            nets = tn.read_weights(out)
            self.assertTrue(os.path.getsize(os.path.join(d, "p.png")) > 0)
        self.assertEqual([nets[n]["tables"] for n in ("rule_0", "rule_1", "renju")], [1, 0, 2])
        # The integer net's held-out loss, as trained and as read back from the file.
        trained = [l for l in first.splitlines() if l.startswith("quantised:")][0]
        again = [l for l in checked.splitlines() if l.startswith("integer net of")][0]
        self.assertEqual(trained.split("held-out loss ")[1][:6], again.split("held-out loss ")[1][:6])


FAKE_ENGINE = r'''#!/usr/bin/python3
# Stands in for mavik-selfplay --static-values / --net-values FILE: made-up
# fitted values, and the network values of FAKE_WEIGHTS (one put off by one
# when FAKE_OFF is set).
import os, sys
import numpy as np
sys.path.insert(0, {here!r})
import train_net as tn
option, path = sys.argv[1:]
nets = tn.read_weights(os.environ["FAKE_WEIGHTS"]) if option == "--net-values" else None
lines = []
for rule, name in ((0, "rule_0"), (1, "rule_1"), (4, "renju")):
    data = tn.Dataset([path], rule, None, lambda _: None)
    for size, g in data.groups.items():
        g["static"] = (g["game"] * 7919 + g["ply"].astype(np.int64) * 104729) % 6001 - 3000
        if option == "--static-values":
            values = g["static"]
        elif nets[name]["tables"]:
            _, values, _ = tn.integer_values(nets[name], g, np.arange(len(g["ply"])))
        else:
            continue
        lines += [(int(a), int(b), int(v)) for a, b, v in zip(g["game"], g["ply"], values)]
lines.sort()
if os.environ.get("FAKE_OFF") and option == "--net-values":
    lines[3] = (lines[3][0], lines[3][1], lines[3][2] + 1)
print("\n".join(f"{{a}} {{b}} {{c}}" for a, b, c in lines))
'''


class EngineCheck(unittest.TestCase):
    def test_residual_net_against_a_stand_in_engine(self):
        import contextlib
        import io
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "w.h")
            fake = os.path.join(d, "fake-selfplay")
            with open(fake, "w") as f:
                f.write(FAKE_ENGINE.format(here=tn.HERE))
            os.chmod(fake, 0o755)
            os.environ["FAKE_WEIGHTS"] = out

            def main(*extra):
                text = io.StringIO()
                with contextlib.redirect_stdout(text):
                    status = tn.main([SAMPLE, "--threads", "2", "--no-cache", "--out", out,
                                      "--plot", os.path.join(d, "p.png"),
                                      "--log", os.path.join(d, "l.log"), *extra])
                return status, text.getvalue()
            status, text = main("--epochs", "1", "--residual", fake, "--check-quantised")
            self.assertEqual(status, 0, text)
            self.assertEqual(tn.read_weights(out)["rule_0"]["residual"], 1)
            status, text = main("--no-train", "--engine-values", fake)
            self.assertEqual(status, 0, text)
            self.assertIn(" 0 differ, 0 positions without a line", text)
            os.environ["FAKE_OFF"] = "1"
            try:
                status, text = main("--no-train", "--engine-values", fake)
            finally:
                del os.environ["FAKE_OFF"]
            self.assertEqual(status, 1)
            self.assertIn(" 1 differ,", text)


def run():
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run())
