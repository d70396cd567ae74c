#!/usr/bin/env python3
"""Writes six 57-byte PNG files into the folder given, each a 1 x 1 picture whose
header is followed by one chunk (zTXt, tEXt, iTXt, sCAL, sPLT or pCAL) that declares
the largest length the format allows (2^31 - 1 bytes) but holds none, then the end
chunk. Every checksum is right, so only the declared length is wrong: a reader that
allocates what a chunk declares before reading it allocates 2 GB.

Used by the tests and by bench/huge-chunks.sh; names: huge_<type>_chunk.png."""
import pathlib
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
HUGE_TYPES = [b"zTXt", b"tEXt", b"iTXt", b"sCAL", b"sPLT", b"pCAL"]


def chunk(kind: bytes, data: bytes, declared: int | None = None) -> bytes:
    length = len(data) if declared is None else declared
    return struct.pack(">I", length) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main() -> None:
    folder = pathlib.Path(sys.argv[1])
    header = chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
    for kind in HUGE_TYPES:
        data = SIGNATURE + header + chunk(kind, b"", 0x7FFFFFFF) + chunk(b"IEND", b"")
        (folder / f"huge_{kind.decode()}_chunk.png").write_bytes(data)


if __name__ == "__main__":
    main()
