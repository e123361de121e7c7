"""Rewrites a DXT5 .dds file as DXT3: every interpolated alpha block becomes
explicit 4-bit alpha with the same per-pixel values (rounded); colour blocks,
header and level layout stay as they are."""
import struct
import sys


def alpha_palette(a0, a1):
    if a0 > a1:
        return [a0, a1] + [((7 - i) * a0 + i * a1) // 7 for i in range(1, 7)]
    return [a0, a1] + [((5 - i) * a0 + i * a1) // 5 for i in range(1, 5)] + [0, 255]


def convert_block(block):
    a0, a1 = block[0], block[1]
    bits = int.from_bytes(block[2:8], "little")
    pal = alpha_palette(a0, a1)
    alphas = [pal[(bits >> (3 * i)) & 7] for i in range(16)]
    out = bytearray(8)
    for i, a in enumerate(alphas):
        v = (a + 8) // 17
        out[i // 2] |= v << (4 * (i % 2))
    return bytes(out) + block[8:16]


def main(src, dst):
    data = bytearray(open(src, "rb").read())
    assert data[:4] == b"DDS " and data[84:88] == b"DXT5", "not a DXT5 file"
    height, width, mips = struct.unpack_from("<II", data, 12) + struct.unpack_from("<I", data, 28)
    out = bytearray(data[:128])
    out[84:88] = b"DXT3"
    pos = 128
    w, h = width, height
    for _ in range(max(mips, 1)):
        blocks = ((w + 3) // 4) * ((h + 3) // 4)
        for _ in range(blocks):
            out += convert_block(data[pos:pos + 16])
            pos += 16
        w, h = max(w // 2, 1), max(h // 2, 1)
    open(dst, "wb").write(bytes(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
