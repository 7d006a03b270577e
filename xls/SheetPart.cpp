#include "SheetPart.h"

#include "RecordReader.h"
#include "RecordTypes.h"
#include "SheetPartWriter.h"
#include "XlsError.h"

namespace vellorin::xls {

namespace {

constexpr std::uint16_t kWorksheetBof = 0x0010;

} // namespace

SheetPeek PeekSheet(const CompoundFile& file, const SheetEntry& sheet,
                    const std::string& fileName) {
    SheetPeek peek;
    if (sheet.Kind != 0) {
        peek.Worksheet = false;
        return peek;
    }
    RecordReader reader(file, sheet.Offset, fileName, 4096);
    Record record;
    // The protection flag and the dialog flag come before the cells: a few records suffice.
    for (int k = 0; k < 4096 && reader.Next(record); ++k) {
        if (k == 0 && record.Type == RecordType::Bof && Read16(record.Data, 2) != kWorksheetBof) {
            peek.Worksheet = false;
            return peek;
        }
        if (record.Type == RecordType::WsBool && (Read16(record.Data, 0) & 0x0010)) {
            peek.Worksheet = false; // a dialog sheet
        } else if (record.Type == RecordType::Protect) {
            peek.Protected = Read16(record.Data, 0) != 0;
        } else if (record.Type == RecordType::Dimensions || record.Type == RecordType::Eof ||
                   record.Type == RecordType::Row || record.Type == RecordType::Bof) {
            if (record.Type != RecordType::Bof || k > 0) {
                break;
            }
        }
    }
    return peek;
}

namespace {

// A sheet's name in a one-line message: in quotes, its control characters as spaces.
std::string QuotedName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return quoted + "\"";
}

// Hands `handle` every record of the sheet's substream but those of the charts embedded in
// it, and those that `glance` has seen enough of at a look (RecordReader::Glance): they are
// stepped over unread.
template <typename Handle, typename Glance>
void ReadSheetRecords(const CompoundFile& file, const SheetEntry& sheet,
                      const std::string& fileName, Handle&& handle, Glance&& glance) {
    RecordReader reader(file, sheet.Offset, fileName);
    Record record;
    if (!reader.Next(record) || record.Type != RecordType::Bof) {
        throw XlsError(fileName + ": sheet " + QuotedName(sheet.Name) +
                       " does not start with a BOF record");
    }
    int depth = 1;
    RecordReader::Glance look;
    while (depth > 0) {
        if (depth == 1 && reader.Peek(look) && look.Type != RecordType::Bof &&
            look.Type != RecordType::Eof && glance(look)) {
            reader.Skip();
            continue;
        }
        if (!reader.NextJoined(record)) {
            break;
        }
        if (record.Type == RecordType::Bof) {
            ++depth; // an embedded chart's substream
            continue;
        }
        if (record.Type == RecordType::Eof) {
            --depth;
            continue;
        }
        if (depth == 1) {
            handle(record);
        }
    }
}

} // namespace

SheetPartResult WriteSheetPart(const CompoundFile& file, std::shared_ptr<const Globals> globals,
                               std::size_t sheetIndex,
                               std::shared_ptr<const std::vector<std::size_t>> cellXf,
                               const std::string& fileName,
                               const std::function<void()>& forgetFile) {
    const SheetEntry& sheet = globals->Sheets.at(sheetIndex);
    if (sheet.Offset >= file.StreamSize()) {
        throw XlsError(fileName + ": sheet " + QuotedName(sheet.Name) +
                       " starts past the end of the workbook stream");
    }
    // The layout first: in the part it comes before the cells, in the records mostly after.
    auto writer = std::make_shared<SheetPartWriter>(*globals, sheetIndex, *cellXf);
    writer->SetPass(SheetPartWriter::Pass::Layout);
    ReadSheetRecords(
        file, sheet, fileName, [&writer](const Record& r) { writer->Handle(r); },
        [&writer](const RecordReader::Glance& look) { return writer->Glance(look); });
    if (forgetFile) {
        forgetFile();
    }
    if (writer->CellsInRowOrder()) {
        SheetPartResult result = writer->FinishLayout();
        // The writer reads the globals and the cell formats it was made with: they live as
        // long as it is written.
        const auto writeCells = [&file, globals, cellXf, writer, &sheet, fileName,
                                 forgetFile](const PieceSink& pieces) {
            writer->BeginCells(pieces);
            constexpr std::size_t kForgetEvery = std::size_t{8} << 20;
            std::size_t read = 0;
            ReadSheetRecords(
                file, sheet, fileName,
                [&](const Record& r) {
                    writer->Handle(r);
                    writer->PassOnCells();
                    read += r.Data.size() + 4;
                    if (forgetFile && read >= kForgetEvery) {
                        forgetFile();
                        read = 0;
                    }
                },
                [&writer](const RecordReader::Glance& look) { return writer->Glance(look); });
            writer->EndCells();
        };
        // A few pieces are written on the reader's own thread; more on one of their own.
        constexpr std::uint64_t kLeastPiped = std::uint64_t{1} << 20;
        if (result.SizeHint < kLeastPiped) {
            result.Write = writeCells;
        } else {
            result.Write = [writeCells](const PieceSink& sink) { PipePieces(writeCells, sink); };
        }
        return result;
    }
    // Cells out of row order are held, and put in order at the end.
    SheetPartWriter all(*globals, sheetIndex, *cellXf);
    // The substream runs to the next one, or to the end of the stream.
    std::uint64_t end = file.StreamSize();
    for (const SheetEntry& other : globals->Sheets) {
        if (other.Offset > sheet.Offset && other.Offset < end) {
            end = other.Offset;
        }
    }
    all.ReserveCells(end - sheet.Offset);
    ReadSheetRecords(
        file, sheet, fileName, [&all](const Record& r) { all.Handle(r); },
        [](const RecordReader::Glance&) { return false; });
    SheetPartResult result = all.FinishLayout();
    auto xml = std::make_shared<const std::string>(all.Finish());
    result.SizeHint = xml->size();
    result.Write = [xml](const PieceSink& sink) {
        constexpr std::size_t kPiece = 64 * 1024;
        const std::string_view text = *xml;
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            sink(text.substr(at, kPiece));
        }
    };
    return result;
}

} // namespace vellorin::xls
