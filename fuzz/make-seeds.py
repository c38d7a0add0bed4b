#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: fuzz/corpus/<target>/.

    fuzz/make-seeds.py

Each target gets an empty input and a handful of small meaningful ones (a
reply or file the program meets, one cut short, one refused), in the input
layout its harness describes in its opening comment. The seeds are committed;
run this again after changing a harness's input layout, and commit what it
writes. The site database seeds are SQLite files built here with Python's
sqlite3 module; the PRI seeds start from the capture fixtures in tests/data.
"""

import os
import sqlite3
import struct
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(ROOT, "corpus")
TESTDATA = os.path.join(ROOT, "..", "tests", "data")

seeds = {}


def seed(target, name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    seeds.setdefault(target, {})[name] = bytes(data)


def fixture(*parts):
    with open(os.path.join(TESTDATA, *parts), "rb") as f:
        return f.read()


PROMPT = "\r\n>"


# ------------------------------------------------------------------ steps
# The dialogue and link-session harnesses read step bytes: s % 8 == 0 a tick,
# 1 a line error, 2 (dialogues) the clock on by s >> 3 seconds, otherwise a
# chunk of s >> 3 bytes of text, with an ending added when s % 8 == 7.

TICK = b"\x00"
LINE_ERROR = b"\x01"


def clock(seconds):
    return bytes([(seconds << 3) | 2])


def text(s, ended=True):
    """Steps delivering s in chunks of up to 31 bytes; the last one ended."""
    s = s.encode("latin-1") if isinstance(s, str) else s
    out = b""
    while True:
        piece, s = s[:31], s[31:]
        kind = 7 if (ended and not s) else 4
        out += bytes([(len(piece) << 3) | kind]) + piece
        if not s:
            return out


def ticks(n):
    return TICK * n


# ------------------------------------------------------------------ targets

def au_reader():
    def header(offset, encoding, data_size=0xFFFFFFFF):
        return b".snd" + struct.pack(">IIIII", offset, data_size, encoding, 8000, 2)

    pairs = bytes((i * 37) & 0xFF for i in range(3000))
    seed("au_reader_fuzz", "empty", b"")
    seed("au_reader_fuzz", "mulaw-block-and-a-half", header(24, 1) + pairs)
    seed("au_reader_fuzz", "alaw-offset-32", header(32, 27) + b"note----" + pairs[:1000])
    seed("au_reader_fuzz", "odd-last-pair", header(24, 1) + pairs[:2049])
    seed("au_reader_fuzz", "header-only", header(24, 1))
    seed("au_reader_fuzz", "offset-past-end", header(100000, 1) + pairs[:64])
    seed("au_reader_fuzz", "short-header", b".snd\x00\x00\x00\x18\xff")


def history_replies():
    def key(type_="00", minute="30"):
        return minute + "14" + type_ + "150311"

    def reply(lines):
        return "".join(l + "\r\n" for l in lines) + ">"

    t = "history_replies_fuzz"
    seed(t, "empty", b"")
    # First byte: bit 0 the mode, bits 1-4 the quantity, 0x20 CRC, 0x40 E1.
    seed(t, "period-list", b"\x00" + reply(["ra1p", key("00", "45"), "", key("01", "30"), key("00", "15")]).encode())
    seed(t, "period-list-cut", b"\x01" + (key() + "\r\n" + key("00", "45")).encode())
    period = ["rh1p 000", key()] + ["00000000"] * 8 + ["00010002", "0000000000000000"]
    seed(t, "period-crc-e1", bytes([0x60]) + reply(period).encode())
    seed(t, "new-period", b"\x00" + reply([key("00", "45")]).encode())
    plot = ["rg1p", key() + "FFFE0000", key("00", "45") + "FFF00000", key("00", "15") + "0003000000"]
    seed(t, "plot-data", bytes([4 << 1]) + reply(plot).encode())
    seed(t, "refused", b"\x00" + reply(["ra1p?"]).encode())


def kvb_file():
    def records(count, size, pad=0):
        out = b""
        for k in range(count):
            out += struct.pack("<i", 1500 + 250 * k) + bytes(((k * 7 + i) & 0xFF) for i in range(size - 4))
        return out + b"\x00" * (size * pad)

    t = "kvb_file_fuzz"
    seed(t, "empty", b"")
    seed(t, "esf-with-padding", b"NORTH EXCHANGE\r\n ESF\r\n" + records(6, 28, pad=3))
    seed(t, "sf-two-bit", b"NORTH EXCHANGE\r\n  SF\r\n" + records(4, 28))
    seed(t, "e1-mfas", b"EAST\r\nMFAS\r\n" + records(4, 36))
    seed(t, "padding-only", b"SITE\r\n ESF\r\n" + b"\x00" * 56)
    seed(t, "part-record", b"SITE\r\n ESF\r\n" + records(2, 28)[:40])
    seed(t, "header-only", b"SITE\r\n ESF\r\n")
    seed(t, "no-line-end", b"SITE ESF " + b"\x01" * 40)
    seed(t, "negative-time", b"SITE\r\n ESF\r\n" + struct.pack("<i", -1001) + b"\x5a" * 24)


def link_session():
    t = "link_session_fuzz"
    version = ("\r\nKELVARA II\r\nREMOTE T1/E1 LINE MONITOR AND ALARM UNIT\r\n(C) KELVARA SYSTEMS\r\n"
               "MODEL: KV II\r\nFIRMWARE: 325063  REV:  B12\r\nSERIAL: 10001\r\n"
               "INTERFACE OPTION: RJ-45 ETHERNET (OPT 02)")
    seed(t, "empty", b"")
    # Set-up byte: 1 TCP/IP, 2 dial-up session, 4 remote login, 8 chain scan,
    # bits 4-6 the selected site.
    local = (ticks(3) + text(">") + ticks(2) + text(version) + ticks(2)
             + text("NORTH EXCHANGE\r\n\r\n0002010000000000") + ticks(2)
             + text("0010301702011103\r\n0011301702021103") + ticks(6))
    seed(t, "serial-logon", b"\x00" + local)
    seed(t, "tcp-logon", b"\x01" + local)
    seed(t, "chain-scan", b"\x08" + ticks(3) + text("00 KELVARA SITE 1") + ticks(2) + text("01 KELVARA SITE 2")
         + ticks(4) + text(version) + ticks(4))
    seed(t, "remote-login", b"\x06" + ticks(2) + text(">") + ticks(2) + text("rmpw?") + ticks(2)
         + text("0" * 52) + ticks(3))
    seed(t, "refusals", b"\x00" + ticks(2) + text("vers?") + LINE_ERROR + ticks(2) + text("garbled \x7f\x00")
         + ticks(10))


def live_replies():
    t = "live_replies_fuzz"
    words = ["prim", "dchn", "layf", "l3fi", "crvv", "cpnu", "canu", "ctfl", "sigm", "scap", "capt", "scan"]

    def feature(word, reply, e1=False, prompt=True):
        sel = (words.index(word) << 2) | (0x80 if e1 else 0) | (0x40 if prompt else 0)
        return bytes([sel]) + reply.encode("latin-1")

    seed(t, "empty", b"")
    # First byte & 7: 0-1 a feature reply (word from bits 2-5, 0x80 E1,
    # 0x40 prompt added), 2 capture status, 3 listing stream, 4 BER, 5 a
    # signaling line, 6-7 single-channel events and scan status.
    seed(t, "prim-seven-lines", feature("prim", "16\r\n1\r\n042\r\n2\r\n5551234\r\n\r\n1", e1=True))
    seed(t, "crvv", feature("crvv", "127"))
    seed(t, "sigm-mask", feature("sigm", "FF00FF0000FF00FF"))
    seed(t, "refused", feature("dchn", "dchn?"))
    seed(t, "capture-status", b"\x02" + b"7;4294967295;0;1:00;65536;2")
    seed(t, "listing-stream", bytes([0x03 | (5 << 3)]) + b"   1   NETWORK  RR\r\n   2   SITE     SETUP\r\n\r\npart")
    seed(t, "ber", bytes([0x04 | (12 << 3)]) + b"0501000004D20004D2")
    seed(t, "signaling-e1", b"\x85" + b"1F" + b"0" * 28)
    seed(t, "event", b"\x06" + b"0000044C5A\r\n0000044D5B\r\n")
    seed(t, "scan-status", b"\x07" + b"020C05")


def logon_reply():
    t = "logon_reply_fuzz"
    version = ("\r\nKELVARA II\r\nREMOTE T1/E1 LINE MONITOR AND ALARM UNIT\r\n(C) KELVARA SYSTEMS\r\n"
               "MODEL: KV II\r\nFIRMWARE: 325063  REV:  B12\r\nSERIAL: 10001\r\n"
               "INTERFACE OPTION: RJ-45 ETHERNET (OPT 02)" + PROMPT)
    seed(t, "empty", b"")
    # First byte % 4: 0 the version check, 1 "site", 2 "iopt", 3 "waev";
    # 0x10 a TCP/IP link.
    seed(t, "version", b"\x00" + version.encode())
    seed(t, "version-tcp-old-model", b"\x10" + version.replace("KV II", "KV I").encode())
    seed(t, "site", b"\x01" + b"NORTH EXCHANGE" + PROMPT.encode())
    seed(t, "site-refused", b"\x01" + b"site?" + PROMPT.encode())
    seed(t, "iopt", b"\x02" + b"EAST\r\n\r\n0100000000000000" + PROMPT.encode())
    seed(t, "iopt-bad-options", b"\x02" + b"SITE X\r\n\r\n01ZZ000000000000" + PROMPT.encode())
    seed(t, "waev", b"\x03" + b"0010301702011103\r\n0011301702021103" + PROMPT.encode())


def media_keyword():
    t = "media_keyword_fuzz"
    # The whole input is the queue's media keyword.
    seed(t, "empty", b"")
    seed(t, "pwg-letter", b"na_letter_8.5x11in")
    seed(t, "pwg-own-name", b"om_small-photo_100x150mm")
    seed(t, "pwg-custom-strip", b"custom_strip_8.5x0.8in")
    seed(t, "pwg-roll", b"roll_max_36x1200in")
    seed(t, "pwg-zero", b"custom_0x0in")
    seed(t, "legacy-a4", b"iso-a4")
    seed(t, "ppd-letter", b"Letter")
    seed(t, "ppd-lower-case", b"letter")
    seed(t, "ppd-b5", b"B5")
    seed(t, "ppd-env10-capitals", b"ENV10")
    seed(t, "ppd-custom", b"Custom.8x10in")
    seed(t, "ppd-custom-too-large", b"612x792")
    seed(t, "spaces-around", b"  na_legal_8.5x14in\n")
    seed(t, "not-a-keyword", b"odd,name_8.5x11in")
    seed(t, "not-utf8", b"\xff\xfeLetter\x00A4")
    seed(t, "long", b"custom_" + b"9" * 300 + b"x1in")


def modem_dialogue():
    t = "modem_dialogue_fuzz"
    seed(t, "empty", b"")
    # Set-up byte: bits 0-1 the task (0 hang-up, 1 init, else dial), 4 no
    # dial sequence, 8 the dial window open.
    seed(t, "dial-connect", b"\x0a" + ticks(2) + text("OK") + ticks(2) + clock(20) + text("CONNECT 9600") + ticks(4))
    seed(t, "dial-busy", b"\x02" + ticks(2) + text("OK") + ticks(2) + text("BUSY") + ticks(3) + b"\x03" + ticks(2))
    seed(t, "dial-no-answer", b"\x0a" + ticks(2) + text("OK") + clock(31) + clock(31) + ticks(3)
         + text("NO CARRIER") + ticks(2))
    seed(t, "init", b"\x01" + ticks(2) + text("ATZ\r\nOK") + ticks(2) + text("OK") + ticks(2))
    seed(t, "hangup-noise", b"\x00" + ticks(2) + text("+++", ended=False) + clock(2) + text("OK") + LINE_ERROR
         + text("\xff\xfe" * 40) + ticks(3))


def pri_capture():
    t = "pri_capture_fuzz"
    binary = fixture("pri", "KVA_0001.DAT")
    listing = fixture("pri", "KVA_0002.DAT")
    seed(t, "empty", b"")
    seed(t, "binary", binary)
    seed(t, "text-listing", listing)
    seed(t, "binary-cut", binary[: len(binary) // 2 + 3])
    seed(t, "site-line-only", binary[: binary.index(b"\r\n") + 2])
    seed(t, "no-site-line", b"\x41" * 300)


def pri_filter():
    t = "pri_filter_fuzz"
    # Frames cut at 0x00, each one's condensed line before the first 0x01,
    # its expanded text after; the first two bytes also name the cause and
    # the call reference looked for.
    golden = fixture("pri", "KVA_0001.golden.txt").decode("latin-1").replace("\r\n", "\n").replace("\n", "\r\n")
    # The site line, the condensed lines, then each frame's expanded text.
    lines = golden.split("\r\n")
    first = next(i for i, l in enumerate(lines) if l.startswith("FRAME:"))
    condensed = lines[1:first]
    expanded = ["FRAME:" + x for x in golden[golden.index("FRAME:"):].split("FRAME:")[1:]]
    frames = [(c.encode("latin-1"), x.encode("latin-1")) for c, x in zip(condensed, expanded)]
    seed(t, "empty", b"")
    seed(t, "capture-frames", b"\x00".join(c + b"\x01" + x for c, x in frames))
    calls = [f for f in frames if b"SETUP" in f[0] or b"CONNECT" in f[0] or b"RELEASE" in f[0]]
    seed(t, "calls-only", bytes([16, 1]) + b"\x00".join(c + b"\x01" + x for c, x in calls))
    seed(t, "expanded-only", b"\x00".join(x for _, x in frames[:6]))
    seed(t, "empty-frames", b"\x00\x00\x01\x00")


def print_pages():
    t = "print_pages_fuzz"
    seed(t, "empty", b"")
    # First byte: 1 + (b % 10) the report, 0x80 paged, 0x40 E1, 0x20 a capture
    # start, 0x10 SF; then lines cut at LF.
    results = "\n".join(["rr1p", "00000000" + "0000", "301400150311"] + ["000001000002"] * 9
                        + ["00050000", "ABCD;rest"])
    seed(t, "results", b"\x80" + results.encode())
    seed(t, "history-list", bytes([1]) + b"ra1p\r\n301400150311\r\n451400150311\r\n>")
    seed(t, "pri-pieces", bytes([5]) + fixture("pri", "KVA_0002.DAT")[:400])
    seed(t, "signaling", bytes([0x30 | 7]) + b"0000044C5A\n0000044D5B\n\x01\x1b[2Jcontrol")


def relay_dialogue():
    t = "relay_dialogue_fuzz"
    seed(t, "empty", b"")
    # Set-up byte: 1 disconnect, 2 the unit by serial number, 4 the dial
    # window open.
    seed(t, "connect", b"\x04" + ticks(2) + text("KELVARA RELAY SERVER\r\nValidation>", ended=False) + ticks(2)
         + text("\r\nUnit>", ended=False) + ticks(2) + text("\r\nCONNECTED>", ended=False) + ticks(3))
    seed(t, "busy", b"\x02" + ticks(2) + text("Validation>", ended=False) + ticks(1) + text("Unit>", ended=False)
         + text("BUSY") + text(">", ended=False) + ticks(3) + b"\x03")
    seed(t, "failed-timeout", b"\x00" + ticks(2) + text("Validation>", ended=False) + clock(31) + clock(31)
         + ticks(4) + text("FAILED>", ended=False) + ticks(2))
    seed(t, "dropped", b"\x04" + ticks(2) + LINE_ERROR + ticks(3))
    seed(t, "disconnect", b"\x01" + ticks(2) + text("DISCONNECTED") + ticks(3))


def remote_file_replies():
    t = "remote_file_replies_fuzz"
    seed(t, "empty", b"")
    # First byte & 3: 0 the listing (0x04, 0x08 the list's choices), 1 a
    # date or size reply, 2 the drive information, 3 the drive status.
    seed(t, "listing", b"\x00" + b"KVA_0001.DAT\r\nKVA_0001.AU \r\nLOGS         DIR\r\nREADME.TXT\r\nKVB_0001.DAT\r\n>")
    seed(t, "listing-odd-names", b"\x0c" + b"KVA_a001.DAT\r\nKVA_0002.DAT  12\r\nKV\x01_0003.DAT\r\n\xe9T\xe9.DAT\r\n>")
    seed(t, "listing-error", b"\x00" + b"DR2NDDD2NU\r\n>")
    seed(t, "date-reply", b"\x01" + b"fdat KVA_0001.DAT\r\n2011-03-15 09:21:08\r\n>")
    seed(t, "size-reply", b"\x01" + b"fsiz KVA_0001.DAT\r\n0000A3F0\r\n>")
    seed(t, "drive-info", b"\x02" + b"KVFLASH\r\nCapacity = $0000F4240000\r\nFree = $000000100000\r\n>")
    seed(t, "drive-status", b"\x13" + b"DR2ND")


def reply_fields():
    t = "reply_fields_fuzz"
    seed(t, "empty", b"")
    # First byte: bits 0-1 the separator (",", ";", " ", CR LF), the rest
    # the field number asked for, from -8.
    seed(t, "semicolons", bytes([1 | (10 << 2)]) + b"1;0000002A;0000;00001E")
    seed(t, "lines", bytes([3 | (9 << 2)]) + b"IP IN USE\r\nIP: 10.0.0.1 x\r\nMASK: 255.255.255.0 x")
    seed(t, "date", bytes([0 | (8 << 2)]) + b"02/29/24")
    seed(t, "time", bytes([2 | (12 << 2)]) + b"23:59:60")
    seed(t, "dial-string", bytes([2 | (8 << 2)]) + b"ATDT 9,555-1234W*70")
    seed(t, "address", bytes([0 | (63 << 2)]) + b"192.168.001.180")


def saved_results():
    def hexline(b):
        return b.hex().upper().encode()

    def build(image, lower=False, end=b"\r\n", cut=None, events=1):
        h = (lambda b: b.hex().encode()) if lower else hexline
        out = b""
        for i in range(16):
            out += h(image[i * 64:(i + 1) * 64]) + end
        out += h(bytes(64)) + end
        record = bytes.fromhex("452300020111") + bytes(range(44))
        out += h(record) + b"x" * 28 + end
        out += h(bytes(50)) + b"x" * 28 + end
        ev = bytes.fromhex("0010301 71B020111".replace(" ", "")) * events
        ev += bytes((-len(ev)) % 64)
        for i in range(0, len(ev), 64):
            out += h(ev[i:i + 64]) + end
        out += end + h(bytes.fromhex("3023A9020111") + bytes(44)) + end + end + end
        return out[:cut] if cut else out

    image = bytearray(1024)
    image[281:296] = b"KELVARA SITE 1\x00"
    t = "saved_results_fuzz"
    seed(t, "empty", b"")
    seed(t, "saved", build(bytes(image)))
    seed(t, "lower-case-lf", build(bytes(image), lower=True, end=b"\n"))
    seed(t, "cut-short", build(bytes(image), cut=1500))
    seed(t, "many-events", build(bytes(image), events=20))
    seed(t, "not-hex", b"GG" * 64 + b"\r\n")


def segmented_download():
    t = "segmented_download_fuzz"
    seed(t, "empty", b"")
    # Bytes: the mode (& 3: 0 a block as given, 1 a block built from the
    # digits, 2 an "fget" reply, 3 an "fsiz" reply; 0x04, 0x08 prompts
    # around, 0x10 a negative length), the request and the length (& 0x3F),
    # then the text.
    seed(t, "block", bytes([0, 8, 6]) + b"0123456789ABCDEF" + PROMPT.encode())
    seed(t, "block-lower-case", bytes([0, 4, 4]) + b"deadbeef" + PROMPT.encode())
    seed(t, "block-stray-prompts", bytes([0, 2, 1]) + (PROMPT + "A5F0" + PROMPT + PROMPT).encode())
    seed(t, "block-built", bytes([0x0d, 16, 13]) + b"00112233445566778899aabbccddeeff")
    seed(t, "block-not-hex", bytes([0, 2, 2]) + b"0G1F" + PROMPT.encode())
    seed(t, "fget-reply", bytes([2, 0, 0]) + b"fget 00000000 00000400 KVA_0001.DAT\r\nCONNECTED" + PROMPT.encode())
    seed(t, "fsiz-reply", bytes([3, 0, 0]) + b"fsiz KVA_0001.DAT\r\n0000A3F0" + PROMPT.encode())
    seed(t, "fsiz-error", bytes([3, 0, 0]) + b"fsiz KVA_0001.DAT\r\nFN" + PROMPT.encode())


def settings():
    t = "settings_fuzz"
    # Values cut at NUL, handed to the keys in turn (the port, its speed,
    # address and port, two device names, the modem's use of the server,
    # dial sequence, init, prefix and escape, the download folder, the
    # password, save on exit, and the filters' settings); the last piece is
    # also the secret store's stored text and key file.
    good = ["100", "57600", "10.0.0.5", "2323", "/dev/ttyS0", "/dev/ttyUSB0", "YES", "5551234", "AT&F",
            "ATDT", "+++", "/home/tech/Kelvara", "", "1", "2", "16", "5", "00:05:00", "5551234", "1"]
    seed(t, "empty", b"")
    seed(t, "typical", "\0".join(good))
    bad = ["-1", "999999999999", "not an address", "70000", "../../etc/passwd", "\x01\x02", "MAYBE", "x" * 300,
           "", "", "", "\n", "\xff\xfe", "yes", "-5", "999", "abc", "99:99:99", "*#", "7"]
    seed(t, "out-of-range", "\0".join(bad))
    seed(t, "protected-text", "\0".join(good[:12]) + "\0enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")
    seed(t, "one-value", b"1")


def setup_replies():
    t = "setup_replies_fuzz"
    words = ["iste", "intw", "imsc", "ca1n", "ca2i", "apnn", "ipad", "maca",
             "port", "dhcp", "srvr", "scur", "ipin", "date", "time", "zzzz"]

    def reply(word, s, blank=False):
        return bytes([words.index(word) | (0x10 if blank else 0)]) + s.encode("latin-1") + PROMPT.encode()

    site_line = ("01000300" "0101" "01020F04" "0506" "0102030405060700" "0707" "010203040506"
                 "03840E100001FFFF0000006400020003" "12341234" "001000200030004000500060")
    seed(t, "empty", b"")
    seed(t, "site-events", reply("iste", site_line))
    seed(t, "site-events-cut", reply("iste", site_line[:60]))
    seed(t, "misc-events", reply("imsc", "0F02030E00780E100105"))
    seed(t, "call-number", reply("ca1n", "5" * 50 + "\r\nmore"))
    seed(t, "address", reply("ipad", "192.168.001.180EXTRA"))
    seed(t, "in-use", reply("ipin", "IP IN USE\r\nIP: 10.0.0.1 x\r\nMASK: 255.255.255.0 x"))
    seed(t, "date", reply("date", "02/29/24"))
    seed(t, "refused", reply("scur", "scur?", blank=True))


def setups_view():
    t = "setups_view_fuzz"
    seed(t, "empty", b"")
    seed(t, "bad-values", fixture("setups", "bad_values.img"))
    seed(t, "option-unrecognized", fixture("setups", "opt0_unrecognized.img"))
    seed(t, "all-ones", b"\xff" * 1024)


def site_database():
    t = "site_database_fuzz"
    create = ('CREATE TABLE "Phone Numbers" (Site TEXT(24) NOT NULL COLLATE NOCASE, Number TEXT(48), Notes TEXT);'
              'CREATE UNIQUE INDEX "Index1" ON "Phone Numbers" (Site COLLATE NOCASE);')
    rows = [("North Exchange", "5551234", "front door code at the desk"), ("East", "5559876", ""),
            ("Site With Quote '", "9,5550000", None)]

    def database(script, insert=rows):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "seed.mdb")
            db = sqlite3.connect(path)
            db.execute("PRAGMA page_size = 512")
            db.executescript(script)
            for r in insert:
                db.execute('INSERT INTO "Phone Numbers" (Site, Number, Notes) VALUES (?, ?, ?)', r)
            db.commit()
            db.execute("VACUUM")
            db.close()
            with open(path, "rb") as f:
                return f.read()

    valid = database(create)
    seed(t, "empty", b"")
    seed(t, "sites", valid)
    seed(t, "no-rows", database(create, insert=[]))
    seed(t, "overlong-texts", database(create, insert=[("S" * 300, "5" * 300, "n" * 5000)]))
    seed(t, "view", database('CREATE TABLE t (Site TEXT, Number TEXT, Notes TEXT);'
                             'CREATE VIEW "Phone Numbers" AS SELECT * FROM t;', insert=[]))
    seed(t, "trigger", database(create + 'CREATE TABLE log (x);'
                                'CREATE TRIGGER tr AFTER INSERT ON "Phone Numbers" BEGIN INSERT INTO log VALUES (1); END;'))
    seed(t, "missing-column", database('CREATE TABLE "Phone Numbers" (Site TEXT, Number TEXT);', insert=[]))
    seed(t, "other-table", database("CREATE TABLE sites (name TEXT);", insert=[]))
    # Names another program stored with a NUL inside, as a blob, or both in a
    # table without row ids.
    nul_names = [("SNUL", "111", "n"), ("SNUL\0X", "222", None), (b"BSITE", "444", ""), ("Alpha\0x", "5\0 5", "a")]
    seed(t, "nul-names", database(create, insert=nul_names))
    seed(t, "without-rowid", database('CREATE TABLE "Phone Numbers" (Site TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, '
                                      'Number TEXT, Notes TEXT) WITHOUT ROWID;', insert=nul_names))
    seed(t, "cut-short", valid[:700])
    seed(t, "not-a-database", b"Microsoft Jet DB\x00" + b"\x00" * 200)


def status_reply():
    t = "status_reply_fuzz"

    def reply(mode_lines, extra=()):
        lines = ["", "0001" "02" "00", "301400150311"]
        lines += ["000001" "000002"] + ["0003" "0004"] * 3 + ["000005" "000006"] + ["0007" "0008"] * 3
        lines += ["FFFB" "02" "20"]
        return "\r\n".join(lines + list(mode_lines) + list(extra)).encode()

    seed(t, "empty", b"")
    # First byte: % 3 the framing, bits 2-4 the monitor mode (the poll's
    # sixth character), 0x80 the link up.
    seed(t, "mode0-events", bytes([0x80]) + reply([], ["0010301702011103", "0011301702021103"]))
    seed(t, "mode1", bytes([0x80 | (1 << 2)]) + reply(["1;0000002A;0000;00001E"]))
    seed(t, "mode2-e1", bytes([0x80 | (2 << 2) | 1]) + reply(["5" * 24, "A" * 24]))
    seed(t, "mode3", bytes([0x80 | (3 << 2)]) + reply(["010100", "000000000000", "010100", "000000000000"]))
    seed(t, "mode5", bytes([0x80 | (5 << 2) | 2]) + reply(["00001000", "0003"] + ["FFFFFFFFFF"] * 8))
    seed(t, "link-down-cut", bytes([(4 << 2)]) + reply(["00:01:10", "002A"])[:70])


# ------------------------------------------------------------------ main

def main():
    for make in (au_reader, history_replies, kvb_file, link_session, live_replies, logon_reply, media_keyword,
                 modem_dialogue, pri_capture, pri_filter, print_pages, relay_dialogue, remote_file_replies,
                 reply_fields, saved_results, segmented_download, settings, setup_replies, setups_view,
                 site_database, status_reply):
        make()
    targets = sorted(f[:-4] for f in os.listdir(ROOT) if f.endswith("_fuzz.cpp"))
    missing = [t for t in targets if t not in seeds]
    if missing:
        sys.exit("no seeds for " + ", ".join(missing))
    for target, files in sorted(seeds.items()):
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in sorted(files.items()):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)

if __name__ == "__main__":
    main()
