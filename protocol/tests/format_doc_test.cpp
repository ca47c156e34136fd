// The field tables of FORMAT.md are the fields() lists of the message
// classes, written out: this test writes them again from the code and
// compares, so the document cannot drift from the code.  On a difference
// it leaves the tables as the code has them in format_tables.md of the
// working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "protocol/pk_frame.h"
#include "protocol/pk_messages.h"

namespace {

// The markers include their newline, so a found block ends with the end marker's line break, as
// the generated text does.
const char kBegin[] = "<!-- field tables: begin -->\n";
const char kEnd[] = "<!-- field tables: end -->\n";
const char kExamplesBegin[] = "<!-- examples: begin -->\n";
const char kExamplesEnd[] = "<!-- examples: end -->\n";
// Header addresses for the worked examples only; the test never sends anything.
constexpr uint32_t kServer = 0xFFFFFFFBu;
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;
constexpr uint32_t kSignWithoutSerial = 0;

// One table row per field; nested records get their own table after the
// message's.
class TableWriter : public pk_fieldVisitor {
public:
    // Built with kNewestVersion, so the tables describe the field lists of the newest version.
    TableWriter(std::string title, std::ostringstream& out)
        : pk_fieldVisitor(pk_message::kNewestVersion), title_(std::move(title)), out_(out) {}
    // Nested record tables come after this writer's own table, so callers close a writer's scope
    // before writing anything that must follow them.
    ~TableWriter() override {
        if (!rows_) out_ << "No fields.\n";
        for (const std::string& nested : nested_) out_ << nested;
    }

