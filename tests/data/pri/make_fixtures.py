#!/usr/bin/env python3
"""Writes the PRI capture-file fixtures of the decoder tests.

KVA_0001.DAT: a binary capture of a short call with S, U and TEI-management
frames, a maintenance message, unusual directions and frame numbers, and a
last record cut short by the end of the file. Its decode is kept in
KVA_0001.golden.txt (refresh with KELVARA_UPDATE_GOLDEN=1 and review).
KVA_0002.DAT: the same kind of capture as a text-variant listing.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def bcd(v):
    return ((v // 10) % 10) << 4 | (v % 10)


def record(number, direction, t, lapd_hex):
    lapd = bytes.fromhex(lapd_hex.replace(" ", ""))
    mo, d, y, h, mi, s, hs = t
    head = bytes([11 + len(lapd), direction, bcd(hs), bcd(s), bcd(mi), bcd(h), bcd(d), bcd(mo), bcd(y),
                  bcd(number % 100), bcd(number // 100)])
    return head + lapd


def t(s, hs):
    return (3, 9, 11, 12, 34, s, hs)


frames = [
    record(1, 1, t(1, 0), "02 01 01 0B"),                            # RR, final bit
    record(2, 1, t(1, 5), "02 01 7F"),                               # SABME, poll
    record(3, 2, t(1, 7), "00 01 73"),                               # UA, final
    record(4, 1, t(2, 0), "FC FF 03 0F 12 34 01 7F"),                # TEI management (UI)
    record(5, 2, t(3, 12), "00 01 02 00  08 02 00 01 05  04 03 80 90 A2  18 03 A9 83 97"
                           "  6C 0C 21 83 39 30 38 35 35 35 30 31 32 33"
                           "  70 08 81 39 37 33 37 37 37 38  28 06 B1 41 43 20 4D 45"),  # SETUP
    record(6, 1, t(3, 40), "02 01 02 02  08 02 80 01 02  18 03 A9 83 97"),  # CALL PROCEEDING
    record(7, 1, t(9, 99), "02 01 04 02  08 02 80 01 01  1E 02 82 88"),     # ALERTING
    record(1234, 1, t(15, 1), "02 01 06 02  08 02 80 01 07  18 03 A9 83 97"),  # CONNECT
    record(1235, 2, t(15, 9), "00 01 04 08  08 02 00 01 0F"),                  # CONNECT ACK
    record(1236, 0, t(40, 50), "02 01 0A 08  08 02 00 01 45  08 02 82 90"),    # DISCONNECT, direction 0
    record(1237, 3, t(41, 0), "02 01 0C 0A  08 02 80 01 4D  08 03 82 90 05"),  # RELEASE, direction 3
    record(1238, 2, t(41, 20), "00 01 0E 0C  08 02 00 01 5A"),                 # RELEASE COMPLETE
    record(1239, 1, t(42, 0), "02 01 0E 10  08 00 7D  08 02 80 95  14 01 19"), # STATUS, no call reference
    record(1240, 1, t(43, 0), "02 01 10 0F  03 02 80 01 0F  01 01 C1  18 03 A9 83 81"),  # SERVICE
    record(1241, 2, t(44, 0), "00 01 05 0F"),                                  # RNR
    record(1242, 1, t(44, 50), "02 01 12 0E  08 02 00 02 05  04 04 88 90 21 8F  18 04 E9 81 83 85"
                               "  20 07 05 A1 30 32 38 38 21  78 05 A1 30 32 38 38"
                               "  73 08 21 80 81 C0 81 35 36 37  76 04 41 A3 39 39"),  # SETUP, data call
    record(1243, 2, t(45, 0), "00 01 0E 14  08 02 80 02 62"
                               "  1C 12 9F 8B 01 00 A1 0C 02 01 01 02 01 00 80 04 41 42 43 44"),  # FACILITY
    record(1244, 1, t(45, 10), "02 01 14 10  08 02 00 00 46  18 05 A1 93 00 00 07  79 01 80"),  # RESTART
]
last = record(1245, 1, t(45, 0), "02 01 12 0E  08 02 80 01 05  04 03 80 90 A2")
data = b"  Main Street PBX  \r\n" + b"".join(frames) + last[:-3]     # the last record is cut short

with open(os.path.join(HERE, "KVA_0001.DAT"), "wb") as f:
    f.write(data)

text = (b"Main Street PBX\r\n"
        b"   1   NETWORK  RR\r\n"
        b"   2   SITE     SETUP         5\r\n"
        b"   3   NETWORK  UA\r\n"
        b"FRAME: 1      SRC: From Network\r\n"
        b"     RR\r\n"
        b"FRAME: 2      SRC: From Site\r\n"
        b"M05: SETUP\r\n"
        b"FRAME: 3      SRC: From Network\r\n"
        b"     UA\r\n")
with open(os.path.join(HERE, "KVA_0002.DAT"), "wb") as f:
    f.write(text)
