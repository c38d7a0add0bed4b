#!/usr/bin/env python3
"""Writes the golden PRI text reports of the capture fixtures.

Each report is built here from the report layout alone (heading lines, the
two rules, the frame blocks), from the frames as a text listing: the decode
golden KVA_0001.golden.txt for the binary capture KVA_0001.DAT, and the
text-variant capture KVA_0002.DAT itself. The texts are ASCII, so the UTF-8
report holds the same characters.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CRLF = b"\r\n"


def listing(path):
    """Site line, condensed lines and expanded texts of a text listing."""
    data = open(path, "rb").read()
    lines = data.split(CRLF)
    if data.endswith(CRLF):
        lines.pop()
    site, rest = lines[0], lines[1:]
    condensed, blocks = [], []
    for line in rest:
        if line.startswith(b"FRAME:"):
            blocks.append([])
        if blocks:
            blocks[-1].append(line)
        else:
            condensed.append(line)
    expanded = [b"".join(l + CRLF for l in block) for block in blocks]
    return site, condensed, expanded


def replace_left_to_right(text, old, new):
    out, i = b"", 0
    while True:
        j = text.find(old, i)
        if j < 0:
            return out + text[i:]
        out += text[i:j] + new
        i = j + len(old)


def frame_block(expanded):
    t = expanded.rstrip(b" ")
    t = replace_left_to_right(t, CRLF * 2, CRLF)
    if not t.endswith(CRLF):
        t += CRLF
    t += CRLF + b"-" * 32 + CRLF
    t = replace_left_to_right(t, CRLF * 3, CRLF * 2)
    return t + CRLF


def heading(site, first_expanded):
    parts = first_expanded.split(CRLF)
    line2 = parts[1] if len(parts) > 1 else b""
    first_time = line2[11:19] + b" At " + line2[20:28]
    site = site.strip(b" ").replace(CRLF, b"").replace(b"\r", b"").replace(b"\n", b"")
    return site, first_time


def report(site, condensed, expanded):
    site_name, first_time = heading(site, expanded[0])
    out = CRLF
    out += b" " * 13 + b"Dravenholt, Inc. Kelvara II - Captured PRI ISDN Data" + CRLF
    out += b" " * 24 + b"Site:" + b"  " + site_name.rstrip(b" ") + b" " + CRLF
    out += b" " * 24 + b"First Frame:" + b" " + first_time + CRLF
    out += b" " + CRLF
    out += b"-" * 30 + b" PRI ISDN Condensed " + b"-" * 26 + CRLF
    out += CRLF
    for line in condensed:
        out += line + CRLF
    out += CRLF
    out += b"-" * 31 + b" PRI ISDN Expanded  " + b"-" * 25 + CRLF
    out += CRLF
    for text in expanded:
        out += frame_block(text)
    return out


for source, target in (("KVA_0001.golden.txt", "KVA_0001.report.txt"), ("KVA_0002.DAT", "KVA_0002.report.txt")):
    site, condensed, expanded = listing(os.path.join(HERE, source))
    with open(os.path.join(HERE, target), "wb") as f:
        f.write(report(site, condensed, expanded))
