#pragma once
// What the window says when a file cannot be listed: one line naming what the file is, and
// one saying what the program reads.

#include <QString>

namespace vellorin {

struct OpenFailure {
    QString Text;
    QString Reason;
};

// `failure` is the reader's message, empty when the file was read but held no worksheets;
// the file's first bytes then tell an empty file, a workbook without worksheets and a file
// that is no workbook at all apart.
OpenFailure DescribeOpenFailure(const QString& path, const QString& failure);

// "Vellorin reads .xlsx, ... and XML Spreadsheet 2003 workbooks."
QString WhatTheProgramReads();

} // namespace vellorin
