#include "WorksheetFiles.h"

#include <FileBytes.h>
#include <TWorksheet.h>
#include <WorkbookSource.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <new>
#include <stdexcept>

namespace vellorin {

SavedWorksheets
SaveEveryWorksheet(const QString& path, const QString& folder, const std::atomic<bool>& stop,
                   const std::function<Progress(std::size_t number, std::size_t count)>& progress) {
    const std::string fileName = QFile::encodeName(path).toStdString();
    WorkbookSource source =
        WorkbookSource::Open(FileBytes::Read(fileName, DefaultInputLimit()), fileName);
    const std::vector<std::string> names = source.SheetNames();
    if (names.empty()) {
        throw std::runtime_error(fileName + ": no worksheets found");
    }
    SavedWorksheets saved;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (stop) {
            saved.Stopped = true;
            break;
        }
        const QString file = QString::fromStdString(SheetFileName(i + 1, names[i], "txt"));
        const Progress told = progress ? progress(i + 1, names.size()) : Progress();
        try {
            TWorksheet worksheet;
            // The source stays whole for the worksheets after this one; a translated
            // worksheet is converted as its text is written, never held.
            source.ConvertSheetInto(i, worksheet, told);
            QSaveFile out(QDir(folder).filePath(file));
            bool written = out.open(QIODevice::WriteOnly);
            worksheet.WriteSourceCode([&out, &written](std::string_view piece) {
                written = written && out.write(piece.data(), static_cast<qint64>(piece.size())) ==
                                         static_cast<qint64>(piece.size());
            });
            if (!written || !out.flush() || !out.commit()) {
                throw std::runtime_error(out.errorString().toStdString());
            }
            saved.Written << file;
        } catch (const std::bad_alloc&) {
            saved.Failed << QString::fromStdString(names[i]) +
                                QStringLiteral(": not enough memory");
        } catch (const std::exception& e) {
            saved.Failed << QString::fromStdString(names[i]) + QStringLiteral(": ") +
                                QString::fromUtf8(e.what());
        }
    }
    return saved;
}

} // namespace vellorin
