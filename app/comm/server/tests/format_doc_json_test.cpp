// The JSON parts of protocol/FORMAT.md against the server link's code: the
// members of the tabled answers are the members the handler writes, the
// task table names the members the tasks read and the member they answer,
// the
// "configureDevice" table names the groups and members the handler reads
// and who may send each group, and the worked configuration telegram is
// answered as written there.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/pk_sys.h"
#include "dfi_log_capture.h"
#include "fake_controller.h"
#include "json/tJson.h"
#include "protocol/pk_messageEvents.h"
#include "protocol/pk_messageSimple.h"
#include "server/pk_protocolSlave.h"
#include "tNetworkInterface.h"
#include "testsupport/temp_dir.h"

namespace {

std::string fileText(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string document() { return fileText(OVRA_FORMAT_MD); }

// The lines between "<!-- name: begin -->" and "<!-- name: end -->".
std::vector<std::string> blockLines(const std::string& doc, const std::string& name) {
    const std::string begin = "<!-- " + name + ": begin -->\n", end = "<!-- " + name + ": end -->\n";
    const size_t from = doc.find(begin), to = doc.find(end);
    EXPECT_NE(from, std::string::npos) << "FORMAT.md lacks " << begin;
    EXPECT_NE(to, std::string::npos) << "FORMAT.md lacks " << end;
    std::vector<std::string> lines;
    if (from == std::string::npos || to == std::string::npos || to < from) return lines;
    std::istringstream text(doc.substr(from + begin.size(), to - from - begin.size()));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The body rows of the block's table, cell by cell, backticks removed.
std::vector<std::vector<std::string>> tableRows(const std::string& doc, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    bool header = true;
    for (const std::string& line : blockLines(doc, name)) {
        if (line.rfind("|", 0) != 0) continue;
        if (header) {  // the column names
            header = false;
            continue;
        }
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');) {
            cell = trimmed(cell);
            if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') cell = cell.substr(1, cell.size() - 2);
            cells.push_back(cell);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The indented lines of the block (the telegrams as they stand).
std::vector<std::string> indentedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("    ", 0) == 0) out.push_back(line.substr(4));
    return out;
}

// JSON types as the document names them; integers are JSON numbers.
std::string kindOf(const std::string& documented) {
    if (documented == "integer") return "number";
    if (documented == "array of integer") return "array of number";
    return documented;
}

std::string kindOf(const cJSON* item) {
    if (cJSON_IsObject(item)) return "object";
    if (cJSON_IsString(item)) return "string";
    if (cJSON_IsNumber(item)) return "number";
    if (cJSON_IsBool(item)) return "boolean";
    if (cJSON_IsNull(item)) return "null";
    if (cJSON_IsArray(item)) {
        const cJSON* first = cJSON_GetArrayItem(item, 0);
        return first ? "array of " + kindOf(first) : "array";
    }
    return "invalid";
}

// Every member of an answer by path ("a.b", "a[].b" for the items of the
// array a) with its JSON type; items of an array are walked once.
void members(const cJSON* object, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (const cJSON* m = object->child; m; m = m->next) {
        const std::string path = prefix + m->string;
        out[path] = kindOf(m);
        if (cJSON_IsObject(m)) members(m, path + ".", out);
        const cJSON* first = cJSON_IsArray(m) ? cJSON_GetArrayItem(m, 0) : nullptr;
        if (first && cJSON_IsObject(first)) members(first, path + "[].", out);
    }
}

std::map<std::string, std::string> members(const tJson& answer) {
    std::map<std::string, std::string> out;
    cJSON* tree = cJSON_Parse(answer.getJson().c_str());
    EXPECT_TRUE(tree != nullptr);
    if (tree) members(tree, "", out);
    cJSON_Delete(tree);
    return out;
}

std::string listed(const std::map<std::string, std::string>& m) {
    std::string out;
    for (const auto& entry : m) out += "  " + entry.first + ": " + entry.second + "\n";
    return out;
}

// Every setting "configureDevice" can reach, as text, after the telegrams
// were handled in order by a sign fresh from the fake's settings.
std::string settingsAfter(const std::vector<std::string>& telegrams) {
    DfiLogCapture log;
    FakeController fake;
    pk_protocolSlave slave(nullptr, &fake.methods);
    for (const std::string& text : telegrams) {
        tJson request, response;
        EXPECT_TRUE(request.parse(text)) << text;
        EXPECT_TRUE(slave.handleJsonTelegram(request, response, TLG_SRC_CENTRAL_SERVER, nullptr)) << text;
    }
    std::ostringstream out;
    const auto list = [&](const tStringList& items) {
        for (const tString& item : items) out << "[" << item << "]";
        out << ";";
    };
    const tMobileConfig::tUmtsControl& u = fake.mobile.umtsControl;
    out << "hw " << fake.hw.baseRevision << " " << fake.hw.heatingType << "\nmobile " << fake.mobile.pin << ";"
        << u.pingServer << ";" << u.pingInterval << ";" << int(u.trialCount) << ";" << u.pauseIfTraffic << ";"
        << u.providerDomain << ";" << u.username << ";" << u.password << ";" << u.atdDialString << "\naudio "
        << int(fake.audio.volume) << "\naux " << int(fake.aux.pwmRatio) << "\nupdate " << fake.update.updateTime
        << ";" << int(fake.update.minTemp) << ";" << int(fake.update.balanceTime) << ";"
        << int(fake.update.updateTemp) << ";" << fake.update.permanentHeating << "\nfallback "
        << fake.fallback.powerFailEna << ";" << fake.fallback.activationVoltage << ";";
    list(fake.fallback.powerFailImages);
    out << fake.fallback.sleepFbEna << ";";
    list(fake.fallback.sleepImages);
    out << "\ntimeslots " << fake.timeslots.enabled;
    for (const tTimeSlot& slot : fake.timeslots.slots)
        out << " [" << slot.name() << ";" << slot.start() << ";" << slot.stop() << ";" << int(slot.activity()) << "]";
    const tPcdiParam& p = fake.pcdi;
    out << "\npcdi " << p.defaultImage << ";" << p.realtimeImage << ";" << p.ncFbImg << ";"
        << p.defaultImageFallbackTime << ";" << p.ncFbTime << ";" << p.sendNotificationStatus << ";"
        << p.realtimeStrikesPassengerInput << p.sendNotificationOnImgChange << p.sendNotificationOnRtImgChange
        << p.stateContainsGyroData << p.restartMobileOnFallback << p.sendNotificationOnConfigchanged
        << "\nswitches";
    for (const auto& entry : fake.globalBools) out << " " << int(entry.first) << "=" << entry.second;
    out << "\ngeneral " << fake.deviceName << ";" << fake.latitude << ";" << fake.longitude << "\ndisplay "
        << fake.selectedLogicalDisplay << ";" << fake.selectedSw << ";" << fake.selectedRotation << "\nevents";
    for (const FakeController::Event& event : fake.events) {
        out << " " << int(event.code);
        list(event.args);
    }
    return out.str();
}

// A "configureDevice" telegram whose group holds the member at path
// ("a", "a.b", "a[].b") with value, or, for an empty value, only the
// member's parents.
std::string configureTelegram(const std::string& group, const std::string& path, const std::string& value) {
    std::string inner = value;
    std::string rest = path;
    std::vector<std::string> parts;
    for (size_t dot; (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1))
        parts.push_back(rest.substr(0, dot));
    std::string body = value.empty() ? "{}" : "{\"" + rest + "\":" + value + "}";
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const bool array = part->size() > 2 && part->compare(part->size() - 2, 2, "[]") == 0;
        const std::string name = array ? part->substr(0, part->size() - 2) : *part;
        body = "{\"" + name + "\":" + (array ? "[" + body + "]" : body) + "}";
    }
    return R"({"action":"configureDevice",")" + group + "\":" + body + "}";
}


class FormatDocJsonTest : public ::testing::Test {
protected:
    FormatDocJsonTest() : slave(nullptr, &fake.methods), doc(document()) {
        // One card and two interfaces, so the items of the answers' arrays
        // have members to compare.
        dir.dir("block");
        dir.dir("block/mmcblk0");
        dir.dir("block/mmcblk0/device");
        dir.file("block/mmcblk0/device/cid", std::string("03534453553136478000c1c2c3c4011b\n"));
        dir.file("block/mmcblk0/size", std::string("15523840\n"));
        pk_sys::SystemPaths paths = pk_sys::systemPaths();
        paths.sysBlock = dir.path() + "/block";
        pk_sys::setSystemPaths(paths);
        // One file of each kind and an event with details, for the same.
        fake.workDir = dir.path() + "/";
        dir.file("a.png", std::string("png"));
        dir.file("ovra.log", std::string("log"));
        dir.dir("fonts");
        dir.file("fonts/sans.ttf", std::string("ttf"));
        fake.images = {fake.workDir + "a.png"};
        fake.systemImages = {fake.workDir + "a.png"};
        fake.methods.getEventList = [](pk_messageEventsRsp* out) {
            const tStringList details{"eth0"};
            out->addEvent(1, 2, 3, 5, "connected to luvorn server", 2, &details, 1, "");
            return true;
        };
        fake.methods.getNetworkInterface = [](uint32_t index, tNetworkInterface* out) {
            if (index == 0) {
                *out = tNetworkInterface("lo");
                return true;
            }
            if (index != 1) return false;
            *out = tNetworkInterface("eth0");
            out->setAddress("10.0.0.7");
            out->setNetmask("255.255.255.0");
            out->setBroadcast("10.0.0.255");
            out->setHwAddress("02:00:00:00:00:07");
            return true;
        };
    }
    ~FormatDocJsonTest() override { pk_sys::setSystemPaths(pk_sys::SystemPaths()); }

