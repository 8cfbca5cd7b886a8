#!/usr/bin/env python3
"""Writes the seeds of fuzz_engine_invariants: the requests of past findings
in the exact encoding of fuzz/fuzz_engine_invariants.cpp (a mode byte, one
byte per choice, eight little-endian bytes per double). Run from anywhere;
it rewrites fuzz/corpus/fuzz_engine_invariants/."""
import math
import os
import struct

KINDS = ["wiener", "wiener2", "line", "line2", "bridge", "bridge2"]
UNKNOWNS = ["C", "A", "B", "D"]
GENERAL_UNKNOWNS = ["lower-c", "lower-d", "upper-c", "upper-d", "A", "B", "drift"]


def doubles(*values):
    return b"".join(struct.pack("<d", v) for v in values)


def kind(name, A, B, C, D=0.0):
    return bytes([4, KINDS.index(name)]) + doubles(A, B, C, D)


def problem(A, B, lower=None, upper=None, drift=0.0, scale=1.0, start=0.0, end=0.0,
            horizon=1.0, pinned=False):
    flags = (1 if pinned else 0) | (2 if lower else 0) | (4 if upper else 0)
    lc, ld = lower or (0.0, 0.0)
    uc, ud = upper or (0.0, 0.0)
    return bytes([flags]) + doubles(drift, scale, start, end, horizon, A, B, lc, ld, uc, ud)


def general(*args, **kw):
    return bytes([5]) + problem(*args, **kw)


def flags(crossing, attained):
    return (1 if crossing else 0) | (2 if attained else 0)


def kind_solve(name, unknown, P, A=0.0, B=0.0, C=0.0, D=0.0, crossing=False, attained=False):
    return bytes([6, KINDS.index(name), UNKNOWNS.index(unknown),
                  flags(crossing, attained)]) + doubles(P, A, B, C, D)


def general_solve(unknown, P, *args, crossing=False, attained=False, **kw):
    head = bytes([7, GENERAL_UNKNOWNS.index(unknown), flags(crossing, attained)]) + doubles(P)
    return head + problem(*args, **kw)


