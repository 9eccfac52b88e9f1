#!/usr/bin/env python3
"""Writes the seed corpus of the two fuzz targets: small valid models in the byte encoding that
fuzz_host.cpp and fuzz_zrv.cpp decode (see fuzz_input.h and the operation lists at the top of each
target). Run from anywhere: python3 fuzz/make_corpus.py [output directory, default fuzz/corpus]."""

import os
import struct
import sys


def num(x):
    """A double as ByteStream::number() reads it: small half-steps in one byte, else eight raw bytes."""
    twice = x * 2
    if twice == int(twice) and -100 <= twice < 100:
        return bytes([int(twice) + 100])
    return bytes([255]) + struct.pack("<d", x)


def frame(ops, answers=b""):
    ops = bytes(ops)
    return struct.pack("<H", len(ops)) + ops + bytes(answers)


# ---- Host target ----
HOST_KINDS = [1, 2, 6, 8, 0, 3, -1, 1000000]
HOST_CONSTRAINT_KINDS = [1, 2, 4, 5, 6, 7, 0, 3, 8, -1]
DISTANCE, ANGLE, RADIUS, PARALLEL, PERPENDICULAR, COINCIDENT = 1, 2, 4, 5, 6, 7


def h_id(i):
    return bytes([i + 1])


def h_vec(x, y):
    return num(x) + num(y) + num(0)


def h_geometry(first=(0, 0), second=(1, 0), radius=1.0, centre=(0, 0)):
    return h_vec(*first) + h_vec(*second) + num(radius) + h_vec(*centre) + bytes([1])


def h_add_point(i, x, y):
    return bytes([0]) + h_id(i) + bytes([0, HOST_KINDS.index(1)]) + h_geometry(first=(x, y))


def h_add_line(i, p, q):
    return bytes([0]) + h_id(i) + bytes([0, HOST_KINDS.index(2)]) + h_geometry(first=p, second=q)


def h_add_circle(i, c, r):
    return bytes([0]) + h_id(i) + bytes([0, HOST_KINDS.index(6)]) + h_geometry(radius=r, centre=c)


def h_fix(i, kind=1):
    return bytes([3]) + h_id(i) + bytes([0, HOST_KINDS.index(kind)])


def h_constraint(cid, kind, a, b, value, subkind=0):
    record = bytes([5]) + h_id(cid) + h_id(a) + bytes([0]) + h_id(b) + bytes([0]) + num(value) + h_vec(0, 0) + bytes([1])
    return record + bytes([6]) + h_id(cid) + bytes([HOST_CONSTRAINT_KINDS.index(kind), subkind + 1])


def h_drag(ids, dx, dy):
    out = bytes([11, len(ids)])
    for i in ids:
        out += h_id(i) + bytes([0])
    return out + bytes([1, 2]) + num(dx) + num(dy)


EVALUATE, RESET, UNDO = bytes([12]), bytes([13]), bytes([14])
DUMP = bytes([15, 0])


def host_seeds():
    seeds = {}
    triangle = (h_add_point(0, 0, 0) + h_fix(0) + h_add_point(1, 28, 2) + h_add_point(2, 3, 37) +
                h_add_line(3, (0, 0), (1, 0)) + h_fix(3, 2) + h_constraint(4, COINCIDENT, 1, 3, 0) +
                h_constraint(5, DISTANCE, 0, 1, 30) + h_constraint(6, DISTANCE, 0, 2, 40) +
                h_constraint(7, DISTANCE, 1, 2, 50) + EVALUATE + h_drag([2], 1, 0.5) + UNDO + EVALUATE + DUMP)
    seeds["triangle"] = frame(triangle)
    lines = (h_add_line(0, (0, 0), (1, 0)) + h_fix(0, 2) + h_add_line(1, (0, 1), (3, 2)) +
             h_add_line(2, (5, 0), (6, 4)) + h_constraint(3, ANGLE, 1, 0, 0.5) +
             h_constraint(4, PERPENDICULAR, 2, 1, 0) + h_add_point(5, 2, 2) + h_fix(5) +
             h_constraint(6, DISTANCE, 5, 1, 1.5) + EVALUATE + bytes([7]) + h_id(4) + EVALUATE + RESET + EVALUATE)
    seeds["lines"] = frame(lines)
    circle = (h_add_circle(0, (1, 1), 2) + h_constraint(1, RADIUS, 0, 0, 3) + h_add_point(2, 0, 0) + h_fix(2) +
              h_add_line(3, (0, 5), (1, 5)) + h_constraint(4, DISTANCE, 2, 0, 0) + h_constraint(5, PARALLEL, 3, 3, 0) +
              EVALUATE + h_drag([0], 2, 0) + bytes([2]) + h_id(0) + bytes([0]) + EVALUATE)
    seeds["circle"] = frame(circle)
    # The same triangle with a few distorted callback answers after the first honest ones.
    seeds["triangle_distorted"] = frame(triangle, bytes([0] * 24 + [130, 205, 0, 0, 134, 200, 0, 129]))
    return seeds