    tJson handle(const std::string& text, teTlgSource_ source = TLG_SRC_CENTRAL_SERVER) {
        tJson request, response;
        EXPECT_TRUE(request.parse(text)) << text;
        EXPECT_TRUE(slave.handleJsonTelegram(request, response, source, nullptr)) << text;
        return response;
    }

    testsupport::TempDir dir;
    DfiLogCapture log;
    FakeController fake;
    pk_protocolSlave slave;
    const std::string doc;
};

TEST_F(FormatDocJsonTest, AnswersHaveTheDocumentedMembers) {
    const struct {
        const char* action;
        const char* telegram;  // asks for everything the action can answer
    } answers[] = {
        {"getMobileState", R"({"action":"getMobileState","deviceInfo":true,"simInfo":true,"apnInfo":true})"},
        {"getNetworkState", R"({"action":"getNetworkState"})"},
        {"getDeviceInfo", R"({"action":"getDeviceInfo"})"},
        {"getInfo", R"({"action":"getInfo"})"},
        {"retrieveFramebufferContent", R"({"action":"retrieveFramebufferContent"})"},
        {"getFileList", R"({"action":"getFileList","checksum":true})"},
        {"getEvents", R"({"action":"getEvents"})"},
    };
    for (const auto& a : answers) {
        std::map<std::string, std::string> documented;
        for (const auto& row : tableRows(doc, std::string("answer ") + a.action)) {
            ASSERT_GE(row.size(), 2u) << a.action;
            documented[row[0]] = kindOf(row[1]);
        }
        const std::map<std::string, std::string> written = members(handle(a.telegram));
        EXPECT_EQ(documented, written) << a.action << " in FORMAT.md:\n"
                                       << listed(documented) << "as the sign writes it:\n"
                                       << listed(written);
    }
}

// The groups the handler takes and the members it reads, found in its
// source, are the groups and members of the table, and the other way round.
TEST_F(FormatDocJsonTest, ConfigureDeviceTableNamesWhatTheHandlerReads) {
    const std::string source = fileText(OVRA_CONFIGURE_DEVICE_CPP);
    ASSERT_FALSE(source.empty());
    std::set<std::string> codeGroups, codeMembers;
    const std::regex groupRead(R"(request\.getObject\("([^"]+)\")");
    const std::regex memberRead(
        R"((?:(?:intIn|textOr|boolOr|textList)\(\w+, |\b(?!request\b)\w+\.(?:getObject|getString|getBool|getInt|getDouble|has|arraySize|arrayItem)\()\"([^"]+)\")");
    for (std::sregex_iterator i(source.begin(), source.end(), groupRead), e; i != e; ++i) codeGroups.insert((*i)[1]);
    for (std::sregex_iterator i(source.begin(), source.end(), memberRead), e; i != e; ++i) codeMembers.insert((*i)[1]);
    ASSERT_FALSE(codeGroups.empty());
    ASSERT_FALSE(codeMembers.empty());

    std::set<std::string> docGroups, docMembers;
    for (const auto& row : tableRows(doc, "configureDevice groups")) {
        ASSERT_GE(row.size(), 7u);
        ASSERT_GE(row[0].size(), 2u);
        docGroups.insert(row[0].substr(1, row[0].size() - 2));  // without the quotes
        // Every part of a path is a member read by its name.
        std::string path = std::regex_replace(row[1], std::regex(R"(\[\])"), "");
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, '.');) docMembers.insert(part);
    }
    EXPECT_EQ(docGroups, codeGroups);
    EXPECT_EQ(docMembers, codeMembers);
}

