#!/usr/bin/python3
"""A scripted list server for the lobby tests, on Debian's python3-enet.

Usage: listserver.py SCRIPT.json. The script names the port, a log file and steps. Every
packet received is logged as one line "recv <kind> <hex of the bytes after the time>", every
connect and disconnect as "connect <id>" / "disconnect <id>"; "ready" is logged once the port
is bound. A step fires once, in order of the list, when its condition holds:
  {"on": "connect"}                  a client connected
  {"on": "kind", "kind": K}          a packet of kind K arrived
  {"on": "after", "ms": T}           T ms after the previous step fired
and then sends its packets ("send": [packet, ...]) to the client and, with "close": true,
disconnects it. A packet is a list of fields [type, value]: "c" char, "b" bool, "i" int,
"s" string (2-byte length, bytes), "raw" hex bytes. The server ends "run_ms" after start.
"""
import json
import struct
import sys
import time

import enet


def encode(fields):
    out = bytearray(struct.pack("<i", 0))
    for kind, value in fields:
        if kind == "c":
            out += struct.pack("<B", value & 0xFF)
        elif kind == "b":
            out += struct.pack("<B", 1 if value else 0)
        elif kind == "i":
            out += struct.pack("<i", value)
        elif kind == "s":
            data = value.encode("utf-8")
            out += struct.pack("<H", len(data)) + data
        elif kind == "raw":
            out += bytes.fromhex(value)
    return bytes(out)


def main():
    with open(sys.argv[1]) as f:
        script = json.load(f)
    log = open(script["log"], "a", buffering=1)
    host = enet.Host(enet.Address(b"127.0.0.1", script["port"]), 8, 1, 0, 0)
    log.write("ready\n")
    steps = script.get("steps", [])
    next_step = 0
    last_fired = time.monotonic()
    peer = None
    pending = []  # conditions seen but not yet consumed by a step
    end = time.monotonic() + script.get("run_ms", 10000) / 1000.0
    while time.monotonic() < end:
        event = host.service(5)
        while event is not None and event.type != enet.EVENT_TYPE_NONE:
            if event.type == enet.EVENT_TYPE_CONNECT:
                peer = event.peer
                log.write("connect %d\n" % (71 + event.peer.incomingPeerID))
                pending.append(("connect", None))
            elif event.type == enet.EVENT_TYPE_DISCONNECT:
                log.write("disconnect\n")
                peer = None
            elif event.type == enet.EVENT_TYPE_RECEIVE:
                data = event.packet.data
                kind = data[4] if len(data) > 4 else -1
                log.write("recv %d %s\n" % (kind, data[4:].hex()))
                pending.append(("kind", kind))
            event = host.check_events()
        while next_step < len(steps):
            step = steps[next_step]
            fire = False
            if step["on"] == "after":
                fire = (time.monotonic() - last_fired) * 1000.0 >= step["ms"]
            else:
                want = ("connect", None) if step["on"] == "connect" else ("kind", step["kind"])
                if want in pending:
                    pending = pending[pending.index(want) + 1:]
                    fire = True
            if not fire:
                break
            for packet in step.get("send", []):
                if peer is not None:
                    peer.send(0, enet.Packet(encode(packet), enet.PACKET_FLAG_RELIABLE))
            host.flush()
            if step.get("close") and peer is not None:
                peer.disconnect()
            log.write("step %d\n" % next_step)
            next_step += 1
            last_fired = time.monotonic()
    host.flush()
    log.write("end\n")


if __name__ == "__main__":
    main()
