#!/usr/bin/python3
"""Replay (RPLY) and ghost (GHST) files written and read from their byte layout alone, so
that the tests check the program's files against an independent reader and writer.

  rply.py write OUT [101]     a replay of two cars over three frames (version 2 or 1.01)
  rply.py dump FILE WHEELS    one line per frame and per car state
  rply.py header OUT MAJOR MINOR TRACK INTERVAL CARS   only the 80-byte header (TRACK
                              "@64" fills the whole name field without a terminator)
  rply.py ghost-write OUT     a ghost of three keys
  rply.py ghost-dump FILE     the ghost's header and keys
"""
import struct
import sys


def name64(s):
    return s.encode().ljust(64, b"\0")


def car_state(v2, pos, steer, heights, angles, speeds, rpm, vel, bits, gear):
    b = struct.pack("<h", 2) + struct.pack("<3f", *pos) + struct.pack("<4f", 1, 0, 0, 0)
    b += struct.pack("<f", steer)
    b += struct.pack("<%df" % len(heights), *heights)
    b += struct.pack("<%df" % len(angles), *angles)
    b += struct.pack("<%df" % len(speeds), *speeds)
    b += struct.pack("<f", rpm)
    if v2:
        b += struct.pack("<3f", *vel) + struct.pack("<HH", bits, gear)
    else:
        b += struct.pack("<f", vel[2])
    return b


def write(out, version):
    v2 = version != "101"
    minor, major = (1, 2) if v2 else (1, 1)
    head = b"RPLY" + struct.pack("<hh", minor, major) + name64("Tovik_Ring")
    head += struct.pack("<ii", 100, 2) + name64("TOVIK_R1") + name64("tovik_r1") + b"DATA"
    data = b""
    for t in (0, 100, 200):
        body = b""
        if t == 100:
            body += struct.pack("<hh", 5, 7)
            body += struct.pack("<hh", 0, 0)
            point = struct.pack("<hh3f", 6, 7, 1, 2, 3)
            body += point + (struct.pack("<f", 0.5) if v2 else b"")
            body += struct.pack("<hh", 7, 7)
            body += struct.pack("<h7f", 4, 4, 5, 6, 0, 0, 0, 1)
        for car in (0, 1):
            body += struct.pack("<hh", 0, car)
            body += car_state(v2, (10 * car + t / 100.0, 1, 2), 0.1, [-0.3] * 4, [t / 100.0] * 4,
                              [5.0] * 4, 1000 + t, (10, 0, 3 + t / 100.0),
                              0x8000 if car == 1 else 4096, 3)
        data += struct.pack("<hi", 6 + len(body), t) + body
    with open(out, "wb") as f:
        f.write(head + data)


def dump(path, wheels):
    raw = open(path, "rb").read()
    tag, minor, major = struct.unpack_from("<4shh", raw, 0)
    track = raw[8:72].split(b"\0")[0].decode()
    interval, cars = struct.unpack_from("<ii", raw, 72)
    names = [raw[80 + 64 * i:144 + 64 * i].split(b"\0")[0].decode() for i in range(cars)]
    print("header %s %d.%d %s %d %s" % (tag.decode(), major, minor, track, interval, ",".join(names)))
    at = 84 + 64 * cars
    while at < len(raw):
        length, t = struct.unpack_from("<hi", raw, at)
        print("frame %d" % t)
        c, end, car = at + 6, at + length, -1
        while c < end:
            cmd, = struct.unpack_from("<h", raw, c)
            if cmd == 0:
                car, = struct.unpack_from("<h", raw, c + 2)
                c += 4
            elif cmd == 2:
                pos = struct.unpack_from("<3f", raw, c + 2)
                rpm, = struct.unpack_from("<f", raw, c + 34 + 12 * wheels)
                vel = struct.unpack_from("<3f", raw, c + 38 + 12 * wheels)
                bits, gear = struct.unpack_from("<HH", raw, c + 50 + 12 * wheels)
                print("car %d pos %.3f %.3f %.3f rpm %.0f vel %.3f %.3f %.3f brake %d gear %d" %
                      ((car,) + pos + (rpm,) + vel + (bits >> 15, gear)))
                c += 54 + 12 * wheels
            elif cmd == 9:
                print("joined %s %d" % (raw[c + 2:c + 66].split(b"\0")[0].decode(),
                                        struct.unpack_from("<i", raw, c + 66)[0]))
                c += 70
            else:
                raise SystemExit("unexpected command %d" % cmd)
        at = end


def ghost_write(out):
    keys = b""
    for k in range(3):
        keys += struct.pack("<3f4fi4f", k, 2 * k, 0, 1, 0, 0, 0, k % 2, 0.3, 0.3, 0.3, 0.3 + k)
    with open(out, "wb") as f:
        f.write(b"GHST" + struct.pack("<iii", 1, 3, 61050) + b"DATA" + keys)


def ghost_dump(path):
    raw = open(path, "rb").read()
    tag, version, count, lap, data = struct.unpack_from("<4siii4s", raw, 0)
    print("%s %d %d %d %s %d" % (tag.decode(), version, count, lap, data.decode(), len(raw)))
    for k in range(count):
        v = struct.unpack_from("<3f4fi4f", raw, 20 + 48 * k)
        print(" ".join("%g" % x for x in v))


def header(out, major, minor, track, interval, cars):
    name = b"x" * 64 if track == "@64" else name64(track)
    head = b"RPLY" + struct.pack("<hh", int(minor), int(major)) + name
    with open(out, "wb") as f:
        f.write(head + struct.pack("<ii", int(interval), int(cars)))


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "write":
        write(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else "2")
    elif what == "dump":
        dump(sys.argv[2], int(sys.argv[3]))
    elif what == "header":
        header(*sys.argv[2:8])
    elif what == "ghost-write":
        ghost_write(sys.argv[2])
    elif what == "ghost-dump":
        ghost_dump(sys.argv[2])
