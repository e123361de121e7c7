#!/usr/bin/python3
"""Assembler for compiled scripts (.rcx) and the language's value rules, for the tests.

  rcx.py fixtures DIR   writes the test scripts into DIR
  rcx.py bench DIR      writes the benchmark's scripts into DIR
  rcx.py cases          prints the value-operation table computed with the language's rules
  rcx.py dis FILE       prints the instructions of a compiled script, one a line, with offsets
  rcx.py corpus NAME    prints what the script program NAME prints, computed in Python with the
                        language's value rules
"""
import math
import os
import struct
import sys

INT, FLOAT, STRING, FILE = 10003, 10002, 10004, 10005
OPS = {
    "addvar": 0, "killvar": 1, "pushconst": 2, "pushvar": 3, "lock": 4, "unlock": 5,
    "extfunc": 6, "interrupt": 7, "goto": 8, "setwidth": 9, "compress": 10, "assign": 11,
    "pop": 12, "totop": 13, "copytop": 14, "convert": 15, "pushoffset": 16, "assignoffset": 17,
    "+": 18, "-": 19, "*": 20, "/": 21, "%": 22, "==": 23, "!=": 24, "<": 25, ">": 26,
    "<=": 27, ">=": 28, "||": 29, "&&": 30, "end": 31,
}


def word(v):
    return struct.pack("<i", v)


def text(s):
    b = s.encode("latin-1") if isinstance(s, str) else s
    return struct.pack("<h", len(b)) + b


class Asm:
    """Instructions in order; labels are resolved to absolute byte offsets of the file."""

    def __init__(self, sig="RScript", version=910):
        self.head = text(sig) + word(version)
        self.items = []  # bytes or ("label", name) or ("addr", name)

    def op(self, name, *words):
        self.items.append(word(OPS[name]) + b"".join(word(w) for w in words))
        return self

    def int(self, v):
        return self.op("pushconst", INT, v)

    def float(self, v):
        self.items.append(word(2) + word(FLOAT) + struct.pack("<f", v))
        return self

    def string(self, s):
        self.items.append(word(2) + word(STRING) + text(s))
        return self

    def label(self, name):
        self.items.append(("label", name))
        return self

    def addr(self, name):
        """Pushes the address of a label (the jump target of a following goto)."""
        self.items.append(word(2) + word(INT))
        self.items.append(("addr", name))
        return self

    def raw(self, b):
        self.items.append(b)
        return self

    def bytes(self):
        labels, pos = {}, len(self.head)
        for it in self.items:
            if isinstance(it, tuple):
                if it[0] == "label":
                    labels[it[1]] = pos
                else:
                    pos += 4
            else:
                pos += len(it)
        out = bytearray(self.head)
        for it in self.items:
            if isinstance(it, tuple):
                if it[0] == "addr":
                    out += word(labels[it[1]])
            else:
                out += it
        return bytes(out)


# The language's value rules.
INT_MIN = -2**31


def f32(x):
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


def wrap(v):
    return (v + 2**31) % 2**32 - 2**31


def trunc(f):
    if math.isnan(f) or not (-2**31 <= f < 2**31):
        return INT_MIN
    return int(f)


def crem(a, b):
    r = abs(a) % abs(b)
    return -r if a < 0 else r


def farith(op, a, b):
    if op == "+": return f32(a + b)
    if op == "-": return f32(a - b)
    if op == "*": return f32(a * b)
    if op == "/": return f32(a / (b if b != 0 else 1.0))
    if op == "%": return f32(math.fmod(a, b if b != 0 else 1.0))


def relation(op, a, b):
    return int({"==": a == b, "!=": a != b, "<": a < b, ">": a > b, "<=": a <= b,
                ">=": a >= b}[op])


def ftext(f):
    return "%f" % f


def is_number(s):
    return s != "" and all(c in "0123456789" for c in s)


def is_float(s):
    return s != "" and s.count(".") <= 1 and all(c in "0123456789." for c in s)


def digits_value(s):
    return min(int(s), 2**31 - 1)


def atof(s):
    return f32(float(s)) if s.strip(".") != "" else 0.0