    void unsignedField(unsigned tag, const char* key, unsigned since, uint64_t& v, uint64_t max) override {
        // The Absent column shows the value the field holds in a freshly created message, since
        // the writer only prints v.
        row(tag, key, since, "unsigned", std::to_string(v), "0 to " + std::to_string(max));
    }
    void signedField(unsigned tag, const char* key, unsigned since, int64_t& v, int64_t min, int64_t max) override {
        row(tag, key, since, "signed", std::to_string(v), std::to_string(min) + " to " + std::to_string(max));
    }
    void realField(unsigned tag, const char* key, unsigned since, double& v) override {
        std::ostringstream value;
        value << v;
        row(tag, key, since, "real", value.str(), "");
    }
    void boolField(unsigned tag, const char* key, unsigned since, bool& v) override {
        row(tag, key, since, "flag", v ? "1" : "0", "");
    }
    void textField(unsigned tag, const char* key, unsigned since, tString& v) override {
        // Empty text shows as "empty", other text in quotes.
        row(tag, key, since, "text", v.empty() ? "empty" : "\"" + v + "\"", "");
    }
    void bytesField(unsigned tag, const char* key, unsigned since, std::vector<uint8_t>&) override {
        // Bytes always show as "empty"; their value is not read.
        row(tag, key, since, "bytes", "empty", "");
    }
    void textListField(unsigned tag, const char* key, unsigned since, tStringList&, size_t maxItems) override {
        row(tag, key, since, "list of text", "no items", "at most " + std::to_string(maxItems) + " items");
    }
    void unsignedListField(unsigned tag, const char* key, unsigned since, std::vector<uint64_t>&,
                           size_t maxItems) override {
        row(tag, key, since, "list of unsigned (0 to 18446744073709551615)", "no items",
            "at most " + std::to_string(maxItems) + " items");
    }
    // A record is named after its table and key: a list "entries" in a table titled T gives record
    // "T.entries", and a list inside that record adds another dot and its own key.
    void objectListField(unsigned tag, const char* key, unsigned since, pk_objectList& list) override {
        const std::string record = title_ + "." + key;
        row(tag, key, since, "list of record `" + record + "`", "no items",
            "at most " + std::to_string(list.maxItems()) + " items");
        // One default item is put in the emptied list so visitItem(0) can walk the record's
        // fields; the message is created only for this table.
        list.clear();
        list.add();
        std::ostringstream nested;
        nested << "\nRecord `" << record << "`:\n\n";
        {
            // The inner writer lives in its own scope so that its destructor has written any
            // deeper records into nested before the text is stored.
            TableWriter inner(record, nested);
            list.visitItem(0, inner);
        }
        nested_.push_back(nested.str());
    }

private:
    void row(unsigned tag, const char* key, unsigned since, const std::string& kind, const std::string& absent,
             const std::string& limits) {
        // The header goes out before the first row only; rows_ also tells the destructor whether
        // any row was written.
        if (!rows_++) out_ << "| Tag | Key | Kind | Since | Absent | Limits |\n|---|---|---|---|---|---|\n";
        out_ << "| " << tag << " | `" << key << "` | " << kind << " | " << since << " | " << absent << " | "
             << limits << " |\n";
    }
    std::string title_;
    std::ostringstream& out_;
    std::vector<std::string> nested_;
    unsigned rows_ = 0;
};

std::string tablesFromTheCode() {
    std::ostringstream out;
    out << kBegin;
    // Every type number is tried in order; create gives null for numbers without a message class,
    // and those are skipped.
    for (unsigned type = 1; type <= 0xFFFF; ++type) {
        std::unique_ptr<pk_message> message(pk_message::create(type, pk_message::kNewestVersion));
        if (!message) continue;
        out << "\n#### " << type << " " << message->typeName() << "\n\n";
        {
            TableWriter writer(message->typeName(), out);
            message->fields(writer);
        }
    }
    out << "\n" << kEnd;
    return out.str();
}

// Bytes as offset and sixteen hex bytes a line.
void hexDump(std::ostringstream& out, const std::vector<uint8_t>& bytes) {
    static const char kHex[] = "0123456789abcdef";
    out << "```\n";
    for (size_t line = 0; line < bytes.size(); line += 16) {
        char offset[24];
        // Offsets are at least four hex digits: the second line starts with 0010.
        std::snprintf(offset, sizeof offset, "%04zx ", line);
        out << offset;
        for (size_t i = line; i < bytes.size() && i < line + 16; ++i)
            out << ' ' << kHex[bytes[i] >> 4] << kHex[bytes[i] & 15];
        out << "\n";
    }
    out << "```\n";
}

std::vector<uint8_t> encodedBytes(pk_message& message) {
    pk_serializer s;
    // EXPECT lets the test go on and print whatever bytes the serializer holds.
    EXPECT_TRUE(message.serializeMsg(&s));
    return std::vector<uint8_t>(s.getBuf(), s.getBuf() + s.size());
}

void example(std::ostringstream& out, const char* title, pk_message& message, uint8_t flags, uint32_t source,
             uint32_t destination, uint32_t transaction, size_t payloadLimit) {
    const std::vector<uint8_t> bytes = encodedBytes(message);
    out << "\n" << title << "\n\nThe message (" << bytes.size() << " bytes):\n\n";
    hexDump(out, bytes);
    std::vector<uint8_t> frames;
    EXPECT_TRUE(pk_wire::appendMessage(frames, flags, source, destination, transaction,
                                       tBlob(bytes.data(), bytes.size()), payloadLimit));
    // The count in the text is computed, not read from frames: the message length divided by the
    // payload limit, rounded up, so 100 bytes at a limit of 50 give 2 frames.
    const size_t count = (bytes.size() + payloadLimit - 1) / payloadLimit;
    out << "\nOn the link, " << (count == 1 ? std::string("one frame") : std::to_string(count) + " frames")
        << " (" << frames.size() << " bytes):\n\n";
    hexDump(out, frames);
}

std::string examplesFromTheCode() {
    std::ostringstream out;
    out << kExamplesBegin;
    pk_messageStateReq stateRequest(4);
    example(out, "A state request of the server (version 4, transaction 1, to every sign):", stateRequest, 0,
            kServer, kBroadcast, 1, 2048);
    pk_messageStateRsp state(4);
    // The arguments follow set's order; the empty strings are the schedules checksum, system
    // version and status text, and the zeros are the serial and the event count.
    state.set(0, "info1.png", "3f2a", "", 3600, 12, "2.39", "", 0, "", "sign", "lu", {42});
    example(out,
            "Its reply from a sign without a serial number (address 0): serial 0, current image \"info1.png\", "
            "configuration checksum \"3f2a\", 3600 s in operation, 12 display updates, application version "
            "\"2.39\", name \"sign\", customer code \"lu\", image ids [42]:",
            state, pk_wire::FLAG_REPLY, kSignWithoutSerial, kServer, 1, 2048);
    pk_messageGenericReq sendFile(4);
    sendFile.set("json", R"({"action":"handleTask","task":"addFile","stage":"sendFile","filename":"hello.txt",)"
                         R"("content":"aGVsbG8K"})");
    // Half the encoded length rounded up, so the computed count is two: 101 bytes give a limit of
    // 51, and fragments of 51 and 50.
    const size_t half = (encodedBytes(sendFile).size() + 1) / 2;
    example(out,
            ("A sendFile task for \"hello.txt\" (\"hello\\n\") in a generic request, transaction 2, sent in two "
             "fragments of at most " +
             std::to_string(half) + " payload bytes:")
                .c_str(),
            sendFile, 0, kServer, kBroadcast, 2, half);
    // The text of the telegram is what the server link's document test
    // sends to the sign; here it is the payload of link 1.
    const char* const configure =
        R"({"action":"configureDevice","audio":{"volume":40},"illumination":{"pwmRatio":80}})";
    // This telegram is written out as text, not encoded, since on link 2 it stands alone.
    out << "\nA configuration telegram with two sections, on link 2 as it stands (UTF-8, nothing before or "
           "after):\n\n    "
        << configure << "\n";
    pk_messageGenericReq configureRequest(4);
    configureRequest.set("json", configure);
    example(out, "The same telegram on link 1, in a generic request of kind \"json\" (transaction 3, to every sign):",
            configureRequest, 0, kServer, kBroadcast, 3, 2048);
    out << "\n" << kExamplesEnd;
    return out.str();
}

std::string document() {
    // The path comes from the build as a macro; a file that cannot be read gives empty text, so
    // both tests fail rather than pass.
    std::ifstream file(OVRA_FORMAT_MD);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The block of the document between begin and end (both included).
std::string block(const std::string& doc, const char* begin, const char* end) {
    const size_t from = doc.find(begin);
    const size_t to = doc.find(end);
    // A missing marker, or an end before the begin, gives an empty string, which never equals the
    // generated block.
    if (from == std::string::npos || to == std::string::npos || to < from) return std::string();
    return doc.substr(from, to + std::strlen(end) - from);
}

TEST(FormatDocument, FieldTablesAreTheCodesFieldLists) {
    const std::string expected = tablesFromTheCode();
    const std::string present = block(document(), kBegin, kEnd);
    // format_tables.md is written only on a difference, into the working directory, so a passing
    // run leaves no file.
    if (present != expected) std::ofstream("format_tables.md") << expected;
    EXPECT_EQ(present, expected) << "FORMAT.md's field tables differ from the code; see format_tables.md";
}

TEST(FormatDocument, WorkedExamplesAreTheBytesTheCodeWrites) {
    const std::string expected = examplesFromTheCode();
    const std::string present = block(document(), kExamplesBegin, kExamplesEnd);
    // Examples that differ go to format_examples.md in the same way.
    if (present != expected) std::ofstream("format_examples.md") << expected;
    EXPECT_EQ(present, expected) << "FORMAT.md's examples differ from the code; see format_examples.md";
}

} // namespace
