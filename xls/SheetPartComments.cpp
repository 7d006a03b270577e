/*
 * Collects a sheet's cell notes from three kinds of records and writes them as a comments part.
 * ObjectRecord counts charts and pictures from each OBJ, and keeps the object id of an OBJ of the
 * note type in mCommentObject. The TXO that follows stores its text under that id in mNoteTexts.
 * Each NOTE adds a cell, an object id and an author to mNotes. CommentsPart later joins notes to
 * texts by object id, so a TXO must follow its OBJ, but a NOTE may come before or after them.
 */
#include "SheetPartWriter.h"

#include "BiffNames.h"
#include "BiffString.h"
#include "RecordTypes.h"
#include "XmlEscape.h"
#include "XmlString.h"

namespace vellorin::xls {

void SheetPartWriter::ObjectRecord(const Record& record) {
    const std::string_view data = record.Data;
    switch (record.Type) {
    case RecordType::Obj:
        // The first sub-record (ftCmo) names the object's type.
        mCommentObject.reset();
        if (Read16(data, 0) == 0x15) {
            const std::uint16_t type = Read16(data, 4);
            mCharts += type == 5 ? 1 : 0;
            mPictures += type == 8 ? 1 : 0;
            if (type == 0x19) {
                // The id comes from the same sub-record and waits for the TXO that follows.
                mCommentObject = Read16(data, 6);
            }
        }
        break;
    case RecordType::Txo: {
        // The text follows in the CONTINUE records joined to the TXO, then its runs.
        if (!mCommentObject || record.Continues.empty() || data.size() < 14) {
            break;
        }
        BiffString text;
        StringCursor cursor(data, &record.Continues, record.Continues.front());
        if (cursor.ReadCharacters(text, Read16(data, 10))) {
            // A text that cannot be read in full is not stored, and CommentsPart then leaves its
            // note out.
            mNoteTexts[*mCommentObject] = std::move(text.Text);
        }
        mCommentObject.reset();
        break;
    }
    case RecordType::Note: {
        Note note;
        note.Row = Read16(data, 0);
        note.Col = Read16(data, 2);
        note.Object = Read16(data, 6);
        BiffString author;
        StringCursor cursor(data, &record.Continues, 8);
        // A short record, a column past 255 or an unreadable author drops the note.
        if (data.size() >= 8 && note.Col <= 255 && cursor.Read(author)) {
            note.Author = std::move(author.Text);
            mNotes.push_back(std::move(note));
        }
        break;
    }
    default:
        break;
    }
}

// The comments part of the NOTE records whose text was found, with their authors.
std::string SheetPartWriter::CommentsPart() const {
    std::vector<std::string> authors;
    std::map<std::string, std::size_t> authorIds;
    std::string list;
    for (const Note& note : mNotes) {
        const auto text = mNoteTexts.find(note.Object);
        if (text == mNoteTexts.end()) {
            continue;
        }
        // emplace keeps the first id given to an author, so ids run from 0 in the order authors
        // are first met: notes by X, Y, X get authorId 0, 1, 0.
        const auto [author, added] = authorIds.emplace(note.Author, authors.size());
        if (added) {
            authors.push_back(note.Author);
        }
        list += "<comment ref=\"" + A1(note.Row, note.Col) + "\" authorId=\"" +
                std::to_string(author->second) + "\"><text><r><t xml:space=\"preserve\">";
        AppendXmlString(list, text->second);
        list += "</t></r></text></comment>";
    }
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>";
    for (const std::string& author : authors) {
        out += "<author>";
        AppendXmlEscaped(out, author, XmlEscaping::PackagePart);
        out += "</author>";
    }
    out += "</authors><commentList>" + list + "</commentList></comments>";
    return out;
}

} // namespace vellorin::xls
