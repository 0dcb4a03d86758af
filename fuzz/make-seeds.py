#!/usr/bin/env python3
"""Writes the committed seed corpus of the fuzz targets (fuzz/corpus/<target>/). Run from anywhere;
the seeds are small, valid inputs that reach deep into each reader, so the fuzzer starts there."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    path = os.path.join(HERE, "corpus", target, name)
    with open(path, "wb") as f:
        f.write(data)


# ---- package: one stub-offset byte, then the package ----
def fixed(s, n):
    b = s.encode("cp1251")[: n - 1]
    return b + b"\0" * (n - len(b))


def ltext(s):
    b = s.encode("cp1251") + b"\0"
    return struct.pack("<H", len(b)) + b


def header(mode, thumbs, counts, description="A mod"):
    d = description.encode("cp1251") + b"\0"
    h = fixed("Test mod", 255) + struct.pack("<H", len(d)) + d + fixed("Admiral", 24)
    h += fixed("author", 100) + fixed("mail", 100) + fixed("site", 255) + fixed("conv", 100) + fixed("up", 100)
    h += struct.pack("<bH", mode, thumbs) + struct.pack("<6H", *counts)
    return h


def toolbars(a=b"A", b=b"B"):
    return struct.pack("<I", len(a)) + a + struct.pack("<I", len(b)) + b


put("package", "empty", b"\0" + header(1, 0, [0] * 6) + toolbars(b"", b""))
body = b"jpg\0" + struct.pack("<I", 3) + b"pic"
body += ltext("models\\gta3.img") + struct.pack("<I", 5) + fixed("admiral.dff", 24) + b"model"
body += ltext("models\\gta3.img") + fixed("infernus.txd", 24)
body += ltext("data\\note.txt") + struct.pack("<I", 4) + b"note" + b"\1"
body += ltext("data\\old.txt")
rule = struct.pack("<HH", 0, 0) + ltext("admiral,") + ltext("admiral, x")
body += ltext("data\\carmods.dat") + struct.pack("<H", 2) + rule + struct.pack("<HH", 2, 3) + ltext("a") + struct.pack("<H", 0)
body += b"\2" + ltext("1,1")
put("package", "every-section", b"\2" + b"MZ" + header(1, 1, [1, 1, 1, 1, 1, 1]) + body + toolbars())
# The same with a length-prefixed entry name (game row 3) and an uninstaller's mode byte.
body3 = ltext("models\\gta3.img") + struct.pack("<I", 2) + ltext("admiral.dff") + b"mm"
put("package", "uninstaller-row3", b"\0" + header(2, 0, [1, 0, 0, 0, 0, 0]) + body3 + toolbars())
# A 24-byte entry name without a terminator.
body24 = ltext("models\\gta3.img") + struct.pack("<I", 1) + b"abcdefghijklmnopqrst.dff" + b"x"
put("package", "name-24", b"\0" + header(1, 0, [1, 0, 0, 0, 0, 0]) + body24 + toolbars())


# ---- img: [operation script][archive][script length][op count][in place][game row] ----
def archive(entries, data_sector=1, sectors=None):
    n = len(entries)
    out = bytearray(b"VER2" + struct.pack("<I", n))
    blocks = []
    sector = data_sector
    for name, data in entries:
        size = (len(data) + 2047) // 2048
        out += struct.pack("<II", sector, size) + fixed(name, 24) if len(name) < 24 else struct.pack("<II", sector, size) + name.encode()
        blocks.append((sector, data))
        sector += size
    total = (sector if sectors is None else sectors) * 2048
    out += b"\0" * (total - len(out))
    for s, d in blocks:
        out[s * 2048 : s * 2048 + len(d)] = d
    return bytes(out)


def img_seed(script, arc, ops, in_place, game2=True):
    return bytes(script) + arc + bytes([len(script), ops, 1 if in_place else 0, 1 if game2 else 0])


script = bytes(range(0, 48, 3))
put("img", "two-entries", img_seed(script, archive([("admiral.dff", b"m" * 3000), ("admiral.txd", b"t" * 100)]), 5, False))
put("img", "full-directory", img_seed(script, archive([("e%02d.dff" % i, b"") for i in range(62)] + [("last.dff", b"x")]), 4, True))
put("img", "name-24", img_seed(script, archive([("abcdefghijklmnopqrstuvwx", b"y" * 2048)]), 3, False))
put("img", "empty", img_seed(script, b"VER2" + b"\0" * 4, 3, False))

# ---- text_edit: free-form; the control values come from the end of the input ----
put("text_edit", "handling", b"data\\handling.cfg\0ADMIRAL\0ADMIRAL 1650.0 3851.4\r\nADMIRAL2 x\r\n; comment\r\n\r\n" + bytes([0, 1, 2, 3, 1, 0]))
put("text_edit", "carcols", b"car\r\nadmiral, 1,1\r\ncar4\r\nsqualo, 2,2\r\nend\r\nmods\r\nadmiral,\tnto_b_l\r\n" + bytes([2, 1, 1, 5, 0, 1]))
put("text_edit", "rules", b"admiral,\0admiral, x\0\nB\0X\0line A\r\nline B\r\nline C" + bytes([0, 3, 1, 2, 0, 3, 1, 1]))

# ---- manifest ----
with open(os.path.join(HERE, "..", "examples", "sample-mod", "mod.json"), "rb") as f:
    sample = f.read()
sample = sample.replace(b"pictures/1.jpg", b"pic.jpg").replace(b'"pictures/2.jpg", "pictures/3.jpg", "pictures/4.jpg"', b'"pic.jpg"')
sample = sample.replace(b"files/admiral.dff", b"model.dff").replace(b"files/admiral.txd", b"empty.txt")
sample = sample.replace(b"files/sample-note.txt", b"empty.txt")
put("manifest", "sample", sample)
put("manifest", "small", b'{"mod_name": "m", "img_removes": [{"archive": "models/gta3.img", "name": "a.dff"}],'
    b' "file_deletes": ["data/x.txt"], "toolbar_a": "empty.txt"}')
put("manifest", "rules", b'{"mod_name": "m", "text_edits": [{"path": "data/carcols.dat", "rules": ['
    b'{"match": 1, "action": 3, "pattern": "car", "new_text": "admiral, 1,1"},'
    b'{"match": "contains", "action": "delete"}]}], "settings_lines": [{"file_type": 3, "text": "x"}],'
    b' "file_copies": [{"path": "a/b.txt", "file": "empty.txt", "delete_on_uninstall": 255}]}')

# ---- model: one control byte (the kind for the verdicts, pulled or in memory), then the file ----
SA = 0x1803FFFF


def chunk(kind, body, stamp=SA):
    return struct.pack("<III", kind, len(body), stamp) + body


def model_seed(control, data):
    return bytes([control]) + data


frame = struct.pack("<I", 2) + (struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0) + struct.pack("<iI", -1, 0)) * 2
frames = chunk(0x0E, chunk(0x01, frame) + chunk(0x03, chunk(0x0253F2FE, b"car")) + chunk(0x03, chunk(0x0253F2FE, b"chassis_dummy")))
texture = chunk(0x06, chunk(0x01, b"\x02\x11\0\0") + chunk(0x02, b"paint\0\0\0") + chunk(0x02, b"\0\0\0\0") + chunk(0x03, b""))
material = chunk(0x07, chunk(0x01, b"\0" * 28) + texture + chunk(0x03, b""))
geometry = chunk(0x0F, chunk(0x01, b"\0" * 16) + chunk(0x08, chunk(0x01, struct.pack("<Ii", 1, -1)) + material) + chunk(0x03, b""))
col3 = b"COL3" + struct.pack("<I", 112) + fixed("car", 22) + struct.pack("<H", 0) + b"\0" * 88
clump = chunk(0x10, chunk(0x01, struct.pack("<III", 1, 0, 0)) + frames
              + chunk(0x1A, chunk(0x01, struct.pack("<I", 1)) + geometry)
              + chunk(0x14, chunk(0x01, struct.pack("<IIII", 0, 0, 5, 0)) + chunk(0x03, b""))
              + chunk(0x03, chunk(0x0253F2FA, col3)))
put("model", "vehicle-clump", model_seed(0, clump + b"\0" * 40))
put("model", "vehicle-clump-pulled", model_seed(4, clump))


def native(platform, name):
    if platform == 0x00325350:  # PlayStation 2: the names are chunks of their own
        body = chunk(0x01, struct.pack("<II", platform, 0)) + chunk(0x02, name + b"\0") + chunk(0x02, b"\0") \
            + chunk(0x01, chunk(0x01, b"\0" * 64) + chunk(0x01, b"\0" * 16))
    else:
        raster = struct.pack("<II", platform, 0x1102) + fixed(name.decode(), 32) + fixed("", 32)
        raster += struct.pack("<IIHHBBBB", 0x200, 0x31545844, 4, 4, 16, 1, 4, 8) + struct.pack("<I", 8) + b"\0" * 8
        body = chunk(0x01, raster)
    return chunk(0x15, body + chunk(0x03, b""))


put("model", "textures-pc", model_seed(1, chunk(0x16, chunk(0x01, struct.pack("<HH", 2, 2)) + native(9, b"paint") + native(8, b"glass") + chunk(0x03, b""))))
put("model", "textures-ps2", model_seed(1, chunk(0x16, chunk(0x01, struct.pack("<HH", 1, 6)) + native(0x00325350, b"paint") + chunk(0x03, b""))))
put("model", "collision", model_seed(2, col3 + b"COL2" + struct.pack("<I", 112) + fixed("other", 22) + b"\0" * 90))


# A geometry with its vertices, laid out without the lighting floats of versions before 3.4 but
# stamped as GTA III's; a clump whose own size claims more than its chunks fill.
def solid_clump(stamp):
    data = struct.pack("<IIII", 0x0001001E, 2, 4, 1) + b"\x11" * 64 + b"\0" * 16 + struct.pack("<II", 1, 1) + b"\x22" * 96
    solid = chunk(0x0F, chunk(0x01, data, stamp) + chunk(0x08, chunk(0x01, struct.pack("<I", 0), stamp), stamp)
                  + chunk(0x03, b"", stamp), stamp)
    return chunk(0x10, chunk(0x01, struct.pack("<III", 0, 0, 0), stamp)
                 + chunk(0x1A, chunk(0x01, struct.pack("<I", 1), stamp) + solid, stamp) + chunk(0x03, b"", stamp), stamp)


put("model", "geometry-restamped", model_seed(0, solid_clump(0x0800FFFF)))
overclaimed = bytearray(solid_clump(SA))
struct.pack_into("<I", overclaimed, 4, len(overclaimed) + 500)
put("model", "clump-overclaimed", model_seed(4, bytes(overclaimed) + b"\0" * 100))


# ---- mod_archive: one control byte (the limits), then a zip ----
import io
import zipfile


def zip_seed(control, members, compression=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return bytes([control]) + buf.getvalue()


def cp866_name(s):
    # zipfile writes a name that is not ASCII as UTF-8 with the flag, so a DOS zip's name is put in
    # the place of an ASCII one of the same length, which had no flag.
    return s.encode("cp866")


os.makedirs(os.path.join(HERE, "corpus", "mod_archive"), exist_ok=True)
put("mod_archive", "nested-deflate", zip_seed(0, [("models/", b""), ("models/car.dff", b"model" * 50),
                                                  ("readme.txt", "Машина".encode("utf-8"))]))
put("mod_archive", "stored", zip_seed(0, [("a.txt", b"hello"), ("b/c.txt", b"")], zipfile.ZIP_STORED))
put("mod_archive", "bzip2", zip_seed(0, [("data.txt", b"line\n" * 200)], zipfile.ZIP_BZIP2))
put("mod_archive", "lzma", zip_seed(0, [("data.txt", b"line\n" * 200)], zipfile.ZIP_LZMA))
put("mod_archive", "utf8-name", zip_seed(0, [("Жигули/прочти.txt", b"x")], zipfile.ZIP_STORED))
dos = zip_seed(0, [("AAAAAA/BBBBBB.txt", b"x")], zipfile.ZIP_STORED)
put("mod_archive", "cp866-name", dos.replace(b"AAAAAA/BBBBBB", cp866_name("Машины/Жигули")))
put("mod_archive", "bomb", zip_seed(6, [("zeros.bin", b"\0" * 200000)]))