def apply(op, lt, lv, rt, rv):
    """Result (type, value) of left op right, or None when refused."""
    if lt == INT:
        if rt == STRING:
            return (STRING, str(lv) + rv) if op == "+" else None
        if op in ("+", "-", "*", "/", "%"):
            if rt == INT:
                b = rv
                if op == "+": return INT, wrap(lv + b)
                if op == "-": return INT, wrap(lv - b)
                if op == "*": return INT, wrap(lv * b)
                if op == "/": return INT, trunc(f32(f32(lv) / f32(b if b != 0 else 1)))
                b = b if b != 0 else 1
                return INT, 0 if b == -1 else crem(lv, b)
            return INT, trunc(farith(op, f32(lv), rv))
        if op in ("||", "&&"):
            a, b = lv != 0, rv != 0
            return INT, int(a or b) if op == "||" else int(a and b)
        return INT, relation(op, f32(lv) if rt == FLOAT else lv, rv)
    if lt == FLOAT:
        if rt == STRING:
            return None
        b = f32(rv)
        if op in ("+", "-", "*", "/", "%"):
            return FLOAT, farith(op, lv, b)
        if op in ("||", "&&"):
            a, c = lv != 0, b != 0
            return INT, int(a or c) if op == "||" else int(a and c)
        return INT, relation(op, lv, b)
    if lt == STRING:
        if op == "+":
            return STRING, lv + (rv if rt == STRING else str(rv) if rt == INT else ftext(rv))
        if op not in ("==", "!="):
            return None
        if rt == STRING:
            return INT, relation(op, lv, rv)
        if rt == INT:
            if not is_number(lv): return INT, 0
            v = int(lv)
            return INT, int((v == rv) != (op == "!="))
        if not is_float(lv): return INT, 0
        return INT, int((atof(lv) == rv) != (op == "!="))
    return None


def convert(to, t, v):
    if to == INT:
        if t == INT: return INT, v
        if t == FLOAT: return INT, trunc(v)
        return INT, digits_value(v) if is_number(v) else 0
    if to == FLOAT:
        if t == FLOAT: return FLOAT, v
        if t == INT: return FLOAT, f32(v)
        return FLOAT, atof(v) if is_float(v) else 0.0
    if t == STRING: return STRING, v
    return STRING, str(v) if t == INT else ftext(v)


def enc(t, v):
    if t == INT: return "i:%d" % v
    if t == FLOAT: return "f:%08x" % struct.unpack("<I", struct.pack("<f", v))[0]
    return "s:" + v.encode("latin-1").hex()


INTS = [0, 1, -1, 2, 3, 4, 7, 10, -7, 12, -12, 65536, 16777217, 2**31 - 1, -2**31]
FLOATS = [f32(x) for x in [0.0, -0.0, 1.5, 2.9, -2.5, 7.5, 0.1, 3.0, 1e10, -3e9, 123.25]]
STRINGS = ["", "a", "12", "-12", "3.5", "abc", "007", "1.2.3", "99999999999", ".", "7.5"]


def cases():
    values = [(INT, v) for v in INTS] + [(FLOAT, v) for v in FLOATS] + \
             [(STRING, v) for v in STRINGS]
    ops = ["+", "-", "*", "/", "%", "==", "!=", "<", ">", "<=", ">=", "||", "&&"]
    lines = []
    for op in ops:
        for lt, lv in values:
            for rt, rv in values:
                r = apply(op, lt, lv, rt, rv)
                lines.append("%s %s %s %s" % (op, enc(lt, lv), enc(rt, rv),
                                              enc(*r) if r else "refused"))
    for to, name in ((INT, "int"), (FLOAT, "float"), (STRING, "string")):
        for t, v in values:
            lines.append("convert %s %s %s" % (name, enc(t, v), enc(*convert(to, t, v))))
    return lines


