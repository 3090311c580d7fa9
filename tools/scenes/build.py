"""Building blocks for scene files: objects, components, UI pieces, and the road's centre line.

Scenes are JSON (see src/engine/scene/SceneLoader.h): objects with a name, a placement, shown
or hidden, components with their fields, and children. These helpers keep the track builders
short; they add nothing the loader does not read.
"""

import math


# ---- Objects and components ----

def obj(name, *components, children=(), position=None, rotation=None, scale=None, shown=True):
    o = {"name": name}
    if position is not None:
        o["position"] = [round(v, 3) for v in position]
    if rotation is not None:
        o["rotation"] = [round(v, 3) for v in rotation]
    if scale is not None:
        o["scale"] = [round(v, 3) for v in scale]
    if not shown:
        o["shown"] = False
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def comp(kind, **fields):
    c = {"type": kind}
    c.update({k: v for k, v in fields.items() if v is not None})
    return c


def model(name, color=None, glow=None):
    return comp("Model", model=name, color=color, glow=glow)


def call(target, operation):
    """A UI binding: the operation COMPONENT.OPERATION on the object at path `target`."""
    return {"target": target, "call": operation}


# ---- UI (positions on the 1920 x 1080 reference layout, y up from the anchor) ----

def rect(anchor, offset, size, notice=False):
    """Where a UI object stands; a `notice` is painted above every open menu."""
    return comp("UiRect", anchor=[anchor[0], anchor[1], 0], offset=[offset[0], offset[1], 0], size=[size[0], size[1], 0],
                notice=True if notice else None)


def text(words, size=24, color=None):
    return comp("Text", text=words, fontSize=size, color=color)


def label(name, words, anchor, offset, size, font=24, color=None, shown=True, notice=False, extra=()):
    """Words laid out on the screen; `extra` components (a picture: a plate under them) go with them."""
    return obj(name, text(words, font, color), rect(anchor, offset, size, notice), *extra, shown=shown)


def button(name, words, anchor, offset, size, click=None, press=None, release=None, font=26, extra=(), children=(),
           shown=True, back=False):
    """A button; `words` None leaves the label to a picture or the object's name. A `back` button
    is the one Escape and a controller's B press: it closes its screen."""
    parts = [comp("Button", onClick=click, onPress=press, onRelease=release, back=True if back else None),
             rect(anchor, offset, size)]
    if words is not None:
        parts.insert(0, text(words, font))
    return obj(name, *parts, *extra, children=children, shown=shown)


def panel(name, size, children, shown=False, offset=(0, 0)):
    """A menu: a laid-out frame with nothing of its own but its parts."""
    return obj(name, rect((0.5, 0.5), offset, size), children=children, shown=shown)


def picture(icon=None, color=None, model_name=None, alpha=None):
    return comp("Picture", icon=icon, color=color, model=model_name, alpha=alpha)


# ---- The road's centre line ----
#
# The game rounds the road's corners itself (src/engine/road); the same rounding is done here
# only to place things beside the road and to aim the camera at it.

def _turn(v, radians):
    """`v` (x, z) turned by `radians` to the right, clockwise seen from above."""
    c, s = math.cos(radians), math.sin(radians)
    return (v[0] * c + v[1] * s, -v[0] * s + v[1] * c)


def _right(v):
    return (v[1], -v[0])


def _norm(v):
    n = math.hypot(v[0], v[1])
    return (v[0] / n, v[1] / n)


class CentreLine:
    """Samples of a closed centre line: corners in driving order, each rounded by its radius."""

    def __init__(self, corners, radii, step_degrees=3):
        n = len(corners)
        d_out = [_norm((corners[(i + 1) % n][0] - corners[i][0], corners[(i + 1) % n][1] - corners[i][1])) for i in range(n)]
        d_in = [d_out[i - 1] for i in range(n)]
        self.points = []  # (x, z, heading x, heading z, curvature)
        self.radii = []
        bend_starts = []  # index of the first sample of each corner's bend
        for i in range(n):
            a, b = d_in[i], d_out[i]
            angle = math.atan2(b[0] * _right(a)[0] + b[1] * _right(a)[1], a[0] * b[0] + a[1] * b[1])
            r = radii[i]
            reach = r * math.tan(abs(angle) / 2)
            side_in = math.dist(corners[i], corners[i - 1])
            side_out = math.dist(corners[i], corners[(i + 1) % n])
            if reach > min(side_in, side_out) / 2 + 1e-6:
                raise ValueError(f"corner {i} {corners[i]}: radius {r} does not fit its sides")
            start = (corners[i][0] - a[0] * reach, corners[i][1] - a[1] * reach)
            sign = 1 if angle > 0 else -1
            centre = (start[0] + _right(a)[0] * r * sign, start[1] + _right(a)[1] * r * sign)
            steps = max(1, math.ceil(abs(angle) / math.radians(step_degrees)))
            self.radii.append(r)
            bend_starts.append(len(self.points))
            for k in range(steps):
                turned = angle * k / steps
                spoke = _turn((start[0] - centre[0], start[1] - centre[1]), turned)
                h = _turn(a, turned)
                self.points.append((centre[0] + spoke[0], centre[1] + spoke[1], h[0], h[1], sign / r))
            end = (corners[i][0] + b[0] * reach, corners[i][1] + b[1] * reach)
            self.points.append((end[0], end[1], b[0], b[1], 0))
        self.distances = [0.0]
        for i in range(1, len(self.points) + 1):
            p, q = self.points[i - 1], self.points[i % len(self.points)]
            self.distances.append(self.distances[-1] + math.dist(p[:2], q[:2]))
        self.length = self.distances[-1]
        self.bends = [self.distances[i] for i in bend_starts]  # distance along the line where each bend begins

    def at(self, distance):
        """(x, z, heading x, heading z) `distance` along the line, wrapping round."""
        d = distance % self.length
        for i in range(len(self.points)):
            if self.distances[i + 1] >= d:
                p, q = self.points[i], self.points[(i + 1) % len(self.points)]
                span = self.distances[i + 1] - self.distances[i]
                t = (d - self.distances[i]) / span if span > 0 else 0
                h = _norm((q[0] - p[0], q[1] - p[1])) if span > 0 else (p[2], p[3])
                return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, h[0], h[1])
        return self.points[0][:4]

    def beside(self, distance, offset):
        """The place `offset` to the right of the line `distance` along it, and the heading there."""
        x, z, hx, hz = self.at(distance)
        rx, rz = _right((hx, hz))
        return (x + rx * offset, z + rz * offset), (hx, hz)

    def clearance(self, x, z):
        """Distance from (x, z) to the centre line."""
        best = math.inf
        n = len(self.points)
        for i in range(n):
            ax, az = self.points[i][:2]
            bx, bz = self.points[(i + 1) % n][:2]
            dx, dz = bx - ax, bz - az
            ll = dx * dx + dz * dz
            t = 0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / ll))
            best = min(best, math.hypot(x - (ax + dx * t), z - (az + dz * t)))
        return best

    def bounds(self, margin=0):
        xs = [p[0] for p in self.points]
        zs = [p[1] for p in self.points]
        return min(xs) - margin, max(xs) + margin, min(zs) - margin, max(zs) + margin


def yaw_of(heading):
    """The y rotation (degrees) that turns an object's forward (+z) onto `heading` (x, z)."""
    return math.degrees(math.atan2(heading[0], heading[1]))
