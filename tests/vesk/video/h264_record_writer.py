#!/usr/bin/env python3
"""Writes an H.264 clip's data file of frame records from an intra-only Annex B stream (libx264 with
keyint=1, one or more slices a picture), the way the conversion helper lays them out (vesk/video/h264_hw_decoder_format.md).

usage: h264_record_writer.py STREAM.h264 OUT.vcd OFFSETS.txt [ALPHA_WIDTH ALPHA_HEIGHT]

With an alpha size every record carries an alpha plane of that size: rows in the upper half 255, in the
lower half 0, so that a reader can tell top from bottom. OFFSETS.txt receives one record offset a line.
"""
import struct
import sys


def nal_units(data):
    """The NAL units of an Annex B stream, without their start codes."""
    starts = []
    i = 0
    while True:
        i = data.find(b"\x00\x00\x01", i)
        if i < 0:
            break
        starts.append(i + 3)
        i += 3
    units = []
    for n, start in enumerate(starts):
        end = starts[n + 1] - 3 if n + 1 < len(starts) else len(data)
        unit = data[start:end]
        # A four-byte start code leaves its leading zero at the end of the previous unit.
        while unit.endswith(b"\x00") and n + 1 < len(starts):
            unit = unit[:-1]
        units.append(unit)
    return units


def main():
    stream, out_path, offsets_path = sys.argv[1:4]
    alpha = tuple(int(v) for v in sys.argv[4:6]) if len(sys.argv) >= 6 else None
    data = open(stream, "rb").read()
    parameter_sets = b""
    pictures = []  # each a list of slice units
    for unit in nal_units(data):
        kind = unit[0] & 0x1F
        if kind in (7, 8):
            parameter_sets += b"\x00\x00\x00\x01" + unit
        elif kind in (1, 5):
            # first_mb_in_slice is 0 (its first coded bit is 1) for the first slice of a picture.
            if unit[1] & 0x80 or not pictures:
                pictures.append([])
            pictures[-1].append(unit)
    assert parameter_sets and len(parameter_sets) <= 4092, "parameter sets missing or too long"
    offsets = []
    with open(out_path, "wb") as out:
        for index, slices in enumerate(pictures):
            offsets.append(out.tell())
            slice_data = b""
            slice_offsets = b""
            for unit in slices:
                slice_offsets += struct.pack("<I", len(slice_data))
                slice_data += b"\x00\x00\x00\x01" + unit
            header = struct.pack("<10i", 20, 15, index % 20, 0, 0, 0, len(slice_data), len(slices), 1, 1)
            header += b"\x00" * 120
            codec_specific = struct.pack("<I", len(parameter_sets)) + parameter_sets
            codec_specific += b"\x00" * (4096 - len(codec_specific))
            out.write(header + codec_specific + slice_data + slice_offsets)
            if alpha:
                width, height = alpha
                out.write(struct.pack("<ii", width, height))
                out.write((b"\xff" * width) * (height // 2) + (b"\x00" * width) * (height - height // 2))
    with open(offsets_path, "w") as listing:
        listing.write("".join("%d\n" % o for o in offsets))


if __name__ == "__main__":
    main()
