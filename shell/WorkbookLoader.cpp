#include "WorkbookLoader.h"

#include <FileText.h>
#include <WorkbookScan.h>

#include <QFile>

namespace vellorin {

LoadedWorkbook LoadWorkbook(const QString& path) {
    WorkbookScan scan =
        ScanWorkbook(WorkbookTextFromBytes(ReadWholeFile(QFile::encodeName(path).toStdString())));
    return {std::move(scan.RawFileText), std::move(scan.Sheets), std::move(scan.SheetNames),
            std::move(scan.RawStyles)};
}

} // namespace vellorin