def fixtures(out):
    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    put("empty.rcx", Asm().op("end").bytes())
    put("empty.rsx", Asm().op("end").bytes())
    put("abc", Asm().op("end").bytes())
    put("foreign.rcx", Asm(sig="Other").op("end").bytes())
    put("newer.rcx", Asm(version=911).op("end").bytes())
    put("older.rcx", Asm(version=909).op("end").bytes())
    put("negsig.rcx", b"\xff\xff" + word(910) + word(31))
    put("longsig.rcx", struct.pack("<h", 200) + b"RScript")
    put("noversion.rcx", text("RScript") + b"\x96\x03")
    put("badop.rcx", Asm().op("end").raw(word(32)).bytes())
    put("negop.rcx", Asm().raw(word(-1)).op("end").bytes())
    put("cutoperand.rcx", Asm().op("end").raw(word(0) + word(INT)).bytes())
    put("negstring.rcx", Asm().raw(word(2) + word(STRING) + struct.pack("<h", -5)).op("end")
        .bytes())
    put("longstring.rcx", Asm().raw(word(2) + word(STRING) + struct.pack("<h", 30) + b"ab")
        .bytes())
    put("fileconst.rcx", Asm().raw(word(2) + word(FILE) + word(0)).op("end").bytes())
    put("cut.rcx", Asm().int(1).op("pop").bytes())  # no end word
    put("interrupt.rcx", Asm().op("interrupt").op("end").bytes())
    # A variable, then an instruction that fails: "-" between strings.
    put("fails.rcx", Asm().op("addvar", INT, 1, 0).op("addvar", STRING, 2, 1)
        .int(5).op("assign", INT, 1).op("pop").string("b").string("a").op("-").op("end").bytes())
    put("unknownfunc.rcx", Asm().op("addvar", INT, 1, 0).op("extfunc", 4242).op("end").bytes())
    # r = call(3, "ab") through function 7, then interrupt so the test can read r.
    put("call.rcx", Asm().op("addvar", INT, 1, 1).int(3).string("ab").op("extfunc", 7)
        .op("assign", INT, 1).op("pop").op("interrupt").op("killvar", INT, 1).op("end").bytes())
    # sum of i*i for i in 0..n-1, n = 10, with a loop; interrupt to read the sum.
    loop = (Asm().op("addvar", INT, 1, 0).op("addvar", INT, 2, 0).label("top")
            .addr("done").int(10).op("pushvar", INT, 1).op("<").op("goto")
            .op("pushvar", INT, 1).op("pushvar", INT, 1).op("*").op("pushvar", INT, 2).op("+")
            .op("assign", INT, 2).op("pop")
            .int(1).op("pushvar", INT, 1).op("+").op("assign", INT, 1).op("pop")
            .addr("top").int(0).op("goto")
            .label("done").op("interrupt").op("killvar", INT, 2).op("killvar", INT, 1)
            .op("end"))
    put("loop.rcx", loop.bytes())
    put("forever.rcx", Asm().label("top").addr("top").int(0).op("goto").op("end").bytes())
    put("jumpout.rcx", Asm().int(100000).int(0).op("goto").op("end").bytes())
    put("jumpinside.rcx", Asm().int(len(Asm().head) + 4).int(0).op("goto").op("end").bytes())
    put("stringcond.rcx", Asm().int(0).string("x").op("goto").op("end").bytes())
    # || and && with a float and an int, both operands popped: leaves 1 and 0.
    put("logic.rcx", Asm().op("addvar", INT, 1, 1).op("addvar", INT, 2, 1)
        .int(0).float(2.5).op("||").op("assign", INT, 1).op("pop")
        .float(0.0).int(7).op("&&").op("assign", INT, 2).op("pop")
        .op("interrupt").op("end").bytes())
    # "copy top" moves 5 into section 1; "compress width" 0 then empties the sections below
    # the count (only section 0, as "copy top" does not raise it); "set cur width" 2 raises it.
    put("sections.rcx", Asm().int(4).int(5).op("copytop").op("interrupt")
        .op("setwidth", 0).op("compress", 0).op("interrupt")
        .op("setwidth", 2).op("setwidth", 0).op("compress", 0).op("interrupt").op("end").bytes())
    put("widesection.rcx", Asm().op("setwidth", 100).op("end").bytes())
    wide = Asm()
    for _ in range(8):
        wide.int(1).op("copytop")
    put("copytop.rcx", wide.op("end").bytes())
    put("badindex.rcx", Asm().op("addvar", INT, 1, 0).int(2**31 - 1)
        .op("pushoffset", INT, 1).op("end").bytes())
    # a[0..2] at ids 5..7; a[2] = 9 through "assign offset", read back through "pushvar offset".
    put("array.rcx", Asm().op("addvar", INT, 5, 1).op("addvar", INT, 6, 1)
        .op("addvar", INT, 7, 1).op("addvar", INT, 8, 1)
        .int(9).int(2).op("assignoffset", INT, 5).op("pop")
        .int(2).op("pushoffset", INT, 5).op("assign", INT, 8).op("pop")
        .op("interrupt").op("end").bytes())
    # Files: open NAME, write "x" and "y", close by leaving the scope.
    for name, path in (("write", "out.txt"), ("escape", "../escaped.txt"),
                       ("absolute", "/tmp/escaped.txt"), ("sub", "sub/out.txt"),
                       ("link", "link.txt")):
        put(name + ".rcx", Asm().op("addvar", FILE, 1, 0)
            .string(path).op("extfunc", 1000000000).op("assign", FILE, 1).op("pop")
            .string("x").op("pushvar", FILE, 1).op("extfunc", 1000000001)
            .string("y").op("pushvar", FILE, 1).op("extfunc", 1000000001)
            .op("killvar", FILE, 1).op("end").bytes())
    # A second open into the same variable lets go of the first file; interrupt to count.
    put("reopen.rcx", Asm().op("addvar", FILE, 1, 0)
        .string("one.txt").op("extfunc", 1000000000).op("assign", FILE, 1).op("pop")
        .string("two.txt").op("extfunc", 1000000000).op("assign", FILE, 1).op("pop")
        .op("interrupt").op("killvar", FILE, 1).op("end").bytes())
    # Writing to a file variable that was never opened writes nothing and goes on.
    put("nullfile.rcx", Asm().op("addvar", FILE, 1, 0).op("addvar", INT, 2, 1)
        .string("x").op("pushvar", FILE, 1).op("extfunc", 1000000001)
        .int(1).op("assign", INT, 2).op("pop").op("interrupt").op("end").bytes())