// The table's last column is what the handler does with a group from the
// customer system.
TEST_F(FormatDocJsonTest, ConfigureDeviceSourcesAreTheHandlers) {
    std::map<std::string, std::string> customer;  // group: "yes" or "refused"
    for (const auto& row : tableRows(doc, "configureDevice groups")) {
        ASSERT_GE(row.size(), 7u);
        const std::string group = row[0].substr(1, row[0].size() - 2);
        const auto known = customer.emplace(group, row[6]);
        EXPECT_EQ(known.first->second, row[6]) << "rows of \"" << group << "\" disagree";
    }
    ASSERT_FALSE(customer.empty());
    for (const auto& entry : customer) {
        const tJson answer = handle(R"({"action":"configureDevice",")" + entry.first + R"(":{}})",
                                    TLG_SRC_CUSTOMER_INTERFACE);
        const std::string expected =
            entry.second == "yes" ? R"({"errorCode":0})"
                                  : R"({"errorCode":13,"errorText":"groups not allowed for the customer system: )" +
                                        entry.first + R"("})";
        EXPECT_EQ(answer.getJson(), expected) << entry.first;
        EXPECT_TRUE(entry.second == "yes" || entry.second == "refused") << entry.first << ": " << entry.second;
        // From the server every group is taken.
        EXPECT_EQ(handle(R"({"action":"configureDevice",")" + entry.first + R"(":{}})").getJson(),
                  R"({"errorCode":0})")
            << entry.first;
    }
}

