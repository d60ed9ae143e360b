#!/usr/bin/env python3
"""Prints the "Probes" asset of ProjectSettings.txt: five probes, their two inner cells and the six
outer cells that close them towards infinity.

Each probe's hull ray points away from the probes' centroid. An inner cell's matrix takes a point's
offset from corner 3 to the weights of corners 0 to 2 (the inverse of the matrix whose columns are
the corners' offsets from corner 3). An outer cell's corners 0 to 2 form a hull face, ordered so
that (v2 - v0) x (v1 - v0) points out; moving each corner t along its ray, the point lies in the
moved face where det(q1 - q0, q2 - q0, p - q0) = 0, a cubic in t whose coefficients, divided by the
t^3 one, are (a, b, c) = the matrix applied to (p, 1). Neighbour i lies across the face opposite
corner i; an outer cell's neighbour 3 is the inner cell behind its hull face.
"""
import math

PROBES = [(-3, -2, 1), (3, -2, 1), (0, 3, 1), (0, 0, 4), (0, 0, -4)]
# Red, green, blue, white and black constant bands, 0.4 strong.
COLOURS = [(0.4, 0, 0), (0, 0.4, 0), (0, 0, 0.4), (0.4, 0.4, 0.4), (0, 0, 0)]
INNER = [(0, 1, 2, 3), (0, 1, 2, 4)]


def sub(a, b): return tuple(x - y for x, y in zip(a, b))
def add(a, b): return tuple(x + y for x, y in zip(a, b))
def scale(a, k): return tuple(x * k for x in a)
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def solve(rows, values):
    m = [list(r) + [v] for r, v in zip(rows, values)]
    for i in range(len(m)):
        pivot = max(range(i, len(m)), key=lambda r: abs(m[r][i]))
        m[i], m[pivot] = m[pivot], m[i]
        for r in range(len(m)):
            if r != i:
                f = m[r][i] / m[i][i]
                m[r] = [x - f * y for x, y in zip(m[r], m[i])]
    return [m[i][-1] / m[i][i] for i in range(len(m))]


centroid = tuple(sum(p[i] for p in PROBES) / len(PROBES) for i in range(3))
rays = [scale(sub(p, centroid), 1 / math.sqrt(dot(sub(p, centroid), sub(p, centroid)))) for p in PROBES]

owners = {}
for cell, corners in enumerate(INNER):
    for k in range(4):
        owners.setdefault(frozenset(corners[:k] + corners[k + 1:]), []).append((cell, corners[k]))
cells = []
for corners in INNER:
    v = [PROBES[i] for i in corners]
    c0, c1, c2 = sub(v[0], v[3]), sub(v[1], v[3]), sub(v[2], v[3])
    det = dot(c0, cross(c1, c2))
    rows = [scale(cross(c1, c2), 1 / det), scale(cross(c2, c0), 1 / det), scale(cross(c0, c1), 1 / det)]
    cells.append((list(corners), [list(r) + [0.0] for r in rows]))


def face_cubic(face, p):
    v = [PROBES[i] for i in face]
    r = [rays[i] for i in face]
    ts = [0.0, 1.0, 2.0, 3.0]
    values = []
    for t in ts:
        q = [add(v[i], scale(r[i], t)) for i in range(3)]
        values.append(dot(cross(sub(q[1], q[0]), sub(q[2], q[0])), sub(p, q[0])))
    return solve([[t ** 3, t ** 2, t, 1] for t in ts], values)


for face, owner in owners.items():
    if len(owner) != 1:
        continue
    a, b, c = sorted(face)
    inside = PROBES[owner[0][1]]
    if dot(sub(inside, PROBES[a]), cross(sub(PROBES[c], PROBES[a]), sub(PROBES[b], PROBES[a]))) > 0:
        b, c = c, b
    base = face_cubic((a, b, c), (0, 0, 0))
    rows = []
    for j in (1, 2, 3):
        constant = base[j] / base[0]
        rows.append([face_cubic((a, b, c), e)[j] / base[0] - constant for e in ((1, 0, 0), (0, 1, 0), (0, 0, 1))] + [constant])
    cells.append(([a, b, c, -1], rows))


def across(cell, shared):
    """The cell other than cell whose probes include shared: an outer cell's neighbour across a
    side (two probes) is the outer cell on that hull edge; across a face (three probes) it is the
    inner cell, or the outer cell, with that face."""
    outer = cells[cell][0][3] < 0
    for other, (corners, _) in enumerate(cells):
        other_outer = corners[3] < 0
        if other == cell or not shared <= set(c for c in corners if c >= 0):
            continue
        if (len(shared) == 2 and other_outer) or (len(shared) == 3 and not (outer and other_outer)):
            return other
    raise SystemExit("no cell across %s of cell %d" % (sorted(shared), cell))


def number(x):
    text = "%.6f" % x
    return "0" if text in ("0.000000", "-0.000000") else text.rstrip("0").rstrip(".")


lines = []
for cell, (corners, rows) in enumerate(cells):
    count = 4 if corners[3] >= 0 else 3
    neighbours = [across(cell, set(corners[m] for m in range(count) if m != k)) for k in range(count)]
    if count == 3:
        neighbours.append(across(cell, set(corners[:3])))
    matrix = ", ".join(number(x) for row in rows for x in row)
    lines.append('               { %s,\n                 %s,\n                 matrix = (%s) }' % (
        ", ".join('"indices[%d]" = %d' % (i, c) for i, c in enumerate(corners)),
        ", ".join('"neighbors[%d]" = %d' % (i, n) for i, n in enumerate(neighbours)), matrix))
print('asset LightProbes "Probes"')
print('  m_Data = { m_Tetrahedralization = { m_Tetrahedra = [\n%s],' % ",\n".join(lines))
print('             m_HullRays = [%s] },' % ", ".join("(%s)" % ", ".join(number(x) for x in r) for r in rays))
print('             m_ProbeSets = [],')
print('             m_Positions = [%s],' % ", ".join("(%s)" % ", ".join(str(x) for x in p) for p in PROBES))
print('             m_NonTetrahedralizedProbeSetIndexMap = [] }')
bands = []
for colour in COLOURS:
    sh = [0.0] * 27
    for channel in range(3):
        sh[9 * channel] = colour[channel]
    bands.append("(%s)" % ", ".join(number(x) for x in sh))
print('  m_BakedCoefficients = [%s]' % (",\n                         ".join(bands)))
print('end')