SEEDS = {
    "line2-late-narrowing-P0": kind("line2", 0.5, 1, 7, -6.5),
    "line2-late-P0-Q-right": kind("line2", 1, 2.07746, 20.645, -9.7722),
    "line2-late-false-124": kind("line2", 29.553091293898994, 81.96676325859772,
                                 759.8904847546389, -9.042975690769273),
    "line2-late-Q2-above-2Q1": kind("line2", 3.655706067185667, 14.467374835930613,
                                    161.82601488410336, -5.2292037763971075),
    "line2-from-0-lost-image": kind("line2", 0, 3438.9174763179158, 2198.9406987857637,
                                    -0.020712147910733256),
    "line2-from-0-lost-image-2": kind("line2", 0, 1, 37, -2),
    "line2-tiny-window-steep": kind("line2", 1e-300, 2e-300, 5, -1e299),
    "line-single-out-of-range": kind("line", 0, 1e-20, 1e38, -1e20),
    "wiener-late-huge-horizon-Q0": kind("wiener", 86.081642639454444, 1.691940702434289e+297,
                                        2.1175320500900034e+149),
    "bridge2-towards-1-huge-level": kind("bridge2", 0.999, 1, 1e3),
    "line2-late-P-plus-Q": kind("line2", 0.154162705257714, 0.68918650552743566,
                                9.7851403415284572, -13.489391199817645),
    "brownian-two-lines-P1": general(0, 1, lower=(-1, 0), upper=(7, -7.5)),
    "brownian-wrong-143": general(0, 1, lower=(-2, 0), upper=(101, -100)),
    "brownian-slow-143": general(5.04361445, 35.9501438, lower=(-6.67486304, 0),
                                 upper=(0.478576862, 0.312238639), drift=-1.21309401,
                                 scale=0.0104377205, start=0.47683817),
    "pinned-far-tail-factor-3.5": general(
        0.16697674077984662, 0.3156481095147383,
        lower=(-16665.269955768494, -18224.239788358693),
        upper=(7732.754240099836, -43944.49768919876), scale=1028.010555684004,
        start=132.1907369519109, end=1392.944410886932, horizon=0.37601515170515815,
        pinned=True),
    "solve-line2-D-slow": kind_solve("line2", "D", 1.661273413643694e-269, A=0.5, B=1e20,
                                     C=9.32287185838704e-25),
    "solve-wiener-nan-exception": kind_solve("wiener", "A", 0.5, B=1.5, C=math.nan),
    "solve-brownian-nan": general_solve("upper-c", 0.5, 0, 1, lower=(-2, 0), upper=(0, -100)),
    "solve-brownian-B-slow": general_solve("B", 0.5, 0.2, 0, lower=(0, 0.1), upper=(1, 0.2),
                                           drift=0.1),
    "brownian-late-window-near-0-P1": general(
        3.6664822214281456e-158, 0.00014715277725638423, lower=(-0.0013520658597149569, 0),
        drift=-0.67444052452885095, scale=0.053326951700234985),
    "bridge-short-window-1e-10": kind("bridge", 0.066868563865301489, 0.066868563865302669,
                                      2.4131769812215172e-198),
    "pinned-band-below-its-line": general(
        0.2905408958945761, 0.79567955635880416, lower=(-0.10585899531312071, 0),
        upper=(0.58280074535032111, -0.66940536293276487), scale=0.022991846287960801,
        start=-0.026675198544032674, end=0.01672036468955487, horizon=0.87758639848911757,
        pinned=True),
    "brownian-steep-line-late-window": general(
        3.2815956780017217, 3.2815956780017457, upper=(-6446096251372.2188, 1964317631993.46),
        drift=0.023015363492739759, scale=0.043582294164222109, start=0.026471133479090685),
    "brownian-empty-band-at-A": general(
        1.4843833548781877, 90.123256051886003,
        lower=(7.3336543342723758e+120, -4.9405393223869676e+120),
        upper=(0.39302158158117645, 0.012472878332795933), scale=0.041481780754204459),
    "solve-wiener2-A-attained": kind_solve("wiener2", "A", 0.99999997585349598,
                                           A=0.60491635391899901, B=2.2025587853247108,
                                           C=8.4574352275647033, attained=True),
    "solve-bridge-C-empty-window": kind_solve("bridge", "C", 1.0503571856177256e-19),
    "pinned-unit-beyond-the-doubles": general(
        1.0611502503268624e+190, 7.696203373463812e+190,
        upper=(-4.3836527711861254e-189, 1.1641687601891253e+163), scale=9.8372609525989659e+264,
        start=-1.0822829879509876e-213, end=7.1105490098830624e+249,
        horizon=8.6992767366901219e+190, pinned=True),
    "pinned-levels-overflow-at-A": general(
        3.4913013699003569e+281, 4.1149069338976698e+281,
        lower=(3.8783730086284709e-142, 2.8308792245297234e+55),
        upper=(1.8868950942180343e+122, 2.409957976744226e+207), scale=5.7943338708391769e+235,
        start=-2.8831242376612387e+51, end=-2.7930798479345119e-296,
        horizon=7.8481698733754156e+281, pinned=True),
    "brownian-line-parallel-to-drift": general(
        2.7212536374924533e+56, 2.7212536374924532e+57,
        upper=(7.8427294056905431e+28, 14.075094252560527), drift=14.075094252560527,
        scale=0.79361921216340525, start=0.77134388969014778),
    "brownian-mean-path-across-line": general(
        0, 4.9466080294902089e+173, lower=(6.1317894426582099e-318, 3.4766779039175022e-310),
        upper=(6.4354879848741457e+140, 8.0727537628702041e-315), drift=4.9466080294620907e+173,
        scale=4.7924367646600915e-322, start=4.806159534375555e-306),
    "solve-brownian-lower-c-plateau": general_solve(
        "lower-c", 0.99999999999560019, 0.00037720345508554423, 0.05379101721643216,
        lower=(-30.908450499438786, 0), upper=(32.355296425766355, 0), drift=1917.8587932067678,
        scale=45.462025516638434, crossing=True, attained=True),
    "brownian-infinite-band-levels-overflow-at-A": general(
        3.8202646466613581e+292, math.inf, lower=(-2.8785595171161223e+28, -2.7952459178578564e+30),
        upper=(5.7303214044393426e+29, -2.7695536703974898e+30), drift=-2.7847246926211877e+30,
        scale=4.24748762699521e+28),
    "brownian-line-to-the-mean-path-over-8.8e-29": general(
        2.772179094478224e-288, 8.8209921406002292e-29,
        upper=(1.0203539402557543e-05, -7.3640705280538496e+20), scale=1.9464442139432964e-05,
        start=1.0138580994306754e-05),
    "brownian-band-lines-apart-in-time": general(
        9.4565638986557304e-308, 5694009131.35917,
        lower=(3.6456297743407675e-305, -2.6816587647721913e+154),
        upper=(1.0000083208000337, 6.4066644129177771e-146), drift=0.00012671500469836337,
        scale=1.25, start=1.6373203261964934e-306),
    "solve-brownian-B-lines-apart-in-time": general_solve(
        "B", 2.7105054378433193e-20, 9.4565638986557304e-308, 5694009131.35917,
        lower=(3.6456297743407675e-305, -2.6816587647721913e+154),
        upper=(1.0000083208000337, 6.4066644129177771e-146), drift=0.00012671500469836337,
        scale=1.25, start=1.6373203261964934e-306),
    "pinned-band-start-beside-upper-line": general(
        0, 0.004067944321083039, lower=(-0.00099122064712579968, 0.016244415178588278),
        upper=(2.6987915580929475e-21, 0), scale=0.010360759214620145,
        horizon=0.004067944321083039, pinned=True),
    "brownian-levels-inf-on-mean-path": general(
        3.4804545557428871e+229, 3.4804545557428869e+230,
        upper=(1.7637151023207399e-18, 2.2183575238005628e+287), drift=1.2588728521356478e+143,
        scale=1.043011849376674e-34, start=-8.0359544330934532e-137),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus",
                    "fuzz_engine_invariants")
os.makedirs(here, exist_ok=True)
for name in os.listdir(here):
    os.remove(os.path.join(here, name))
for name, data in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