// The task table's members are what the tasks read, and its answer member
// is what they add: a task built from the row's members alone does what the
// row says.
TEST_F(FormatDocJsonTest, TaskTableNamesWhatTheTasksRead) {
    std::map<std::string, std::vector<std::string>> members;  // stage: members
    std::map<std::string, std::string> answer;                // stage: answer member
    const std::regex name("`([^`]+)`");
    for (const std::string& line : blockLines(doc, "tasks")) {
        // Cells as written: a cell's own backticks name the members.
        if (line.rfind("| \"", 0) != 0) continue;
        std::vector<std::string> row;
        std::istringstream parts(line.substr(1));
        for (std::string cell; std::getline(parts, cell, '|');) row.push_back(trimmed(cell));
        ASSERT_GE(row.size(), 3u);
        const std::string stage = row[0];
        for (std::sregex_iterator i(row[1].begin(), row[1].end(), name), e; i != e; ++i)
            members[stage].push_back((*i)[1]);
        std::smatch first;
        if (std::regex_search(row[2], first, name)) answer[stage] = first[1];
    }
    const auto run = [&](const std::string& stage, const std::map<std::string, std::string>& values) {
        tJson task;
        task.set("action", "handleTask");
        task.set("task", stage.find("showFile") != std::string::npos ? "showFile" : "addFile");
        if (stage.find("\"checkCs\"") != std::string::npos) task.set("stage", "checkCs");
        if (stage.find("\"sendFile\"") != std::string::npos) task.set("stage", "sendFile");
        for (const std::string& member : members[stage]) {
            const auto value = values.find(member);
            if (value == values.end()) continue;
            if (value->second == "false" || value->second == "true") task.set(member.c_str(), value->second == "true");
            else task.set(member.c_str(), value->second);
        }
        pk_messageGenericReq request(4);
        request.set("json", task.getJson(false));
        pk_serializer bytes;
        EXPECT_TRUE(request.serializeMsg(&bytes));
        tBlob blob = bytes;
        slave.protHandler(0, &blob);
        std::unique_ptr<pk_message> reply(pk_message::getMessage(&blob));
        tJson out;
        if (reply && reply->type() == pk_message::TYPE_GENERIC_RSP)
            out.parse(static_cast<pk_messageGenericRsp*>(reply.get())->getPayload());
        return out;
    };
    const std::string checkCs = R"("addFile", "checkCs")", sendFile = R"("addFile", "sendFile")";
    ASSERT_EQ(members.count(checkCs), 1u);
    ASSERT_EQ(members.count(sendFile), 1u);
    // The checksum member is the one that is neither the name nor the flag.
    const std::string sum = "0123456789abcdef0123456789abcdef01234567";
    fake.presentSha1 = sum;
    std::map<std::string, std::string> values{{"filename", "a.png"}, {"systemFile", "false"}};
    for (const std::string& member : members[checkCs])
        if (!values.count(member)) values[member] = sum;
    tJson checked = run(checkCs, values);
    EXPECT_TRUE(checked.getBool(answer[checkCs].c_str())) << checked.getJson(false);
    for (const std::string& member : members[checkCs])
        if (values[member] == sum) values[member] = "ffff";
    checked = run(checkCs, values);
    EXPECT_TRUE(checked.has(answer[checkCs].c_str())) << checked.getJson(false);
    EXPECT_FALSE(checked.getBool(answer[checkCs].c_str())) << checked.getJson(false);

    fake.saveSucceeds = true;
    const tJson sent = run(sendFile, {{"filename", "t.txt"}, {"content", "aGVsbG8K"}, {"imageId", "42"}});
    EXPECT_TRUE(sent.getBool(answer[sendFile].c_str())) << sent.getJson(false);
    EXPECT_FALSE(sent.has("content"));
    ASSERT_EQ(fake.saved.size(), 1u);
    EXPECT_EQ(fake.saved[0].name, "t.txt");
    ASSERT_FALSE(fake.imageInfos.empty());
    EXPECT_EQ(fake.imageInfos.back().second, 42u);
}

