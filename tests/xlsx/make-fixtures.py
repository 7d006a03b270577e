#!/usr/bin/python3
"""Writes the small .xlsx fixtures in tests/xlsx/fixtures with the workbook writers Debian
ships (python3-openpyxl, python3-xlsxwriter). The tests read the committed files; run this
again (with /usr/bin/python3) only to regenerate them.

Some fixtures are a writer's package with one thing taken out or changed afterwards (no
cell references, no dimension, no optional parts), as minimal writers leave them."""

import datetime
import io
import os
import re
import zipfile

import openpyxl
import xlsxwriter
from openpyxl.styles import Font, PatternFill

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

# Fixed timestamps, so that regenerating gives the same bytes.
STAMP = datetime.datetime(2024, 1, 2, 3, 4, 5)


def xlsxwriter_book(name, build, **options):
    path = os.path.join(HERE, name)
    book = xlsxwriter.Workbook(path, options)
    book.set_properties({"created": STAMP})
    build(book)
    book.close()
    return path


def openpyxl_book(name, build):
    book = openpyxl.Workbook()
    book.properties.created = STAMP
    book.properties.modified = STAMP
    build(book)
    path = os.path.join(HERE, name)
    book.save(path)
    rewrite(path, lambda part, data: data)  # fixed times in the archive
    return path


def rewrite(path, change):
    """Rewrites the package at `path`: change(name, bytes) gives new bytes or None to drop."""
    with zipfile.ZipFile(path) as source:
        items = [(info, source.read(info.filename)) for info in source.infolist()]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in items:
            data = change(info.filename, data)
            if data is not None:
                info.compress_type = zipfile.ZIP_DEFLATED
                info.date_time = STAMP.timetuple()[:6]
                target.writestr(info, data)
    with open(path, "wb") as f:
        f.write(out.getvalue())


def inline_strings(book):
    # constant_memory makes xlsxwriter write every text as an inline string.
    sheet = book.add_worksheet("Inline")
    bold = book.add_format({"bold": True, "bg_color": "#FFFF00"})
    sheet.write_string(0, 0, "Name", bold)
    sheet.write_string(0, 1, "Amount", bold)
    sheet.write_string(1, 0, "apples")
    sheet.write_number(1, 1, 2.5)
    sheet.write_formula(2, 1, "=SUM(B2:B2)", None, 2.5)
    sheet.write_formula(3, 0, '=A2&"!"', None, "apples!")  # a t="str" cell


def escapes_and_limits(book):
    sheet = book.add_worksheet("Texts")
    sheet.write_string(0, 0, "line1\r\nline2")
    sheet.write_string(1, 0, "bell\x07 and _x0041_ literally")
    sheet.write_string(2, 0, "x" * 32767)
    sheet.write_number(0, 16383, 1e-05)
    sheet.write_string(1, 16383, "last column")
    sheet.write_number(2, 16383, 1.23456789e22)


def dates_1904(book):
    sheet = book.add_worksheet("Dates")
    day = book.add_format({"num_format": "yyyy-mm-dd"})
    stamp = book.add_format({"num_format": 22})
    sheet.write_datetime(0, 0, datetime.datetime(2024, 2, 29), day)
    sheet.write_datetime(1, 0, datetime.datetime(1999, 12, 31, 18, 30), stamp)
    sheet.write_number(2, 0, -1, day)


def chart_sheet(book):
    sheet = book.add_worksheet("Numbers")
    for i, value in enumerate([3, 1, 4, 1, 5]):
        sheet.write_number(i, 0, value)
    chart = book.add_chart({"type": "column"})
    chart.add_series({"values": "=Numbers!$A$1:$A$5"})
    charts = book.add_chartsheet("Chart")
    charts.set_chart(chart)
    after = book.add_worksheet("After")
    after.write_formula(0, 0, "=SUM(Numbers!A1:A5)", None, 14)


def openpyxl_sheet(book):
    sheet = book.active
    sheet.title = "Typed"
    sheet["A1"] = "Total"
    sheet["A1"].font = Font(bold=True)
    sheet["A1"].fill = PatternFill("solid", fgColor="FFC7CE")
    sheet["B1"] = 0.1
    sheet["B2"] = 1e-05
    sheet["B3"] = True
    sheet["B4"] = "=B1*2"
    sheet["C1"] = datetime.datetime(2024, 2, 29, 13, 45)
    sheet["C1"].number_format = "yyyy-mm-dd hh:mm"
    sheet.merge_cells("A5:C6")
    sheet["A5"] = "merged"
    sheet.column_dimensions["D"].width = 30


def iso_dates(book):
    # openpyxl writes t="d" cells with ISO dates when asked to.
    book.iso_dates = True
    sheet = book.active
    sheet.title = "Iso"
    sheet["A1"] = datetime.datetime(2024, 2, 29, 8, 30)
    sheet["A1"].number_format = "yyyy-mm-dd hh:mm"


def column_number(letters):
    number = 0
    for letter in letters:
        number = number * 26 + ord(letter) - ord("A") + 1
    return number


def without_references(name, data):
    """Drops the dimension, and each r that only repeats where the row or cell stands."""
    if not name.startswith("xl/worksheets/sheet"):
        return data
    text = re.sub(r"<dimension [^>]*/>", "", data.decode("utf-8"))
    state = {"row": 0, "col": 0}

    def drop(match):
        tag, letters, number = match.group(1), match.group(2), int(match.group(3))
        if tag == "<row":
            implied = number == state["row"] + 1
            state["row"], state["col"] = number, 0
        else:
            col = column_number(letters)
            implied = col == state["col"] + 1
            state["col"] = col
        return tag if implied else match.group(0)

    text = re.sub(r'(<row|<c) r="([A-Z]*)([0-9]+)"', drop, text)
    return text.encode("utf-8")


def without_optional_parts(name, data):
    if name in ("xl/styles.xml", "xl/theme/theme1.xml", "docProps/app.xml", "docProps/core.xml"):
        return None
    if name == "xl/_rels/workbook.xml.rels":
        text = data.decode("utf-8")
        text = re.sub(r'<Relationship [^>]*Target="(styles|theme/theme1)\.xml"/>', "", text)
        return text.encode("utf-8")
    if name == "_rels/.rels":
        text = data.decode("utf-8")
        text = re.sub(r'<Relationship [^>]*Target="docProps/[a-z]+\.xml"/>', "", text)
        return text.encode("utf-8")
    return data


def main():
    os.makedirs(HERE, exist_ok=True)
    xlsxwriter_book("xlsxwriter-inline.xlsx", inline_strings, constant_memory=True)
    xlsxwriter_book("xlsxwriter-texts.xlsx", escapes_and_limits)
    xlsxwriter_book("xlsxwriter-1904.xlsx", dates_1904, date_1904=True)
    xlsxwriter_book("xlsxwriter-chartsheet.xlsx", chart_sheet)
    openpyxl_book("openpyxl-typed.xlsx", openpyxl_sheet)
    openpyxl_book("openpyxl-isodates.xlsx", iso_dates)
    bare = openpyxl_book("openpyxl-noreferences.xlsx", openpyxl_sheet)
    rewrite(bare, without_references)
    minimal = xlsxwriter_book("xlsxwriter-nooptional.xlsx", inline_strings)
    rewrite(minimal, without_optional_parts)


if __name__ == "__main__":
    main()
