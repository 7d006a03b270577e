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

SheetPartResult WriteSheetPart(const CompoundFile& file, const Globals& globals,
                               std::size_t sheetIndex, const std::vector<std::size_t>& cellXf,
                               const std::string& fileName) {
    const SheetEntry& sheet = globals.Sheets.at(sheetIndex);
    if (sheet.Offset >= file.StreamSize()) {
        throw XlsError(fileName + ": sheet \"" + sheet.Name +
                       "\" starts past the end of the workbook stream");
    }
    RecordReader reader(file, sheet.Offset, fileName);
    Record record;
    if (!reader.Next(record) || record.Type != RecordType::Bof) {
        throw XlsError(fileName + ": sheet \"" + sheet.Name +
                       "\" does not start with a BOF record");
    }
    SheetPartWriter writer(globals, sheetIndex, cellXf);
    // The substream runs to the next one, or to the end of the stream.
    std::uint64_t end = file.StreamSize();
    for (const SheetEntry& other : globals.Sheets) {
        if (other.Offset > sheet.Offset && other.Offset < end) {
            end = other.Offset;
        }
    }
    writer.ReserveCells(end - sheet.Offset);
    int depth = 1;
    while (depth > 0 && reader.NextJoined(record)) {
        if (record.Type == RecordType::Bof) {
            ++depth; // an embedded chart's substream
            continue;
        }
        if (record.Type == RecordType::Eof) {
            --depth;
            continue;
        }
        if (depth == 1) {
            writer.Handle(record);
        }
    }
    return writer.Finish();
}

} // namespace vellorin::xls