# ---- ZRV target ----
G_KINDS = {"point": 0, "line": 3, "circle": 5, "ellipse": 7, "parametric": 8, "set": 11}
D_COMMON = {"distance": 0, "angle": 2, "radius": 3, "parallel": 4, "perpendicular": 5, "coincident": 6,
            "tangent": 7}


class Zrv:
    """Keeps the node lists as the target does, so that picks name the intended node."""

    def __init__(self, groups):
        self.out = bytearray([groups])
        if groups & 64:
            self.out += bytes([0])  # the second system is not nested in the first
        self.g = []
        self.d = []

    def op(self, code, system=0):
        self.out += bytes([(code << 1) | system])

    @staticmethod
    def pick(index, size):
        for k in range(256):
            if k % 8 != 7 and k % size == index:
                return bytes([k])
        raise ValueError("no pick byte")

    def obj(self, values, ints=(0, 0, 0, 0)):
        return bytes([len(values)]) + b"".join(num(v) for v in values) + bytes(ints)

    def geometry(self, kind, values, system=0, name=None):
        self.op(0, system)
        self.out += bytes([G_KINDS[kind]]) + self.obj(values)
        self.g.append(name)
        return len(self.g) - 1

    def dimension(self, kind, value, a, b, system=0):
        self.op(5, system)
        self.out += bytes([D_COMMON[kind]]) + self.obj([value]) + bytes([0])
        self.out += self.pick(a, len(self.g)) + self.pick(b, len(self.g))
        self.d.append(kind)

    def radius(self, value, circle, system=0):
        self.op(8, system)
        self.out += bytes([1]) + self.obj([value]) + self.pick(circle, len(self.g))

    def fix(self, node, system=0):
        self.op(19, system)
        self.out += bytes([0]) + self.pick(node, len(self.g))

    def nodes(self, indices):
        out = bytes([len(indices)])
        for i in indices:
            out += self.pick(i, len(self.g))
        return out

    def evaluate(self, indices, system=0, entry=0):
        self.op(23, system)
        self.out += bytes([entry]) + self.nodes(indices) + bytes([1])  # standard solve
        if entry in (2, 3):
            self.out += bytes([0])  # no partition nodes
        if entry in (1, 3, 4):
            self.out += bytes([0])  # flag

    def move(self, indices, dx, dy, entry=0, system=0):
        self.op(27, system)
        self.out += bytes([entry]) + self.nodes(indices)
        for _ in range(6):
            self.out += bytes([1]) + num(dx) + num(dy) + bytes([1]) + num(1) + num(0.5) + bytes([1])
        self.out += bytes([1, 1, 1, 1, 0, 1])  # transforms, values, kinds given; drag outcome; request; mode
        if entry == 2:
            self.out += bytes([0])

    def undo(self, target=1, system=0):
        self.op(31, system)
        self.out += bytes([target, 1])

    def reset(self, system=0):
        self.op(32, system)
        self.out += bytes([0, 0])

    def journal_to_sink(self, system=0):
        self.op(40, system)
        self.out += bytes([1, 1, 3, 1])

    def dump(self, system=0):
        self.op(45, system)
        self.out += bytes([0, 5, 0])

    def enquire(self, system=0):
        for kind in range(6):
            self.op(37, system)
            self.out += bytes([5, 1, 1, 1, kind])  # size 16, all arrays
        self.op(34, system)
        self.out += bytes([2, 1, 1, 0]) + self.pick(0, len(self.g)) + bytes([7, 0, 7, 7])

    def erase_g(self, node, system=0):
        self.op(15, system)
        self.out += bytes([0]) + self.pick(node, len(self.g))
        self.g.pop(node)

    def autoconstrain(self, tolerance, mask=0x3FF, system=0):
        """ZRV_autoconstrain with empty arrays, both tolerances as given."""
        self.op(42, system)
        self.out += bytes([0])  # ZRV_autoconstrain
        for _ in range(6):
            self.out += bytes([0]) + bytes([7] * 4)  # count -1 (empty), four null picks
        self.out += num(tolerance) + num(tolerance) + bytes([mask & 0xFF, mask >> 8, 0])

    def bytes(self, answers=b""):
        return frame(self.out, answers)


