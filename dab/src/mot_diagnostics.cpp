// Diagnostics of the MOT data path for the bench: the data-group headers as
// tables, the content type of a MOT header and the files under reception.
#include "data_group.h"
#include "dab_log.h"
#include "mot_files.h"

namespace {

// Horizontal rule printed under every table.
const char* const kRule = "====================================";

// The MOT content types and their subtypes; a null name ends a list.
struct ContentType {
    const char* name;
    // Twelve slots fit the longest list, audio, which has 11 names plus the null that ends it.
    const char* subtypes[12];
};

// The array index is the MOT content type number, from 0 (general data) to 6 (system). Types 7 and
// 63 have no row here and are handled by contentIdentification.
const ContentType kContentTypes[] = {
    {"general data", {"object transfer", "MIME/HTTP", nullptr}},
    {"text", {"ASCII", "ISO latin 1", "HTML", "PDF", nullptr}},
    {"image", {"GIF", "JFIF", "BMP", "PNG", nullptr}},
    {"audio",
     {"MPEG I layer I", "MPEG I layer II", "MPEG I layer III", "MPEG II layer I", "MPEG II layer II",
      "MPEG II layer III", "uncompressed PCM audio", "AIFF", "ATRAC", "ATRAC II", "MPEG 4 audio", nullptr}},
    {"video", {"MPEG 1", "MPEG 2", "MPEG 4", "H263", nullptr}},
    {"MOT transport", {"header update", "header only", nullptr}},
    {"system", {"MHEG", "Java", nullptr}},
};
constexpr u8 kApplication = 7;
constexpr u8 kProprietary = 63;

// Walks the list until the null that ends it or the array bound, whichever comes first. An index
// past the listed names gives "invalid". For image, subtype 3 gives "PNG", while subtype 4 reaches
// the null and gives "invalid".
const char* subtypeName(const ContentType& type, u16 subtype) {
    for (u16 i = 0; i < sizeof type.subtypes / sizeof type.subtypes[0] && type.subtypes[i]; ++i)
        if (i == subtype) return type.subtypes[i];
    return "invalid";
}

} // namespace

void tDabMscDataGroupHeader::print() const {
    dab_log::print(dab_log::LOG_ALWAYS, "= MSC data group header ============");
    dab_log::print(dab_log::LOG_ALWAYS, "|Ext|CRC|Seg|Usr|DGT|CIx|RIx|  ExF |");
    // An invalid header prints "invalid" in place of the row, but the closing rule is still
    // printed.
    if (!valid)
        dab_log::print(dab_log::LOG_ALWAYS, "invalid");
    else if (extensionFlag)
        dab_log::print(dab_log::LOG_ALWAYS, "| %i |%i-%i| %i | %i |0x%x|0x%x|0x%x|0x%04x|", extensionFlag, crcFlag,
                       crcOk, segmentFlag, userAccessFlag, dataGroupType, continuityIndex, repetitionIndex,
                       extensionField);
    else
        dab_log::print(dab_log::LOG_ALWAYS, "| %i |%i-%i| %i | %i |0x%x|0x%x|0x%x| none |", extensionFlag, crcFlag,
                       crcOk, segmentFlag, userAccessFlag, dataGroupType, continuityIndex, repetitionIndex);
    dab_log::print(dab_log::LOG_ALWAYS, "%s", kRule);
}

void tDabSessionHeader::print() const {
    dab_log::print(dab_log::LOG_ALWAYS, "= session header ===================");
    // The columns and values strings grow in step, so each value stays under its heading.
    tString columns = "|", values = "|";
    if (segmentFlag) {
        columns += "last| Seg#|";
        values += tString::sprintfmt("  %i |%05u|", lastFlag, unsigned(segmentNumber));
    } else {
        columns += " no segment|";
        values += "           |";
    }
    if (userAccessFlag) {
        columns += "Rfa|TId| lenI|";
        values += tString::sprintfmt(" %u | %i |  %02u |", unsigned(rfa), transportIdFlag, unsigned(lengthIndicator));
        columns += " TraId|";
        // The transport id is shown only when its flag is set and the length indicator is at least
        // 2.
        values += transportIdFlag && lengthIndicator >= 2 ? tString::sprintfmt("0x%04x|", unsigned(transportId)) : tString("  none|");
        // The end-user address follows the transport id.
        const unsigned address = lengthIndicator >= 2 ? lengthIndicator - 2u : 0u;
        columns += "eUsr si|";
        values += tString::sprintfmt("%02u byte|", address);
    } else {
        columns += " no user access field |";
        values += "                      |";
    }
    dab_log::print(dab_log::LOG_ALWAYS, "%s", columns.c_str());
    // An invalid header still prints the column headings, followed by "invalid" where the values
    // row would go.
    dab_log::print(dab_log::LOG_ALWAYS, "%s", valid ? values.c_str() : "invalid");
    dab_log::print(dab_log::LOG_ALWAYS, "%s", kRule);
}

tString tDabMotHeader::contentIdentification() const {
    tString type = "invalid", subtype = "invalid";
    // Types 0 to 6 index the table. Type 7 is "application" and type 63 is "proprietary table",
    // each with its subtype printed as a number. Any other type leaves both strings as "invalid".
    if (contentType < sizeof kContentTypes / sizeof kContentTypes[0]) {
        type = kContentTypes[contentType].name;
        subtype = subtypeName(kContentTypes[contentType], contentSubtype);
    } else if (contentType == kApplication || contentType == kProprietary) {
        type = contentType == kApplication ? "application" : "proprietary table";
        subtype = tString::fromUInt(contentSubtype);
    }
    return "content : '" + type + "'; sub content: '" + subtype + "'";
}

// Counts the complete files while listing them, so the summary line matches the lines printed
// above it.
void dab_mot_files::printState() const {
    unsigned complete = 0;
    for (const auto& f : files_) {
        const bool done = f->complete();
        complete += done ? 1 : 0;
        dab_log::print(dab_log::LOG_ALWAYS, "DAB MOT file: %s (segment count: %03u, complete: %i)", f->name().c_str(),
                       unsigned(f->segmentCount()), done);
    }
    dab_log::print(dab_log::LOG_ALWAYS, "DAB MOT file list: files in pipe: %u (complete: %u)", unsigned(files_.size()),
                   complete);
}
