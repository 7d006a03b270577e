#include "XlsFixture.h"

#include <gsf/gsf-doc-meta-data.h>
#include <gsf/gsf-meta-names.h>
#include <gsf/gsf-msole-utils.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <stdexcept>

namespace vellorin::test {

std::string U16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value)) + U16(static_cast<std::uint16_t>(value >> 16));
}

std::string F64(double value) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &value, 8);
    return out;
}

std::string Record(std::uint16_t type, const std::string& data) {
    return U16(type) + U16(static_cast<std::uint16_t>(data.size())) + data;
}

std::string BiffText(const std::string& ascii, bool shortCount) {
    std::string out = shortCount ? std::string(1, static_cast<char>(ascii.size()))
                                 : U16(static_cast<std::uint16_t>(ascii.size()));
    return out + '\0' + ascii;
}

std::string WorkbookStream(const std::vector<FixtureSheet>& sheets, const std::string& globals,
                           const std::string& xfs) {
    const std::string bof = [](std::uint16_t kind) {
        return Record(0x0809, U16(0x0600) + U16(kind) + U16(0) + U16(0) + U32(0) + U32(0x0606));
    }(0x0005);
    std::string head = bof + globals;
    head += Record(0x0031, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) +
                               std::string(4, '\0') + BiffText("Arial", true));
    // XF 0: a style; XF 1: a cell format based on it.
    head += Record(0x00E0, U16(0) + U16(0) + U16(0xFFF5) + std::string(14, '\0'));
    head += Record(0x00E0, U16(0) + U16(0) + U16(0x0001) + std::string(14, '\0'));
    head += xfs;
    std::vector<std::string> bodies;
    std::size_t boundSize = 0;
    for (const FixtureSheet& sheet : sheets) {
        boundSize += 4 + 6 + 2 + sheet.Name.size();
        const std::uint16_t kind = sheet.Kind == 2 ? 0x0020 : 0x0010;
        bodies.push_back(
            Record(0x0809, U16(0x0600) + U16(kind) + U16(0) + U16(0) + U32(0) + U32(0x0606)) +
            sheet.Records + Record(0x000A, ""));
    }
    std::size_t offset = head.size() + boundSize + 4;
    std::string bound;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        bound += Record(0x0085, U32(static_cast<std::uint32_t>(offset)) +
                                    std::string(1, static_cast<char>(sheets[k].State)) +
                                    std::string(1, static_cast<char>(sheets[k].Kind)) +
                                    BiffText(sheets[k].Name, true));
        offset += bodies[k].size();
    }
    std::string stream = head + bound + Record(0x000A, "");
    for (const std::string& body : bodies) {
        stream += body;
    }
    return stream;
}

std::string CompoundFileWith(const std::string& stream, const char* streamName,
                             const char* application) {
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(memory);
    GsfOutput* child = gsf_outfile_new_child(ole, streamName, FALSE);
    gsf_output_write(child, stream.size(), reinterpret_cast<const guint8*>(stream.data()));
    gsf_output_close(child);
    g_object_unref(child);
    if (application) {
        GsfDocMetaData* meta = gsf_doc_meta_data_new();
        GValue* value = g_new0(GValue, 1);
        g_value_init(value, G_TYPE_STRING);
        g_value_set_string(value, application);
        gsf_doc_meta_data_insert(meta, g_strdup(GSF_META_NAME_GENERATOR), value);
        GsfOutput* summary = gsf_outfile_new_child(ole, "\005SummaryInformation", FALSE);
        gsf_doc_meta_data_write_to_msole(meta, summary, FALSE);
        gsf_output_close(summary);
        g_object_unref(summary);
        g_object_unref(meta);
    }
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const std::size_t size = static_cast<std::size_t>(gsf_output_size(memory));
    std::string bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
        size);
    g_object_unref(memory);
    return bytes;
}

} // namespace vellorin::test