TEST_F(FormatDocJsonTest, ConfigurationExampleIsAnsweredAsDocumented) {
    // The telegram as the worked example shows it, then the answers below it.
    std::vector<std::string> example;
    {
        const std::vector<std::string> lines = blockLines(doc, "examples");
        bool inExample = false;
        for (const std::string& line : lines) {
            if (line.rfind("A configuration telegram with two sections", 0) == 0) inExample = true;
            if (inExample && line.rfind("    {", 0) == 0) {
                example.push_back(line.substr(4));
                break;
            }
        }
    }
    ASSERT_EQ(example.size(), 1u) << "no configuration telegram in FORMAT.md's examples";
    const std::vector<std::string> answers = indentedLines(blockLines(doc, "configuration answers"));
    ASSERT_EQ(answers.size(), 3u) << "the server's answer, the customer's telegram and its answer";

    EXPECT_EQ(handle(example[0]).getJson(), answers[0]);
    EXPECT_EQ(fake.audio.volume, 40);
    EXPECT_EQ(fake.aux.pwmRatio, 80);

    fake.audio.volume = 0;
    fake.aux.pwmRatio = 0;
    // The customer's telegram is the example's with a section added.
    EXPECT_EQ(answers[1].rfind(example[0].substr(0, example[0].size() - 1), 0), 0u) << answers[1];
    EXPECT_EQ(handle(answers[1], TLG_SRC_CUSTOMER_INTERFACE).getJson(), answers[2]);
    EXPECT_EQ(fake.audio.volume, 40);
    EXPECT_EQ(fake.aux.pwmRatio, 80);
    EXPECT_EQ(fake.mobile.pin, "");
}

