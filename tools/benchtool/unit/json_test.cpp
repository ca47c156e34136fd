/*
 * Checks tJson by setting string, integer, double and binary values, then writing the JSON text to
 * libjson.json in the test's directory. The file is read back and parsed, and each value is
 * compared with the one that was set. A fixed parameter response is then parsed and walked through
 * its array items and nested objects. Every check's result is combined into the group's result, so
 * one failure fails the group while the remaining checks still run.
 */
#include <cstring>
#include <vector>

#include "kt/tFile.h"
#include "json/tJson.h"
#include "unit_tests.h"

namespace {

// A customer device interface "parameter" response.
const char kParameterResponse[] = R"({"action":"parameter","type":"response","id":"read_cfg_pcdi",
"availableParameter":[
 {"name":"defaultImage","currentValue":"","obj":{"a":"b"}},
 {"name":"realtimeImage","currentValue":""},
 {"name":"defaultImageFallbackTime","currentValue":20},
 {"name":"realTimeStrikesPassengerInput","currentValue":false},
 {"name":"sendNotificationOnImgChange","currentValue":false},
 {"name":"sendNotificationStatus","currentValue":60},
 {"name":"serial","currentValue":""},
 {"name":"noConnectionFallbackImage","currentValue":""},
 {"name":"noConnectionFallbackTime","currentValue":600},
 {"name":"restartMobileDeviceOnFallback","currentValue":false},
 {"name":"deviceName","currentValue":""},
 {"name":"deleteRealtimeImageOnFallback","currentValue":false},
 {"name":"deleteRealtimeTtsOnFallback","currentValue":false},
 {"name":"deleteRealtimeVhciTtsOnFallback","currentValue":false},
 {"name":"stateContainsGyroData","currentValue":false}],
"procTime":20,"errorCode":{"c":"d"}})";

// Fetches the availableParameter array and then its index-th entry; false if either step fails.
bool parameterItem(const tJson& response, int index, tJson& item) {
    tJson list;
    return response.getObject("availableParameter", list) && list.arrayItem(nullptr, index, item);
}

} // namespace

bool tJsonTest::runTest() {
    bool ok = true;
    const char* addString = "bool tJson::addString( const tString & sName, const tString & sValue );";
    const char* addInt = "bool tJson::addInt( const tString & sName, int64_t iValue );";
    const char* addDouble = "bool tJson::addDouble( const tString & sName, double dValue );";
    const tString path = directory_.completePath() + "libjson.json";

    tJson written;
    // Setting the same name twice must still read back the one text.
    for (int i = 0; i < 2; ++i) {
        written.set("s1", "this is a test string");
        ok &= check(written.getString("s1") == "this is a test string", addString);
    }
    // A value larger than a 32-bit signed int can hold must survive both set and get.
    written.set("i1", static_cast<int64_t>(4294967295LL));
    ok &= check(written.getInt("i1") == 4294967295LL, addInt);
    written.set("i2", static_cast<int64_t>(0));
    ok &= check(written.has("i2") && written.getInt("i2") == 0, addInt);
    written.set("i3", 0.0);
    ok &= check(written.has("i3") && written.getDouble("i3") == 0.0, addDouble);
    written.set("i4", 1.5);
    ok &= check(written.getDouble("i4") == 1.5, addDouble);
    const char bin[] = "/var/tmp/libjson.json";
    // sizeof bin includes the terminating zero, so 22 bytes are stored and checked below.
    written.setBinary("bin", bin, sizeof bin);

    const tString text = written.getJson(true);
    tString readBack;
    tJson parsed;
    // Writes, reads back and parses in order, stopping at the first step that fails; a missing
    // directory makes this fail, and the whole group then fails.
    const bool stored = tFile::writeFileAtomic(path.c_str(), text.data(), text.size()) &&
                        readBack.loadFromFile(path.c_str()) && parsed.parse(readBack);
    // Only logs the path; the checks that follow report the failure.
    if (!stored) log("cannot write and read back %s", path.c_str());

    // Only this check includes stored; the others rely on the getters failing on an unparsed
    // object.
    ok &= check(stored && parsed.getString("s1") == "this is a test string", "tString tJson::getString( const char * cpcStringName ) const;");
    // The defaults differ from the stored values, so a getter that leaves them untouched fails the
    // check.
    int64_t i1 = 0, i2 = 1;
    ok &= check(parsed.getInt("i1", i1) && i1 == 4294967295LL, "int64_t getInt( const char * cpcStringName, int64_t iDefault ) const;");
    ok &= check(parsed.getInt("i2", i2) && i2 == 0, "int64_t tJson::getInt( const char * cpcStringName, int64_t iDefault ) const;");
    double i3 = 1.0, i4 = 0.0;
    ok &= check(parsed.getDouble("i3", i3) && i3 == 0.0, "double  tJson::getDouble( const char * cpcStringName, double dDefault ) const;");
    ok &= check(parsed.getDouble("i4", i4) && i4 == 1.5, "double  tJson::getDouble( const char * cpcStringName, double dDefault ) const;");
    std::vector<uint8_t> content;
    ok &= check(parsed.getBinary("bin", content) && content.size() == sizeof bin && memcmp(content.data(), bin, sizeof bin) == 0,
                "bool tJson::getBinary( const tString & sName, tBlob * pContent ) const;");

    const char* byPath = "tJson tJson::getObjectByPath( tString sPath );";
    tJson response, item, object;
    const bool sample = response.parse(kParameterResponse);
    // Entry 0 carries the nested obj, whose "a" must read "b".
    ok &= check(sample && parameterItem(response, 0, item) && item.getObject("obj", object) && object.getString("a") == "b", byPath);
    // Entry 2 is the third in the list, named defaultImageFallbackTime.
    ok &= check(sample && parameterItem(response, 2, item) && item.getString("name") == "defaultImageFallbackTime", byPath);
    // errorCode is an object after the array, so a top-level lookup must still find it past the
    // list.
    ok &= check(sample && response.getObject("errorCode", object) && object.getString("c") == "d", byPath);
    return ok;
}