def bench(out):
    """The benchmark's scripts: sum of i*i below n, and a string built from the numbers."""
    def counted(n, body):
        a = Asm().op("addvar", INT, 1, 0).op("addvar", INT, 2, 0).op("addvar", STRING, 3, 0)
        a.label("top").addr("done").int(n).op("pushvar", INT, 1).op("<").op("goto")
        body(a)
        a.int(1).op("pushvar", INT, 1).op("+").op("assign", INT, 1).op("pop")
        a.addr("top").int(0).op("goto")
        a.label("done").op("killvar", STRING, 3).op("killvar", INT, 2).op("killvar", INT, 1)
        return a.op("end").bytes()

    def square_sum(a):
        a.op("pushvar", INT, 1).op("pushvar", INT, 1).op("*").op("pushvar", INT, 2).op("+")
        a.op("assign", INT, 2).op("pop")

    def build(a):
        a.op("pushvar", INT, 1).op("pushvar", STRING, 3).op("+").op("assign", STRING, 3)
        a.op("pop")

    with open(os.path.join(out, "sum.rcx"), "wb") as f:
        f.write(counted(1000000, square_sum))
    with open(os.path.join(out, "strings.rcx"), "wb") as f:
        f.write(counted(10000, build))


OPERANDS = [3, 2, 1, 2, 0, 0, 1, 0, 0, 1, 1, 2, 0, 1, 0, 1, 2, 2] + [0] * 14
NAMES = {v: k for k, v in OPS.items()}


def dis(path):
    data = open(path, "rb").read()
    (n,) = struct.unpack_from("<h", data, 0)
    pos = 2 + n
    lines = ["header %s %d" % (data[2:2 + n].decode("latin-1"), struct.unpack_from("<i", data, pos)[0])]
    pos += 4
    while pos < len(data):
        at = pos
        (op,) = struct.unpack_from("<i", data, pos)
        pos += 4
        words = []
        for _ in range(OPERANDS[op] if 0 <= op < 32 else 0):
            words.append(str(struct.unpack_from("<i", data, pos)[0]))
            pos += 4
        if op == 2:
            t = int(words[0])
            if t == STRING:
                (k,) = struct.unpack_from("<h", data, pos)
                words.append(repr(data[pos + 2:pos + 2 + k].decode("latin-1")))
                pos += 2 + k
            elif t == FLOAT:
                words.append(repr(struct.unpack_from("<f", data, pos)[0]))
                pos += 4
            else:
                words.append(str(struct.unpack_from("<i", data, pos)[0]))
                pos += 4
        lines.append(" ".join([str(at), NAMES.get(op, "?%d" % op)] + words))
    return lines


