#include "OpenFailure.h"

#include "WorkbookLoader.h"

#include <QDir>
#include <QFile>

namespace vellorin {

namespace {

// A reader's message may end by repeating itself in brackets, as a library's error text
// often does ("... not a zip archive (Not a zip archive)"); the repetition is dropped.
QString WithoutEcho(QString message) {
    if (!message.endsWith(QLatin1Char(')'))) {
        return message;
    }
    const qsizetype open = message.lastIndexOf(QStringLiteral(" ("));
    if (open < 0) {
        return message;
    }
    const QString inner = message.mid(open + 2, message.size() - open - 3);
    if (!inner.isEmpty() && message.left(open).endsWith(inner, Qt::CaseInsensitive)) {
        message.truncate(open);
    }
    return message;
}

} // namespace

QString WhatTheProgramReads() {
    QStringList extensions;
    for (const QString& extension : WorkbookExtensions.split(QLatin1Char(';'))) {
        if (extension != QLatin1String("xml")) {
            extensions << QLatin1Char('.') + extension;
        }
    }
    return QStringLiteral("Vellorin reads %1 and XML Spreadsheet 2003 workbooks.")
        .arg(extensions.join(QStringLiteral(", ")));
}

OpenFailure DescribeOpenFailure(const QString& path, const QString& failure) {
    const QString shown = QDir::toNativeSeparators(path);
    if (!failure.isEmpty()) {
        return {QStringLiteral("The workbook \"%1\" could not be opened.").arg(shown),
                WithoutEcho(failure)};
    }
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(64 * 1024);
    }
    if (file.size() == 0) {
        return {QStringLiteral("%1 is empty.").arg(shown), WhatTheProgramReads()};
    }
    // A 2003 text names its root element early; anything else read as text is no workbook.
    if (head.toLower().contains("<workbook") || head.toLower().contains(":workbook")) {
        // The command-line converter's words for the same case.
        return {QStringLiteral("%1: no worksheets found").arg(shown),
                QStringLiteral("The workbook holds no worksheets.")};
    }
    return {QStringLiteral("%1 is not an Excel workbook.").arg(shown), WhatTheProgramReads()};
}

} // namespace vellorin
