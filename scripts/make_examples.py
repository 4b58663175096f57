#!/usr/bin/env python3
"""Writes the example captures in examples/: one short pass of NIMBRA frames (beacons, whole-orbit
data, two small JPEG pictures cut into image chunks, one frame of another length) as a KISS file,
a gr-satellites text dump and a SatNOGS CSV export, each in the form the real tools write.

Standard library only; the output is the same on every run. Usage: make_examples.py [OUT_DIR]
"""

import calendar
import os
import struct
import sys
import time

PASS_START = calendar.timegm((2024, 3, 21, 10, 15, 0))  # reception time of the first frame, UTC
FRAME_GAP = 10  # seconds between frames


# --- A tiny baseline JPEG writer --------------------------------------------------------------
# Grey pictures made of flat 8x8 blocks: every block is its DC coefficient alone, so one Huffman
# table for the DC differences and a one-symbol table (end of block) for the AC part suffice.

DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]  # the standard luminance DC table
DC_VALUES = list(range(12))
AC_BITS = [0, 1] + [0] * 14  # one code of two bits ...
AC_VALUES = [0x00]  # ... for end of block


def huffman_codes(bits, values):
    """Canonical Huffman codes as {symbol: (code, length)}."""
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)  # byte stuffing inside entropy-coded data
                self.acc = self.n = 0

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # pad with one bits
        return bytes(self.out)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def jpeg(blocks):
    """blocks: rows of grey levels 0..255, one per 8x8 block."""
    height, width = len(blocks) * 8, len(blocks[0]) * 8
    dc_codes = huffman_codes(DC_BITS, DC_VALUES)
    ac_codes = huffman_codes(AC_BITS, AC_VALUES)
    bits = BitWriter()
    previous = 0
    for row in blocks:
        for level in row:
            # With a quantiser of 8 the DC coefficient of a flat block is its level - 128.
            dc = level - 128
            diff = dc - previous
            previous = dc
            size = abs(diff).bit_length()
            bits.put(*dc_codes[size])
            if size:
                bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
            bits.put(*ac_codes[0x00])
    return b"".join([
        b"\xFF\xD8",
        segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"),
        segment(0xDB, bytes([0x00]) + bytes([8] * 64)),
        segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0])),
        segment(0xC4, bytes([0x00] + DC_BITS + DC_VALUES)),
        segment(0xC4, bytes([0x10] + AC_BITS + AC_VALUES)),
        segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0])),
        bits.flush(),
        b"\xFF\xD9",
    ])