// The "Absent" and "Limits" columns of the table are what the handler
// does: a member changes the settings, its absence keeps them or sets the
// value the table names, and an integer is clamped into (or, where the
// limits say so, ignored outside) its limits.  Object rows are covered by
// their members' rows.
TEST(FormatDocConfigureDevice, AbsentAndLimitsAreTheHandlers) {
    const std::string doc = document();
    const std::regex limits(R"(^(-?[0-9]+) to (-?[0-9]+)(; another value is ignored)?$)");
    unsigned checked = 0;
    for (const auto& row : tableRows(doc, "configureDevice groups")) {
        ASSERT_GE(row.size(), 7u);
        const std::string group = row[0].substr(1, row[0].size() - 2), path = row[1], type = row[2];
        const std::string& absent = row[4];
        const std::string what = group + " " + path;
        std::smatch range;
        const bool ranged = type == "integer" && std::regex_match(row[5], range, limits);
        std::string low, high;  // two values of the member that differ
        if (type == "integer") {
            if (!ranged) {
                ADD_FAILURE() << what << ": limits \"" << row[5] << "\" are not \"<low> to <high>\"";
                continue;
            }
            low = range[1];
            high = range[2];
        } else if (type == "boolean") {
            low = "false";
            high = "true";
        } else if (type == "string") {
            low = R"("one")";
            high = R"("two")";
        } else if (type == "number") {
            low = "12.5";
            high = "13.5";
        } else if (type == "array of string") {
            low = R"(["one.png"])";
            high = R"(["two.png"])";
        } else if (type == "array of object") {
            low = R"([{"name":"one"}])";
            high = R"([{"name":"two"}])";
        } else {
            EXPECT_EQ(type, "object") << what;
            continue;
        }
        const auto sent = [&](const std::string& value) { return configureTelegram(group, path, value); };
        const std::string none = sent("");

        // The member is read.
        EXPECT_NE(settingsAfter({sent(low)}), settingsAfter({sent(high)})) << what;

        // Absent: kept, or the value the table names (the first word of the cell).
        const std::string absentValue = absent.substr(0, absent.find(' '));
        const std::string set = absentValue == high ? low : high;
        if (absentValue == "kept" || absent == "nothing happens") {
            EXPECT_EQ(settingsAfter({sent(set), none}), settingsAfter({sent(set)})) << what << ": " << absent;
        } else {
            EXPECT_EQ(settingsAfter({sent(set), none}), settingsAfter({sent(set), sent(absentValue)}))
                << what << ": " << absent;
            EXPECT_NE(settingsAfter({sent(set), none}), settingsAfter({sent(set)})) << what << ": " << absent;
        }

        if (ranged) {
            const std::string below = std::to_string(std::stoll(low) - 1), above = std::to_string(std::stoll(high) + 1);
            // Both ends are taken as they are.
            EXPECT_NE(settingsAfter({sent(high)}), settingsAfter({sent(std::to_string(std::stoll(high) - 1))})) << what;
            EXPECT_NE(settingsAfter({sent(low)}), settingsAfter({sent(std::to_string(std::stoll(low) + 1))})) << what;
            if (range[3].matched) {  // ignored outside
                EXPECT_EQ(settingsAfter({sent(low), sent(above)}), settingsAfter({sent(low)})) << what;
                EXPECT_EQ(settingsAfter({sent(high), sent(below)}), settingsAfter({sent(high)})) << what;
            } else {  // clamped
                EXPECT_EQ(settingsAfter({sent(above)}), settingsAfter({sent(high)})) << what;
                EXPECT_EQ(settingsAfter({sent(below)}), settingsAfter({sent(low)})) << what;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 40u);
}

} // namespace
