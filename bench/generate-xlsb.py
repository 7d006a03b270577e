#!/usr/bin/env python3
"""Writes a binary workbook package (.xlsb) whose first worksheet part holds about SIZE MB of
BIFF12 records, and with --xlsx the same workbook as an .xlsx package.

    bench/generate-xlsb.py OUT.xlsb SIZE_MB [--xlsx OUT.xlsx]

The worksheet is shaped like generate-xlsx.py's formula-heavy ledger: shared strings,
numbers, dates, booleans, styles, a merge, and a quarter of the cells formulas: a shared
formula group per thousand rows (written once at its anchor, as Excel writes it) and
formulas of their own with relative and absolute references, ranges, functions and a
reference to the second worksheet. The records are written by this script's own small
writer (the record layouts are those of the public format description); both parts are
streamed into the zip, so the generator itself needs little memory.
"""
import random
import struct
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
WORDS = ["Invoice", "Payment", "Refund", "Transfer", "Fee", "Salary", "Rent", "Interest"]
GROUP = 1000  # rows of one shared formula group


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def rec(kind, data=b""):
    return varint(kind) + varint(len(data)) + data


def wide(text):
    units = text.encode("utf-16-le")
    return struct.pack("<I", len(units) // 2) + units


def cell(col, style=0):
    return struct.pack("<II", col, style)


# Tokens with BIFF12's widths: 4-byte rows, 2-byte columns whose top bits mark relative parts.
def col_field(col, rel_row, rel_col):
    return col | (0x8000 if rel_row else 0) | (0x4000 if rel_col else 0)


def ref(row, col, rel=True, kind=0x44):
    return struct.pack("<BIH", kind, row, col_field(col, rel, rel))


def area(r1, r2, c1, c2, rel1, rel2, kind=0x25):
    return struct.pack("<BIIHH", kind, r1, r2, col_field(c1, rel1, rel1), col_field(c2, rel2, rel2))


def funcvar(count, index):
    return struct.pack("<BBH", 0x42, count, index)


def formula_num(col, style, value, rgce, rgcb=b""):
    return rec(9, cell(col, style) + struct.pack("<dH", value, 0) + struct.pack("<I", len(rgce))
               + rgce + struct.pack("<I", len(rgcb)) + rgcb)


def rk_hundredths(value_cents):
    return struct.pack("<I", ((value_cents << 2) | 0x03) & 0xFFFFFFFF)


def rk_int(value):
    return struct.pack("<I", ((value << 2) | 0x02) & 0xFFFFFFFF)


def row_cells(row, rnd):
    """Row `row` (1-based) as (BIFF12 records, the same row as .xlsx XML)."""
    r = row - 1
    if row == 1:
        binary = (rec(7, cell(0, 1) + struct.pack("<I", 0)) + rec(1, cell(1, 1))
                  + rec(7, cell(2, 1) + struct.pack("<I", 1)))
        xml = '<c r="A1" s="1" t="s"><v>0</v></c><c r="B1" s="1"/><c r="C1" s="1" t="s"><v>1</v></c>'
        return binary, xml
    group, offset = divmod(row - 2, GROUP)
    anchor = row - offset
    word = rnd.randrange(len(WORDS))
    cents = rnd.randrange(100000)
    number = cents / 100
    count = rnd.randrange(1000)
    g = rnd.randrange(10000)
    out = [rec(2, cell(0, 2) + rk_int(44000 + row % 3000)),
           rec(7, cell(1) + struct.pack("<I", word)),
           rec(2, cell(2, 3) + rk_hundredths(cents)),
           rec(2, cell(3) + rk_int(count))]
    # E: the shared group's anchor holds its formula, the others point at the anchor.
    exp = struct.pack("<BI", 0x01, anchor - 1)
    out.append(formula_num(4, 3, number * 3, exp, struct.pack("<I", 4)))
    if offset == 0:
        last = row + GROUP - 1
        shared = ref(r, 2) + ref(r, 3) + b"\x05" + ref(1, 2, False) + b"\x03"
        out.append(rec(427, struct.pack("<IIII", r, last - 1, 4, 4) + struct.pack("<I", len(shared))
                       + shared + struct.pack("<I", 0)))
        fshared = f'<f t="shared" ref="E{row}:E{last}" si="{group}">C{row}*D{row}+$C$2</f>'
    else:
        fshared = f'<f t="shared" si="{group}"/>'
    out.append(rec(4, cell(5) + bytes([row % 2])))
    out.append(rec(2, cell(6) + rk_int(g)))
    kind = row % 4
    if kind == 0:
        tokens = area(1, r, 2, 2, False, True) + funcvar(1, 4)
        own = f"SUM($C$2:C{row})"
    elif kind == 1:
        tokens = (ref(r, 3) + struct.pack("<BH", 0x1E, 500) + b"\x0D" + ref(r, 4)
                  + ref(1, 3, False) + b"\x04" + area(r - 1, r, 2, 3, True, True) + funcvar(1, 5)
                  + funcvar(3, 1))
        own = f"IF(D{row}&gt;500,E{row}-$D$2,AVERAGE(C{row - 1}:D{row}))"
    elif kind == 2:
        tokens = (ref(r, 1) + struct.pack("<BHIIHH", 0x3B, 1, 0, 7, 0, 1)
                  + struct.pack("<BH", 0x1E, 2) + b"\x1D\x00" + funcvar(4, 102))
        own = f"VLOOKUP(B{row},Notes!$A$1:$B$8,2,FALSE)"
    else:
        tokens = (ref(r, 6) + struct.pack("<BHIH", 0x5A, 1, 0, 1) + b"\x06"
                  + struct.pack("<BH", 0x1E, 2) + struct.pack("<BH", 0x41, 27))
        own = f"ROUND(G{row}/Notes!$B$1,2)"
    out.append(formula_num(7, 3, number, tokens))
    xml = (f'<c r="A{row}" s="2"><v>{44000 + row % 3000}</v></c>'
           f'<c r="B{row}" t="s"><v>{word}</v></c>'
           f'<c r="C{row}" s="3"><v>{number}</v></c>'
           f'<c r="D{row}"><v>{count}</v></c>'
           f'<c r="E{row}" s="3">{fshared}<v>{number * 3}</v></c>'
           f'<c r="F{row}" t="b"><v>{row % 2}</v></c>'
           f'<c r="G{row}"><v>{g}</v></c>'
           f'<c r="H{row}" s="3"><f>{own}</f><v>{number}</v></c>')
    return b"".join(out), xml


def colour(rgb=None):
    if rgb is None:
        return struct.pack("<BBhBBBB", 0x00, 0, 0, 0, 0, 0, 0)
    return struct.pack("<BBhBBBB", 0x05, 0, 0, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF)


def styles_part():
    font = lambda weight: rec(43, struct.pack("<HHHHBBBB", 220, 0, weight, 0, 0, 2, 0, 0)
                              + struct.pack("<BBhBBBB", 0x07, 1, 0, 0, 0, 0, 0xFF) + b"\x02"
                              + wide("Calibri"))
    fill = lambda pattern, rgb=None: rec(45, struct.pack("<I", pattern) + colour(rgb) + colour()
                                         + struct.pack("<I", 0) + struct.pack("<5d", 0, 0, 0, 0, 0)
                                         + struct.pack("<I", 0))
    side = lambda style: struct.pack("<BB", style, 0) + colour()
    border = lambda bottom: rec(46, b"\x00" + side(0) + side(bottom) + side(0) + side(0) + side(0))
    xf = lambda parent, fmt, font_, fill_, border_, used: rec(
        47, struct.pack("<HHHHHBBHBB", parent, fmt, font_, fill_, border_, 0, 0, 0x1010, used, 0))
    return (rec(278) + rec(615, struct.pack("<I", 1)) + rec(44, struct.pack("<H", 164) + wide("#,##0.00"))
            + rec(616) + rec(611, struct.pack("<I", 2)) + font(400) + font(700) + rec(612)
            + rec(603, struct.pack("<I", 3)) + fill(0) + fill(17) + fill(1, 0xDDEBF7) + rec(604)
            + rec(613, struct.pack("<I", 2)) + border(0) + border(1) + rec(614)
            + rec(626, struct.pack("<I", 1)) + xf(0xFFFF, 0, 0, 0, 0, 0) + rec(627)
            + rec(617, struct.pack("<I", 4)) + xf(0, 0, 0, 0, 0, 0) + xf(0, 0, 1, 2, 1, 0x1A)
            + xf(0, 14, 0, 0, 0, 0x01) + xf(0, 164, 0, 0, 0, 0x01) + rec(618)
            + rec(619, struct.pack("<I", 1)) + rec(48, struct.pack("<IHBB", 0, 1, 0, 0xFF) + wide("Normal"))
            + rec(620) + rec(279))


def sheet_head():
    return (rec(129) + rec(485, struct.pack("<IHHHBB", 0xFFFFFFFF, 8, 300, 0, 0, 0))
            + rec(390, struct.pack("<I", 2))
            + rec(60, struct.pack("<IIIIH", 0, 0, 12 * 256, 0, 2))
            + rec(60, struct.pack("<IIIIH", 1, 5, int(15.5 * 256), 0, 2)) + rec(391) + rec(145))


def main():
    args = sys.argv[1:]
    xlsx = None
    if len(args) == 4 and args[2] == "--xlsx":
        xlsx = args[3]
        args = args[:2]
    if len(args) != 2:
        sys.exit("usage: generate-xlsb.py OUT.xlsb SIZE_MB [--xlsx OUT.xlsx]")
    out, size_mb = args[0], float(args[1])
    target = int(size_mb * 1024 * 1024)
    rnd = random.Random(1)
    rels = (f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/worksheet" '
            f'Target="worksheets/sheet1.EXT"/><Relationship Id="rId2" Type="{REL}/worksheet" '
            f'Target="worksheets/sheet2.EXT"/><Relationship Id="rId3" Type="{REL}/styles" '
            f'Target="styles.EXT"/><Relationship Id="rId4" Type="{REL}/sharedStrings" '
            f'Target="sharedStrings.EXT"/></Relationships>')
    zb = zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6)
    zx = zipfile.ZipFile(xlsx, "w", zipfile.ZIP_DEFLATED, compresslevel=6) if xlsx else None
    zb.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>')
    zb.writestr("_rels/.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.bin"/></Relationships>')
    zb.writestr("xl/_rels/workbook.bin.rels", rels.replace("EXT", "bin"))
    sheets = (rec(156, struct.pack("<II", 0, 1) + wide("rId1") + wide("Ledger"))
              + rec(156, struct.pack("<II", 0, 2) + wide("rId2") + wide("Notes")))
    externs = rec(353) + rec(357) + rec(362, struct.pack("<I", 2) + struct.pack("<Iii", 0, 0, 0)
                                       + struct.pack("<Iii", 0, 1, 1)) + rec(354)
    zb.writestr("xl/workbook.bin", rec(131) + rec(153, struct.pack("<II", 0, 0) + wide("")) + rec(143)
                + sheets + rec(144) + externs + rec(132))
    zb.writestr("xl/styles.bin", styles_part())
    zb.writestr("xl/sharedStrings.bin", rec(159, struct.pack("<II", len(WORDS), len(WORDS)))
                + b"".join(rec(19, b"\x00" + wide(w)) for w in WORDS) + rec(160))
    zb.writestr("xl/worksheets/sheet2.bin", rec(129) + rec(145) + rec(0, struct.pack("<IIHHBI", 0, 0, 300, 0, 0, 0))
                + rec(6, cell(0) + wide("notes")) + rec(146) + rec(130))
    if zx:
        zx.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        zx.writestr("_rels/.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        zx.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Ledger" sheetId="1" r:id="rId1"/><sheet name="Notes" sheetId="2" r:id="rId2"/></sheets></workbook>')
        zx.writestr("xl/_rels/workbook.xml.rels", rels.replace("EXT", "xml"))
        zx.writestr("xl/styles.xml", f'<styleSheet xmlns="{MAIN}"><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts><fonts count="2"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font><font><b/><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFDDEBF7"/></patternFill></fill></fills><borders count="2"><border/><border><bottom style="thin"/></border></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="4"><xf/><xf fontId="1" fillId="2" borderId="1" applyFont="1" applyFill="1" applyBorder="1"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
        zx.writestr("xl/sharedStrings.xml", f'<sst xmlns="{MAIN}">' + "".join(f"<si><t>{w}</t></si>" for w in WORDS) + "</sst>")
        zx.writestr("xl/worksheets/sheet2.xml", f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>notes</t></is></c></row></sheetData></worksheet>')
    pb = zb.open("xl/worksheets/sheet1.bin", "w", force_zip64=True)
    px = zx.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) if zx else None
    head = sheet_head()
    pb.write(head)
    written = len(head)
    if px:
        px.write(f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><cols><col min="1" max="1" width="12" customWidth="1"/><col min="2" max="6" width="15.5" customWidth="1"/></cols><sheetData>'.encode())
    tail = (rec(146) + rec(177, struct.pack("<I", 1)) + rec(176, struct.pack("<IIII", 0, 0, 0, 1))
            + rec(178) + rec(130))
    row = 1
    chunk_b, chunk_x = [], []
    while written < target - len(tail):
        binary, xml = row_cells(row, rnd)
        binary = rec(0, struct.pack("<IIHHBI", row - 1, 0, 300, 0, 0, 0)) + binary
        chunk_b.append(binary)
        written += len(binary)
        if px:
            chunk_x.append(f'<row r="{row}">{xml}</row>')
        row += 1
        if len(chunk_b) >= 1000:
            pb.write(b"".join(chunk_b))
            chunk_b = []
            if px:
                px.write("".join(chunk_x).encode())
                chunk_x = []
    # The last shared group ends where the rows do.
    pb.write(b"".join(chunk_b) + tail)
    pb.close()
    zb.close()
    if px:
        px.write(("".join(chunk_x) + '</sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells></worksheet>').encode())
        px.close()
        zx.close()


if __name__ == "__main__":
    main()
