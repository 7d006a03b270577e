#!/usr/bin/env python3
"""Writes an .xlsx package whose first worksheet part holds about SIZE MB of XML.

    bench/generate-xlsx.py OUT.xlsx SIZE_MB [--formulas]

The worksheet is shaped like a real ledger: shared strings, numbers, dates, booleans, a
formula in one cell of six, styles and a merge; a second small worksheet comes along.
With --formulas a quarter of the cells are formulas, as in a worksheet that computes: a
shared formula group per thousand rows (written once at its anchor, as Excel writes it),
and formulas of their own with relative and absolute references, ranges, functions and a
reference to the second worksheet. The part is streamed into the zip, so the generator
itself needs little memory.
"""
import random
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def col_name(n):
    name = ""
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def ledger_cells(row, rnd, words):
    return (f'<c r="A{row}" s="2"><v>{44000 + row % 3000}</v></c>'
            f'<c r="B{row}" t="s"><v>{rnd.randrange(len(words))}</v></c>'
            f'<c r="C{row}" s="3"><v>{rnd.randrange(100000) / 100}</v></c>'
            f'<c r="D{row}"><v>{rnd.randrange(1000)}</v></c>'
            f'<c r="E{row}"><f>C{row}*D{row}</f><v>0</v></c>'
            f'<c r="F{row}" t="b"><v>{row % 2}</v></c>')


GROUP = 1000  # rows of one shared formula group


def formula_cells(row, rnd, words):
    """Eight cells, two of them formulas: E from a shared group, H a formula of its own."""
    group, offset = divmod(row - 2, GROUP)
    if offset == 0:
        last = row + GROUP - 1
        shared = f'<f t="shared" ref="E{row}:E{last}" si="{group}">C{row}*D{row}+$C$2</f>'
    else:
        shared = f'<f t="shared" si="{group}"/>'
    kind = row % 4
    if kind == 0:
        own = f"SUM($C$2:C{row})"
    elif kind == 1:
        own = f"IF(D{row}&gt;500,E{row}-$D$2,AVERAGE(C{row - 1}:D{row}))"
    elif kind == 2:
        own = f"VLOOKUP(B{row},Notes!$A$1:$B$8,2,FALSE)"
    else:
        own = f"ROUND(G{row}/Notes!$B$1,2)"
    number = rnd.randrange(100000) / 100
    return (f'<c r="A{row}" s="2"><v>{44000 + row % 3000}</v></c>'
            f'<c r="B{row}" t="s"><v>{rnd.randrange(len(words))}</v></c>'
            f'<c r="C{row}" s="3"><v>{number}</v></c>'
            f'<c r="D{row}"><v>{rnd.randrange(1000)}</v></c>'
            f'<c r="E{row}" s="3">{shared}<v>{number * 3}</v></c>'
            f'<c r="F{row}" t="b"><v>{row % 2}</v></c>'
            f'<c r="G{row}"><v>{rnd.randrange(10000)}</v></c>'
            f'<c r="H{row}" s="3"><f>{own}</f><v>{number}</v></c>')


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--formulas"):
        sys.exit("usage: generate-xlsx.py OUT.xlsx SIZE_MB [--formulas]")
    out, size_mb = sys.argv[1], float(sys.argv[2])
    formulas = len(sys.argv) == 4
    cells_of = formula_cells if formulas else ledger_cells
    target = int(size_mb * 1024 * 1024)
    rnd = random.Random(1)
    words = ["Invoice", "Payment", "Refund", "Transfer", "Fee", "Salary", "Rent", "Interest"]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets><sheet name="Ledger" sheetId="1" r:id="rId1"/><sheet name="Notes" sheetId="2" r:id="rId2"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="{REL}/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/><Relationship Id="rId4" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        z.writestr("xl/styles.xml", f'<styleSheet xmlns="{MAIN}"><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts><fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFDDEBF7"/></patternFill></fill></fills><borders count="2"><border/><border><bottom style="thin"/></border></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="4"><xf/><xf fontId="1" fillId="2" borderId="1" applyFont="1" applyFill="1" applyBorder="1"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')
        z.writestr("xl/sharedStrings.xml", f'<sst xmlns="{MAIN}">' + "".join(f"<si><t>{w}</t></si>" for w in words) + "</sst>")
        z.writestr("xl/worksheets/sheet2.xml", f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>notes</t></is></c></row></sheetData></worksheet>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as part:
            head = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="{MAIN}" xmlns:r="{REL}"><cols><col min="1" max="1" width="12" customWidth="1"/><col min="2" max="6" width="15.5" customWidth="1"/></cols><sheetData>'
            part.write(head.encode())
            written = len(head)
            row = 1
            tail = '</sheetData><mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells></worksheet>'
            chunk = []
            while written < target - len(tail):
                if row == 1:
                    cells = f'<c r="A1" s="1" t="s"><v>0</v></c><c r="B1" s="1"/><c r="C1" s="1" t="s"><v>1</v></c>'
                else:
                    cells = cells_of(row, rnd, words)
                text = f'<row r="{row}">{cells}</row>'
                chunk.append(text)
                written += len(text)
                row += 1
                if len(chunk) >= 1000:
                    part.write("".join(chunk).encode())
                    chunk = []
            part.write(("".join(chunk) + tail).encode())


if __name__ == "__main__":
    main()