def zrv_seeds():
    seeds = {}
    z = Zrv(0xFF)
    a = z.geometry("point", [0, 0])
    b = z.geometry("point", [10, 0])
    p = z.geometry("point", [4, 4])
    z.fix(a)
    z.fix(b)
    z.dimension("distance", 6, p, a)
    z.dimension("distance", 8, p, b)
    z.evaluate([a, b, p])
    z.move([p], 0.5, -0.5)
    z.undo()
    z.enquire()
    seeds["two_distances"] = z.bytes()

    z = Zrv(0x00)
    base = z.geometry("line", [0, 0, 1, 0])
    q = z.geometry("point", [0, 5])
    line = z.geometry("line", [1, 1, 0.5, 0.5])
    z.fix(base)
    z.fix(q)
    z.dimension("angle", 0.5, line, base)
    z.dimension("distance", 2, line, q)
    z.evaluate([])
    z.move([line], 1, 0, entry=1)
    z.reset()
    z.evaluate([], entry=1)
    seeds["line_angle_distance"] = z.bytes()

    z = Zrv(0xFF)
    z.journal_to_sink()
    c = z.geometry("circle", [1, 1, 1, 0, 2])
    o = z.geometry("point", [0, 0])
    t = z.geometry("line", [0, 4, 1, 0])
    z.fix(o)
    z.fix(t)
    z.radius(3, c)
    z.dimension("tangent", 0, c, t)
    z.dimension("coincident", 0, o, c)
    # The second system holds its own triangle at the same time.
    a2 = z.geometry("point", [0, 0], system=1)
    b2 = z.geometry("point", [3, 0], system=1)
    c2 = z.geometry("point", [1, 2], system=1)
    z.fix(a2, system=1)
    z.dimension("distance", 3, a2, b2, system=1)
    z.dimension("distance", 4, a2, c2, system=1)
    z.dimension("distance", 5, b2, c2, system=1)
    z.evaluate([])
    z.evaluate([], system=1)
    z.move([c], 0.5, 0.5, entry=2)
    z.dump()
    z.erase_g(b2, system=1)
    z.evaluate([], system=1)
    z.journal_to_sink()
    seeds["two_systems"] = z.bytes()

    z = Zrv(0x3F)
    l1 = z.geometry("line", [0, 0, 1, 0])
    l2 = z.geometry("line", [0, 2, 1, 0.1])
    l3 = z.geometry("line", [3, 0, 0.1, 1])
    e = z.geometry("ellipse", [0, 0, 1, 0, 3, 1])
    z.fix(l1)
    z.dimension("parallel", 0, l2, l1)
    z.dimension("perpendicular", 0, l3, l1)
    z.dimension("distance", 2, l2, l1)
    z.dimension("coincident", 0, e, l1)
    z.evaluate([], entry=2)
    z.move([l3], 1, 1, entry=3)
    z.undo(0)
    z.enquire()
    seeds["lines_and_ellipse"] = z.bytes(bytes([0] * 40 + [140, 200, 0, 150, 201]))

    # Automatic constraining of 24 points, lines and circles (the target's most geometry) in a 10 x 10
    # box with tolerances of 10: nearly every pair is a candidate of nearly every kind (such a call
    # once took tens of seconds).
    z = Zrv(0xFF)
    state = 7
    def uniform(lo, hi):
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return round(lo + (hi - lo) * (state >> 11) / 9007199254740992.0)
    for i in range(24):
        if i % 3 == 0:
            z.geometry("point", [uniform(0, 10), uniform(0, 10)])
        elif i % 3 == 1:
            z.geometry("line", [uniform(0, 10), uniform(0, 10), 1, uniform(-2, 2)])
        else:
            z.geometry("circle", [uniform(0, 10), uniform(0, 10), 1, 0, uniform(1, 3)])
    z.autoconstrain(10)
    z.evaluate([])
    seeds["autoconstrain_box_wide_tolerance"] = z.bytes()
    return seeds


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for target, seeds in (("host", host_seeds()), ("zrv", zrv_seeds())):
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
