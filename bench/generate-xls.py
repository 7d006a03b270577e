#!/usr/bin/python3
"""Writes the same workbook as a binary .xls (xlwt, BIFF8) and as an .xlsx (xlsxwriter).

    bench/generate-xls.py OUT.xls OUT.xlsx [ROWS [COLUMNS]]

A ledger at the binary format's limit by default: 65 536 rows of COLUMNS (default 32)
columns, a quarter of the cells formulas, the others strings (shared), numbers and dates,
with a few styles; a second small worksheet comes along. Needs Debian's python3-xlwt and
python3-xlsxwriter (/usr/bin/python3).
"""
import datetime
import random
import sys

import xlsxwriter
import xlwt

WORDS = ["Invoice", "Payment", "Refund", "Transfer", "Fee", "Salary", "Rent", "Interest",
         "Deposit", "Withdrawal", "Adjustment", "Charge"]


def col_name(n):
    name = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


def cell(rnd, row, col):
    """What goes in (row, col): ("s", text), ("n", number), ("d", date) or ("f", formula)."""
    kind = col % 4
    if row == 0:
        return ("s", f"Column {col_name(col)}")
    if kind == 0:
        return ("s", WORDS[rnd.randrange(len(WORDS))])
    if kind == 1:
        return ("n", rnd.randrange(1000000) / 100)
    if kind == 2:
        return ("d", datetime.date(2000, 1, 1) + datetime.timedelta(days=(row * 7 + col) % 9000))
    return ("f", f"{col_name(col - 2)}{row + 1}*2+{col_name(col - 1)}{row + 1}")


def main():
    xls_out, xlsx_out = sys.argv[1], sys.argv[2]
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 65536
    cols = int(sys.argv[4]) if len(sys.argv) > 4 else 32

    book = xlwt.Workbook()
    sheet = book.add_sheet("Ledger")
    head = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_yellow; "
                       "borders: bottom thin")
    money = xlwt.easyxf(num_format_str="#,##0.00")
    date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    package = xlsxwriter.Workbook(xlsx_out, {"constant_memory": True})
    ledger = package.add_worksheet("Ledger")
    x_head = package.add_format({"bold": True, "bg_color": "#FFFFCC", "bottom": 1})
    x_money = package.add_format({"num_format": "#,##0.00"})
    x_date = package.add_format({"num_format": "yyyy-mm-dd"})
    for c in range(cols):
        sheet.col(c).width = 3500
        ledger.set_column(c, c, 3500 / 256)
    rnd = random.Random(1)
    for r in range(rows):
        line = sheet.row(r)
        for c in range(cols):
            kind, value = cell(rnd, r, c)
            if r == 0:
                line.write(c, value, head)
                ledger.write_string(r, c, value, x_head)
            elif kind == "s":
                line.write(c, value)
                ledger.write_string(r, c, value)
            elif kind == "n":
                line.write(c, value, money)
                ledger.write_number(r, c, value, x_money)
            elif kind == "d":
                line.write(c, value, date)
                ledger.write_datetime(r, c, datetime.datetime.combine(value, datetime.time()),
                                      x_date)
            else:
                line.write(c, xlwt.Formula(value))
                ledger.write_formula(r, c, "=" + value, None, 0)
        if r % 1000 == 0:
            sheet.flush_row_data()
    notes = book.add_sheet("Notes")
    notes.write(0, 0, "notes")
    x_notes = package.add_worksheet("Notes")
    x_notes.write_string(0, 0, "notes")
    book.save(xls_out)
    package.close()


if __name__ == "__main__":
    main()
