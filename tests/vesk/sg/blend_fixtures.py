#!/usr/bin/env python3
"""Writes small .blend files, sound and damaged, for the blend reader's tests.

    blend_fixtures.py FOLDER          one file per variant below, named <variant>.blend

The layout written (all numbers little-endian unless the variant says otherwise):

  header (12 bytes)   b"BLENDER", b"-" for 8-byte pointers or b"_" for 4-byte ones, b"v" (little-endian;
                      b"V" big-endian), b"304"
  block header        code (4 bytes, short codes padded with zero bytes: b"OB\\0\\0"), data size (uint32),
                      old address (pointer size), structure index (int32), element count (uint32)
  block data          `size` bytes: `count` elements of the structure, back to back
  b"DNA1" block       the catalogue (written first here; Blender writes it last): b"SDNA", b"NAME", count (int32), zero-ended field names; pad to 4
                      (counted from the start of the file); b"TYPE", count, zero-ended type names; pad;
                      b"TLEN", one uint16 length per type; pad; b"STRC", count, then per structure its type
                      index (uint16), field count (uint16) and per field (type index, name index) as uint16
  b"ENDB" block       ends the file (size 0)

The catalogue below holds the structures the reader asks for, with the field names Blender uses:
ID (name[66] after five pointers), Object, Mesh (the 2.8-era "*mloopuv" pointer included), MVert of the
20-byte form with its normal, MLoop, MPoly, MLoopUV, Camera, Collection, CollectionObject, CollectionChild.

The scene of the sound file: a mesh object "Tri" (one triangle, normals, UVs) parented to the empty "Base",
a camera "Cam" (lens 50, sensor 36 x 24, shift 0.1 / -0.2), an object whose data is a lamp (never a record),
a hidden empty "Ghost", and a collection "Set" holding Tri and Cam with one child collection "Sub".

Variants (damaged or unusual):
  sound       the scene as above
  ptr4        the same scene with 4-byte pointers (20-byte block headers)
  oversize    the last block (the collection "Set") claims 4 GiB - 1 bytes
  short       the file is cut in the middle of the vertex block
  stride      the vertex block's size gives a stride of 8 bytes (positions need 12)
  cyclic      the collection's object list points back to its own first element
  dangling    the collection's second list element names no block
  baddim      the Object field "loc[3]" is spelled "loc[x]"
  nodims      the Object structure has no "loc[3]" field (the position keeps its default)
  badindex    the triangle's loops name vertex 7 of 3, and a polygon runs past the loops
  bigendian   the header says big-endian
  badcatalog  the catalogue's structure count is far beyond the file
  sameaddress the object block "Light" reuses the old address of "Tri", which it replaces, and a second
              catalogue follows the first
"""
import os
import struct
import sys

TYPES = [("char", 1), ("short", 2), ("int", 4), ("float", 4), ("void", 0), ("ID", 0), ("ListBase", 0),
         ("Object", 0), ("Mesh", 0), ("MVert", 0), ("MLoop", 0), ("MPoly", 0), ("MLoopUV", 0), ("Camera", 0),
         ("Collection", 0), ("CollectionObject", 0), ("CollectionChild", 0), ("Lamp", 0)]


def structures(variant):
    loc = "loc[x]" if variant == "baddim" else "loc[3]"
    object_fields = [("ID", "id"), ("void", "*data"), ("Object", "*parent")]
    if variant != "nodims":
        object_fields.append(("float", loc))
    object_fields += [("float", "dloc[3]"), ("float", "size[3]"), ("float", "rot[3]"), ("float", "drot[3]"),
                      ("float", "quat[4]"), ("char", "restrictflag"), ("char", "_pad[3]")]
    return [
        ("ID", [("void", "*next"), ("void", "*prev"), ("ID", "*newid"), ("void", "*lib"), ("void", "*asset_data"),
                ("char", "name[66]"), ("short", "flag")]),
        ("ListBase", [("void", "*first"), ("void", "*last")]),
        ("Object", object_fields),
        ("Mesh", [("ID", "id"), ("MPoly", "*mpoly"), ("MLoop", "*mloop"), ("MLoopUV", "*mloopuv"),
                  ("MVert", "*mvert")]),
        ("MVert", [("float", "co[3]"), ("short", "no[3]"), ("char", "flag"), ("char", "bweight")]),
        ("MLoop", [("int", "v"), ("int", "e")]),
        ("MPoly", [("int", "loopstart"), ("int", "totloop")]),
        ("MLoopUV", [("float", "uv[2]"), ("int", "flag")]),
        ("Camera", [("ID", "id"), ("float", "lens"), ("float", "sensor_x"), ("float", "sensor_y"),
                    ("float", "shiftx"), ("float", "shifty")]),
        ("Collection", [("ID", "id"), ("ListBase", "gobject"), ("ListBase", "children")]),
        ("CollectionObject", [("CollectionObject", "*next"), ("CollectionObject", "*prev"), ("Object", "*ob")]),
        ("CollectionChild", [("CollectionChild", "*next"), ("CollectionChild", "*prev"),
                             ("Collection", "*collection")]),
        ("Lamp", [("ID", "id"), ("float", "energy")]),
    ]