FONT = {  # 5 x 7 letters, one block per dot
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
    "I": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"],
    "M": ["X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
}


def earth_picture():
    """The name of the satellite over the Earth's limb, 320 x 152 pixels."""
    cols, rows = 40, 19
    blocks = []
    for by in range(rows):
        row = []
        for bx in range(cols):
            # Distance from the centre of a large Earth below the picture.
            dx, dy = bx - cols / 2, by - 70
            r = (dx * dx + dy * dy) ** 0.5
            if r < 58:
                level = 150 - int((58 - r) * 6)  # the lit limb fades towards the ground
            elif r < 59.5:
                level = 225  # thin bright atmosphere
            else:
                level = 18 + (40 if (bx * 7 + by * 13) % 29 == 0 else 0)  # dark sky, a few stars
            row.append(max(0, min(255, level)))
        blocks.append(row)
    for i, letter in enumerate("NIMBRA"):
        for y, line in enumerate(FONT[letter]):
            for x, dot in enumerate(line):
                if dot == "X":
                    blocks[3 + y][2 + i * 6 + x] = 240
    return jpeg(blocks)


def gradient_picture():
    """A test card: a grey ramp, 64 x 48 pixels."""
    return jpeg([[bx * 32 + by * 6 for bx in range(8)] for by in range(6)])


# --- The frames --------------------------------------------------------------------------------

def beacon(n, minute):
    """A 38-byte beacon; bytes 4..29 hold the 23 parameters, the rest is not decoded."""
    f = bytearray(38)
    f[0:4] = b"NB\x01\x00"
    struct.pack_into(">H", f, 4, 1200 + n)  # beacon count
    f[6:9] = bytes([250 - n, 246 - n, 244 - 2 * n])  # solar volts x 16 / 1000: about 4 V
    f[9:13] = bytes([121 + n, 123 + n, 119, 118])  # EPS temperatures + 100
    f[13], f[14] = 1, 3  # boot cause, battery mode
    f[15] = 38 - minute  # solar current / 10 mA
    f[16] = 12 + n % 3  # system input current / 16 mA
    f[17] = 240 - n  # battery voltage x 34 / 1000: about 8.1 V
    f[18] = 127 + n  # radio PA temperature + 100
    struct.pack_into(">HH", f, 19, 0xDB00 + n, 0xC000 + 2 * n)  # TX and RX counts (KISS escapes)
    f[23], f[24] = 124, 125  # OBC temperatures + 100
    f[25] = 3 + n % 2  # angular velocity
    f[26:29] = bytes([35 + n, 48, 61 - n])  # magnetic field x 6 / 10 uT
    f[29] = 2  # main axis of rotation
    f[30:38] = b"\x00\x00\x00\x00\xC0\xFF\xEE\x00"
    return bytes(f)


def wod(n, onboard_time):
    """A 96-byte WOD frame: the on-board time at bytes 4..7, 42 signed 16-bit values from 8 on."""
    values = [
        4100 - 20 * n, 4060 - 20 * n, 3990 - 20 * n,  # solar volts in mV
        21 + n, 22 + n, 20 + n, 17,  # regulator and battery temperatures
        1, 3, 310 - 15 * n, 205, 8120 - 5 * n, 57,  # boot cause, mode, currents, mV, boot count
        281 + n, 3301 + n, 3120 + 2 * n, -97 - n, 0, 12,  # radio: PA temp x 10, counts, dBm
        235, 241,  # OBC temperatures x 10
        120 - 40 * n, -85 + 30 * n, 12,  # gyro x 100 deg/s
        -23 + 2 * n, 17, 41 - n,  # magnetic field
        102, 98, 0,  # solar currents
        215, 197, -42, -65, 182, -130,  # solar panel temperatures x 10
        310, 288, 0, 0, 145, 0,  # sun sensors in mA
    ]
    assert len(values) == 42
    f = bytearray(b"NW\x02\x00") + struct.pack(">I", onboard_time)
    f += struct.pack(">42h", *values) + b"\x00\x00\xC0\xDB"
    assert len(f) == 96
    return bytes(f)


def image_frames(picture):
    """138-byte image frames: chunk number at bytes 4..5, 128 bytes of the picture from 6 on."""
    frames = []
    for number in range(0, (len(picture) + 127) // 128):
        chunk = picture[number * 128:(number + 1) * 128].ljust(128, b"\x00")
        frames.append(b"NI\x03\x00" + struct.pack(">H", number) + chunk + b"\x00\x00\x00\x00")
    return frames


def pass_frames():
    """The frames of the pass in the order they were received."""
    earth, card = image_frames(earth_picture()), image_frames(gradient_picture())
    assert len(earth) >= 3 and len(card) >= 1
    frames = [beacon(0, 0), wod(0, PASS_START - 300)]
    frames += earth[:2] + [beacon(1, 1)] + earth[2:4] + [wod(1, PASS_START - 240)] + earth[4:]
    frames += [beacon(2, 2), bytes(range(0x30, 0x30 + 20))]  # a 20-byte frame: logged, not decoded
    frames += card  # its chunk 0 ends the first picture
    frames += [wod(2, PASS_START - 180), beacon(3, 3), beacon(4, 4)]
    times = [PASS_START + FRAME_GAP * i for i in range(len(frames))]
    return list(zip(times, frames))


# --- The three capture formats -----------------------------------------------------------------

def kiss_escape(data):
    return data.replace(b"\xDB", b"\xDB\xDD").replace(b"\xC0", b"\xDB\xDC")


def kiss_file(frames):
    """As gr-satellites' KISS writer: before each data frame a time frame (command 9) holding
    the reception time as 8 bytes of big-endian milliseconds since 1970, UTC."""
    out = bytearray()
    for i, (t, frame) in enumerate(frames):
        millis = t * 1000 + (i * 37) % 1000
        out += b"\xC0\x09" + kiss_escape(struct.pack(">Q", millis)) + b"\xC0"
        out += b"\xC0\x00" + kiss_escape(frame) + b"\xC0"
    return bytes(out)


def utc_text(t):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(t))


def text_file(frames):
    """As gr-satellites' time stamp block before GNU Radio 3.10's PDU printer (LF line ends)."""
    lines = []
    for t, frame in frames:
        lines += [
            utc_text(t),
            "message_debug :info: The `print_pdu` port is deprecated and will be removed; "
            "forwarding to `print`.",
            "***** VERBOSE PDU DEBUG PRINT ******",
            "((transmitter . generic FSK))",
            "pdu length = %10d bytes" % len(frame),
            "pdu vector contents = ",
        ]
        for offset in range(0, len(frame), 16):
            row = frame[offset:offset + 16]
            lines.append("%04x: " % offset + "".join("%02x " % b for b in row))
        lines.append("*" * 36)
    return ("\n".join(lines) + "\n").encode("ascii")


def satnogs_file(frames):
    """As the SatNOGS database's frame export: time|HEX, newest frame first, CR LF."""
    rows = ["%s|%s\r\n" % (utc_text(t), frame.hex().upper()) for t, frame in reversed(frames)]
    return "".join(rows).encode("ascii")


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    os.makedirs(out_dir, exist_ok=True)
    frames = pass_frames()
    for name, data in [("pass_kiss.kss", kiss_file(frames)),
                       ("pass_grsat.txt", text_file(frames)),
                       ("pass_satnogs.csv", satnogs_file(frames))]:
        path = os.path.join(out_dir, name)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (path, len(data)))


if __name__ == "__main__":
    main()
