"""The files the tests make and read: PNG pictures of known colours, and pamphlets in the sentinel
file's layout (a 14-byte header, the opaque block, three zero-ended UTF-8 strings, the checksum, a copy
of the sequence number)."""

import struct
import zlib

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
YELLOW = (255, 255, 0)
MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)


def write_png(path, width, height, row_at):
    """An 8-bit RGB PNG whose row y holds the bytes row_at(y) (R, G, B for each of width pixels)."""
    raw = b"".join(b"\0" + row_at(y) for y in range(height))  # each row unfiltered

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(raw)))
        file.write(chunk(b"IEND", b""))
    return path


def write_halves(path, width, height, left, right):
    """A picture whose left half is one colour and right half another."""
    row = bytes(left) * (width // 2) + bytes(right) * (width - width // 2)
    return write_png(path, width, height, lambda y: row)


def write_solid(path, width, height, colour):
    return write_halves(path, width, height, colour, colour)


def checksum(data):
    """The pamphlet checksum: rotate left by one bit within 16 bits, then add the byte."""
    value = 0
    for byte in data:
        value = (((value << 1) | (value >> 15)) + byte) & 0xFFFF
    return value


def encode_pamphlet(sequence, this_path, hwnd=0, command=None):
    """A sound pamphlet naming this_path, carrying the remote command letter when one is given."""
    header = struct.pack("<HIBBBBBBBB", sequence, hwnd, 0, 0, ord("^") if command else 0,
                         ord(command) if command else 0, 0, 3, 2, 0)
    body = header + b"".join(text.encode() + b"\0" for text in (this_path, "", ""))
    return body + struct.pack("<HH", checksum(body), sequence)


def read_pamphlet(path):
    """{sequence, hwnd, command, this_path} of the pamphlet in a sentinel file, or None when it is
    shorter than a header."""
    with open(path, "rb") as file:
        data = file.read()
    if len(data) < 14:
        return None
    sequence, hwnd, _, _, command, command_char, _, block_size = struct.unpack_from("<HIBBBBBB", data)
    strings = data[11 + block_size:].split(b"\0")
    return {"sequence": sequence, "hwnd": hwnd,
            "command": chr(command_char) if command == ord("^") else None,
            "this_path": strings[0].decode(errors="replace")}