class Writer:
    def __init__(self, variant):
        self.variant = variant
        self.ptr = 4 if variant == "ptr4" else 8
        self.structs = structures(variant)
        self.lengths = dict(TYPES)
        for name, fields in self.structs:  # structure lengths from their fields
            self.lengths[name] = sum(self.field_size(t, n) for t, n in fields)
        self.index = {name: i for i, (name, _) in enumerate(self.structs)}
        self.blocks = []
        self.next_address = 0x1000

    def field_size(self, type_name, name):
        count = 1
        for part in name.split("[")[1:]:
            dim = part.split("]")[0]
            count *= int(dim) if dim.isdigit() else 1
        return count * (self.ptr if name.startswith("*") else self.lengths[type_name])

    def address(self):
        self.next_address += 0x100
        return self.next_address

    def pack_struct(self, name, values):
        out = b""
        for type_name, field in dict(self.structs)[name]:
            size = self.field_size(type_name, field)
            value = values.get(field.split("[")[0].lstrip("*"), None)
            if value is None:
                out += b"\0" * size
            elif field.startswith("*"):
                out += struct.pack("<Q" if self.ptr == 8 else "<I", value)
            elif type_name == "ID":
                out += value
            elif type_name == "ListBase":
                out += struct.pack("<QQ" if self.ptr == 8 else "<II", *value)
            elif type_name == "float":
                vals = list(value) if isinstance(value, (list, tuple)) else [value]
                out += struct.pack("<%df" % (size // 4), *vals[:size // 4])
            elif type_name == "char" and isinstance(value, int):
                out += struct.pack("<B", value) + b"\0" * (size - 1)
            else:
                out += value
        assert len(out) == self.lengths[name], (name, len(out))
        return out

    def id_block(self, code, name):
        return self.pack_struct("ID", {"name": (code[:2] + name.encode()).ljust(66, b"\0")})

    def add(self, code, struct_name, data, count=1, address=None, size=None):
        address = address or self.address()
        self.blocks.append((code.ljust(4, b"\0"), data, address, self.index.get(struct_name, 0), count, size))
        return address

    def catalogue(self):
        names = []
        for _, fields in self.structs:
            for _, n in fields:
                if n not in names:
                    names.append(n)
        type_names = [t for t, _ in TYPES]
        out = b"SDNA" + b"NAME" + struct.pack("<i", len(names)) + b"".join(n.encode() + b"\0" for n in names)
        out = self.pad(out)
        out += b"TYPE" + struct.pack("<i", len(type_names)) + b"".join(t.encode() + b"\0" for t in type_names)
        out = self.pad(out)
        out += b"TLEN" + b"".join(struct.pack("<H", self.lengths[t]) for t in type_names)
        out = self.pad(out)
        count = 0x7FFFFFF0 if self.variant == "badcatalog" else len(self.structs)
        out += b"STRC" + struct.pack("<i", count)
        for name, fields in self.structs:
            out += struct.pack("<HH", type_names.index(name), len(fields))
            for t, n in fields:
                out += struct.pack("<HH", type_names.index(t), names.index(n))
        return out

    def pad(self, out):
        # Alignment counts from the start of the file; the catalogue's data starts at a multiple of 4.
        return out + b"\0" * (-len(out) % 4)

    def header_of(self, code, size, address, sdna, count):
        return code + struct.pack("<I", size) + struct.pack("<Q" if self.ptr == 8 else "<I", address) + \
            struct.pack("<iI", sdna, count)

    def bytes(self):
        endian = b"V" if self.variant == "bigendian" else b"v"
        out = b"BLENDER" + (b"-" if self.ptr == 8 else b"_") + endian + b"304"
        out += self.header_of(b"TEST", 4, 1, 0, 1) + b"\0\0\0\0"
        out += self.header_of(b"REND", 4, 2, 0, 1) + b"\0\0\0\0"
        # The catalogue may stand anywhere; here it comes first, so that a block cut short or claiming more
        # than the file holds leaves a file whose catalogue is still read.
        cat = self.catalogue()
        out += self.header_of(b"DNA1", len(cat), 3, 0, 1) + cat
        cut_at = None
        for code, data, address, sdna, count, size in self.blocks:
            out += self.header_of(code, len(data) if size is None else size, address, sdna, count)
            if code == b"DATA" and sdna == self.index["MVert"] and self.variant == "short":
                cut_at = len(out) + len(data) // 2
            out += data
        if self.variant == "sameaddress":
            out += self.header_of(b"DNA1", 8, 4, 0, 1) + b"SDNANAME"
        out += self.header_of(b"ENDB", 0, 0, 0, 0)
        return out[:cut_at] if cut_at else out


def build(variant):
    w = Writer(variant)
    # Mesh data.
    verts = [((0.0, 0.0, 0.0), (0, 0, 32767)), ((1.0, 0.0, 0.0), (0, 0, -32767)), ((0.0, 1.0, 0.0), (32767, 0, 0))]
    vert_data = b"".join(struct.pack("<3f3hBB", *co, *no, 0, 0) for co, no in verts)
    stride_size = 8 * 3 if variant == "stride" else len(vert_data)
    mvert = w.add(b"DATA", "MVert", vert_data[:stride_size], count=3)
    loops = [(0, 0), (1, 1), (2, 2)] if variant != "badindex" else [(0, 0), (7, 1), (2, 2)]
    mloop = w.add(b"DATA", "MLoop", b"".join(struct.pack("<ii", *l) for l in loops), count=3)
    polys = [(0, 3)] if variant != "badindex" else [(0, 3), (1, 5)]
    mpoly = w.add(b"DATA", "MPoly", b"".join(struct.pack("<ii", *p) for p in polys), count=len(polys))
    uv = w.add(b"DATA", "MLoopUV", b"".join(struct.pack("<2fi", u, v, 0) for u, v in ((0, 0), (1, 0), (0, 1))),
               count=3)
    mesh = w.add(b"ME", "Mesh", w.pack_struct("Mesh", {"id": w.id_block(b"ME", "TriMesh"), "mpoly": mpoly,
                                                        "mloop": mloop, "mloopuv": uv, "mvert": mvert}))
    camera = w.add(b"CA", "Camera", w.pack_struct("Camera", {"id": w.id_block(b"CA", "CamData"), "lens": 50.0,
                                                             "sensor_x": 36.0, "sensor_y": 24.0, "shiftx": 0.1,
                                                             "shifty": -0.2}))
    lamp = w.add(b"LA", "Lamp", w.pack_struct("Lamp", {"id": w.id_block(b"LA", "Sun"), "energy": 1.0}))
    base_address = w.address()
    tri_address = w.address()
    cam_address = w.address()

    def obj(name, data=None, parent=None, loc=(0, 0, 0), rot=(0, 0, 0), flag=0):
        return w.pack_struct("Object", {"id": w.id_block(b"OB", name), "data": data, "parent": parent,
                                        "loc": list(loc), "dloc": [0, 0, 0], "size": [1, 1, 1], "rot": list(rot),
                                        "drot": [0.5, 0, 0], "quat": [1, 0, 0, 0], "restrictflag": flag})

    w.add(b"OB", "Object", obj("Base", loc=(0, 0, 2)), address=base_address)
    w.add(b"OB", "Object", obj("Tri", mesh, base_address, loc=(1, 2, 3), rot=(1.5707963267948966, 0, 0)),
          address=tri_address)
    w.add(b"OB", "Object", obj("Cam", camera), address=cam_address)
    w.add(b"OB", "Object", obj("Light", lamp), address=tri_address if variant == "sameaddress" else None)
    w.add(b"OB", "Object", obj("Ghost", flag=1))
    # Collections: Set holds Tri and Cam (two list elements) and the child Sub.
    sub = w.add(b"GR", "Collection", w.pack_struct("Collection", {"id": w.id_block(b"GR", "Sub"),
                                                                  "gobject": (0, 0), "children": (0, 0)}))
    first, second = w.address(), w.address()
    after_second = first if variant == "cyclic" else (0xDEAD00 if variant == "dangling" else 0)
    w.add(b"DATA", "CollectionObject", w.pack_struct("CollectionObject", {"next": second, "prev": 0,
                                                                          "ob": tri_address}), address=first)
    w.add(b"DATA", "CollectionObject", w.pack_struct("CollectionObject", {"next": after_second, "prev": first,
                                                                          "ob": cam_address}), address=second)
    child = w.add(b"DATA", "CollectionChild", w.pack_struct("CollectionChild", {"next": 0, "prev": 0,
                                                                                "collection": sub}))
    oversize = 0xFFFFFFFF if variant == "oversize" else None
    w.add(b"GR", "Collection", w.pack_struct("Collection", {"id": w.id_block(b"GR", "Set"),
                                                            "gobject": (first, second),
                                                            "children": (child, child)}), size=oversize)
    return w.bytes()


VARIANTS = ["sound", "ptr4", "oversize", "short", "stride", "cyclic", "dangling", "baddim", "nodims", "badindex",
            "bigendian", "badcatalog", "sameaddress"]

if __name__ == "__main__":
    folder = sys.argv[1]
    for variant in VARIANTS:
        with open(os.path.join(folder, variant + ".blend"), "wb") as f:
            f.write(build(variant))
