#!/usr/bin/env python3
"""Writes the configuration-image fixtures (*.img, 1024 bytes) and the text
each one's Setups view must give (*.golden.txt, lines joined by LF).

The layout here is worked out on its own from the report's column rules (it
shares no code with the program), so a drift in either shows as a mismatch.
Run from this folder: python3 make_setups_goldens.py
"""
from decimal import Decimal, ROUND_HALF_EVEN

NAMES = ["None", "Call One", "Call Two", "Both Calls", "Relay Out",
         "Call One and Relay Out", "Call Two and Relay Out", "Both Calls and Relay Out"]


def rnd(x):
    return int(Decimal(x).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))


def action(v):
    return NAMES[v] if 0 <= v <= 7 else ""


def yesno(v):
    return "Yes" if v else " No"


def thr(v):
    return f"{v:,}"


def code(v, words):
    return words[v] if 0 <= v < len(words) else f"({v})"


def ansi(bs):
    s = bytes(bs).decode("cp1252", errors="replace")
    out = []
    for b, ch in zip(bs, s):
        out.append("?" if b < 0x20 or b == 0x7F or b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else ch)
    return "".join(out)


class View:
    def __init__(self, img):
        self.b = img
        self.lines = []

    def text(self, a, z):
        f = self.b[a:z + 1]
        if 0 in f:
            f = f[:f.index(0)]
        return ansi(f)

    def fixed(self, a, z):
        return ansi(self.b[a:z + 1])

    def word(self, k):
        return self.b[k] + 256 * self.b[k + 1]

    def L(self, s=""):
        self.lines.append(s)

    def title(self, t):
        self.L(" " * rnd(Decimal(40) - Decimal(len(t)) / 2) + t)

    def setting(self, label, value):
        self.L(label.ljust(40) + value)

    def enable_header(self):
        self.L(" " * 44 + "--Enabled--" + " " * 8 + "--Operation--")

    def threshold_header(self):
        self.L(" " * 43 + "--Threshold--" + " " * 7 + "--Operation--")

    def alarm(self, label, en, tg, w=47):
        n = action(tg)
        self.L((label.ljust(w) + yesno(en)).ljust(70 - len(n) // 2) + n)

    def always(self, label, tg):
        n = action(tg)
        self.L(label.ljust(47) + "Always" + " " * rnd(Decimal(70) - Decimal(len(n)) / 2 - 53) + n)

    def threshold(self, label, slot):
        v = thr(self.word(768 + 2 * slot))
        n = action(self.b[17 + slot])
        self.L(label.ljust(52 - len(v)) + v + " " * rnd(Decimal(70) - Decimal(len(n)) / 2 - 52) + n)

    def run(self):
        b = self.b
        self.title("--  Miscellaneous Hardware Options  --")
        self.L()
        opt = {ord("1"): ("RJ-45 ETHERNET (OPT 01)", "rj45", "mail"),
               ord("2"): ("WIFI ETHERNET (OPT 02)", "wifi", "mail"),
               ord("3"): ("BLUETOOTH (OPT 03)", None, None),
               ord("4"): ("CELLULAR (GSM) (OPT 04)", "gprs", "tel"),
               ord("5"): ("CELLULAR (CDMA) (OPT 05)", None, "tel"),
               ord("6"): ("RJ-11 MODEM (OPT 06)", None, "tap"),
               ord("0"): ("Unrecognized", None, None)}.get(b[249], ("Unrecognized", None, "mail"))
        self.setting("Serial Number:", self.fixed(251, 256))
        self.setting("Interface Option:", opt[0])
        self.setting("Framing Mode:", code(b[1], ["T1", "E1", "J1"]))
        if b[1] != 1:
            self.setting("Line Code:", code(b[3], ["AMI", "B8ZS", "Auto"]))
        self.setting("Framing Format:", code(b[2], ["Auto", "FAS", "FAS+CRC", "MFAS", "MFAS+CRC"] if b[1] == 1
                                              else ["Auto", "SF", "ESF"]))
        self.setting("Relay Output Mode:", code(b[6], ["Alarm (NC)", "Control (NO)"]))
        if b[6] == 0:
            self.setting("Relay Output Latching:", code(b[5], ["Disabled", "Enabled"]))

        def eth():
            self.setting("Use Dravenholt Server:", "Yes" if b[15] else "No")
            if b[14] == 1:
                self.setting("IP Address:", "Obtained Automatically")
            else:
                self.setting("IP Address:", self.text(620, 635))
                self.setting("IP Mask:", self.text(642, 657))
                self.setting("IP Gateway:", self.text(718, 733))
            self.setting("IP Port Number:", self.fixed(636, 640))

        def head(t):
            self.L(); self.L(); self.title(t); self.L()

        if opt[1] == "rj45":
            head("--  RJ-45 Ethernet Settings  --")
            eth()
        elif opt[1] == "wifi":
            head("--  WIFI Ethernet Settings  --")
            self.setting("MAC Address:", self.fixed(210, 227))
            self.setting("Network Name (SSID):", self.text(658, 690))
            self.setting("Security Mode:", code(b[73], ["None", "WEP64", "WEP128"]))
            if b[73] != 0:
                self.setting("Network Key:", "********" if b[691] else "")
            eth()
        elif opt[1] == "gprs":
            head("--  GPRS Modem Settings  --")
            self.setting("APN or Gateway:", self.text(497, 537))
            self.setting("User Name <login>:", self.text(538, 578))
            self.setting("Password <password>:", "********" if b[579] else "")
        if opt[2]:
            head("--  Call Operation  --")
            for c, name, tap in ((0, "Call One", "Tap"), (1, "Call Two", "TAP")):
                self.L(name)
                num = self.text(306 + 45 * c, 350 + 45 * c)
                pager = self.text(396 + 25 * c, 420 + 25 * c)
                if opt[2] == "tap":
                    self.setting(f"   {tap} Terminal Number:", num)
                    self.setting("   Telephone Number:", pager)
                elif opt[2] == "tel":
                    self.setting("   Telephone Number:", pager)
                else:
                    self.setting("     e-mail Address:", num)
        head("--  Miscellaneous Events  --")
        self.enable_header()
        self.always("Power Failure:", b[16])
        self.always("Event Memory Full:", b[71])
        self.alarm("External Alarm In:", b[63], b[51], 48)
        self.threshold_header()
        self.threshold("15-minute Clock Slips:", 8)
        self.threshold("One Hour Clock Slips:", 9)
        self.L(); self.L()
        lines = ["15-minute Errored Seconds:", "15-minute Severely Errored Seconds:",
                 "15-minute Unavailable Seconds:", "15-minute Excess Zero Seconds:",
                 "One-hour Errored Seconds:", "One-hour Severely Errored Seconds:",
                 "One-hour Unavailable Seconds:", "One-hour Excess Zero Seconds:"]
        paths = [lines[0], lines[1], lines[2], lines[4], lines[5], lines[6]]
        for side, tb, eb, ls, ps in (("Site", 47, 59, [0, 2, 4, 6, 1, 3, 5, 7], [10, 12, 14, 11, 13, 15]),
                                     ("Network", 53, 65, [16, 18, 20, 22, 17, 19, 21, 23], [24, 26, 28, 25, 27, 29])):
            if side == "Network":
                self.L(); self.L()
            self.title(f"--  {side} Events  --")
            self.L()
            self.enable_header()
            for j, lab in zip([0, 1, 2, 3, 5], ["Signal Loss:", "Frame Loss:", "Yellow Alarm:", "Blue Loss:", "B8ZS Detect:"]):
                self.alarm(lab, b[eb + j], b[tb + j])
            head(f"--  {side} Line Thresholds  --")
            self.threshold_header()
            for lab, s in zip(lines, ls):
                self.threshold(lab, s)
            head(f"--  {side} Path Thresholds  --")
            self.threshold_header()
            for lab, s in zip(paths, ps):
                self.threshold(lab, s)
        return self.lines


def put_text(img, at, s, width):
    bs = s.encode("cp1252")[:width]
    img[at:at + len(bs)] = bs


def base_image(opt):
    img = bytearray(1024)
    # bytes the view never reads get noise, to show they stay unread
    for k in range(1024):
        img[k] = (k * 37 + 11) & 0xFF
    for a, z in ((1, 73), (210, 256), (306, 445), (497, 733), (768, 827)):
        img[a:z + 1] = bytes(z - a + 1)
    img[57] = 0xEE  # network slot 4: not read
    img[69] = 0xEE
    img[249] = ord(opt)
    img[1], img[2], img[3], img[5], img[6] = 0, 2, 1, 1, 0
    img[14], img[15] = 0, 1
    img[16], img[71] = 4, 7      # Relay Out at 66 in Always rows; Both Calls and Relay Out
    # targets of every name across the threshold slots, 0-7 in turn
    for i in range(30):
        img[17 + i] = i % 8
    for j in range(6):
        img[47 + j] = (j + 3) % 8
        img[53 + j] = (j + 5) % 8
        img[59 + j] = j % 2
        img[65 + j] = (j + 1) % 2
    img[63], img[51] = 1, 4       # external alarm: Yes, Relay Out at 67
    img[73] = 0
    put_text(img, 210, "00:1A:2B:3C:4D:5E ", 18)
    put_text(img, 251, "012345", 6)
    put_text(img, 306, "alarms@example.net", 45)
    put_text(img, 351, "5551234", 45)
    put_text(img, 396, "5559876", 25)
    put_text(img, 421, "5550000", 25)
    put_text(img, 497, "internet.carrier", 41)
    put_text(img, 538, "kvuser", 41)
    put_text(img, 579, "secret", 41)
    put_text(img, 620, "192.168.1.50", 16)
    put_text(img, 636, "01001", 5)
    put_text(img, 642, "255.255.255.0", 16)
    put_text(img, 658, "SiteNet", 33)
    put_text(img, 691, "0123456789", 27)
    put_text(img, 718, "192.168.1.1", 16)
    values = [0, 3600, 900, 1, 12, 123, 1234, 65535, 100, 3600]
    for i in range(30):
        v = values[i % len(values)]
        img[768 + 2 * i] = v & 0xFF
        img[769 + 2 * i] = v >> 8
    return img


def fixtures():
    f = {}
    f["opt1_t1_static"] = base_image("1")
    img = base_image("1"); img[14] = 1; img[1] = 1; img[2] = 4; img[6] = 1
    f["opt1_e1_dhcp_control"] = img
    img = base_image("2"); img[73] = 0; img[1] = 2; img[3] = 2
    f["opt2_j1_security0"] = img
    img = base_image("2"); img[73] = 2
    f["opt2_security2"] = img
    f["opt3_bluetooth"] = base_image("3")
    img = base_image("4"); img[579:620] = bytes(41)
    f["opt4_gsm_empty_password"] = img
    f["opt4_gsm"] = base_image("4")
    f["opt5_cdma"] = base_image("5")
    f["opt6_modem"] = base_image("6")
    f["opt0_unrecognized"] = base_image("0")
    f["opt7_unrecognized"] = base_image("7")
    img = base_image("7"); img[249] = 0
    f["optzero_unrecognized"] = img
    # values outside the unit's lists, unterminated texts, control characters
    img = base_image("1")
    img[1], img[2], img[6], img[16], img[47] = 9, 7, 5, 200, 8
    img[306:351] = b"x" * 44 + b"y"
    img[351:396] = b"Z" * 45
    img[620:636] = b"10.0.0.1\r\n\x07\x80\x9d\xe9\x00\x00"
    img[251:257] = b"12\x00\x0b45"
    f["bad_values"] = img
    return f


if __name__ == "__main__":
    for name, img in fixtures().items():
        assert len(img) == 1024
        with open(f"{name}.img", "wb") as fh:
            fh.write(img)
        with open(f"{name}.golden.txt", "w", encoding="utf-8", newline="\n") as fh:
            fh.write("\n".join(View(img).run()) + "\n")