# The test corpus: each program as the script writes it (tests/scripts/NAME.rsx) and here,
# computed step by step with the value rules above, so the compiled script must agree.
def value(t, v):
    return (t, v)


def op(o, a, b):
    r = apply(o, a[0], a[1], b[0], b[1])
    assert r is not None, (o, a, b)
    return r


def text_of(a):
    return convert(STRING, a[0], a[1])[1]


def truth(a):
    return a[1] != 0


def corpus(name):
    out = []
    I = lambda v: (INT, v)
    if name == "sums":
        s, i = I(0), I(1)
        while truth(op("<=", i, I(100))):
            s = op("+", s, i)
            i = op("+", i, I(1))
        out.append(text_of(s))
        f, k = (FLOAT, 0.0), I(0)
        while truth(op("<", k, I(10))):
            f = op("+", f, (FLOAT, f32(0.1)))
            k = op("+", k, I(1))
        out.append(text_of(f))
        # 10 - 4 + 1 groups as 10 - (4 + 1); 100 / 10 / 5 as 100 / (10 / 5)
        out.append(text_of(op("-", I(10), op("+", I(4), I(1)))))
        out.append(text_of(op("/", I(100), op("/", I(10), I(5)))))
    elif name == "fibonacci":
        def fib(n):
            if truth(op("<", n, I(2))):
                return n
            return op("+", fib(op("-", n, I(1))), fib(op("-", n, I(2))))
        for n in (0, 1, 2, 10, 15):
            out.append(text_of(fib(I(n))))
        a, b, i = I(0), I(1), I(0)
        while truth(op("<", i, I(46))):
            a, b = b, op("+", a, b)
            i = op("+", i, I(1))
        out.append(text_of(a))
        out.append(text_of(op("+", a, b)))  # past 2^31: wraps
    elif name == "primes":
        count, n, last = I(0), I(2), I(0)
        while truth(op("<", n, I(200))):
            d, prime = I(2), I(1)
            while truth(op("&&", op("<=", op("*", d, d), n), (INT, prime[1]))):
                if truth(op("==", op("%", n, d), I(0))):
                    prime = I(0)
                d = op("+", d, I(1))
            if truth(prime):
                count = op("+", count, I(1))
                last = n
            n = op("+", n, I(1))
        out.append(text_of(count))
        out.append(text_of(last))
    elif name == "strings":
        s, i = (STRING, ""), I(0)
        while truth(op("<", i, I(5))):
            i = op("+", i, I(1))
            s = op("+", s, op("+", i, (STRING, ",")))
        out.append(text_of(s))
        out.append(text_of(op("+", (STRING, "pi "), (FLOAT, f32(3.25)))))
        out.append(text_of(op("==", (STRING, "12"), I(12))))
    elif name == "recursion":
        def fact(n):
            if truth(op("<=", n, I(1))):
                return I(1)
            return op("*", n, fact(op("-", n, I(1))))
        out.append(text_of(fact(I(10))))
        out.append(text_of(fact(I(13))))  # wraps at 32 bits

        def power(b, e):
            if truth(op("==", e, I(0))):
                return (FLOAT, f32(1.0))
            return op("*", b, power(b, op("-", e, I(1))))
        out.append(text_of(power((FLOAT, f32(1.5)), I(4))))
        depth = [I(0)]

        def down(n):
            if truth(op(">", n, I(0))):
                depth[0] = op("+", depth[0], I(1))
                down(op("-", n, I(1)))
        down(I(50))
        out.append(text_of(depth[0]))
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "bench":
        bench(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "dis":
        print("\n".join(dis(sys.argv[2])))
    elif len(sys.argv) == 3 and sys.argv[1] == "corpus":
        print("\n".join(corpus(sys.argv[2])))
    elif len(sys.argv) == 2 and sys.argv[1] == "cases":
        print("\n".join(cases()))
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
