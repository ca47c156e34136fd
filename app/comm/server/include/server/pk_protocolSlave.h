#pragma once
// The answers to the central server: every binary message of the protocol
// link and every JSON telegram (from the server, or passed on by the
// customer system), and the device's own "notify sleep" requests.  It has
// no thread: the server connection's thread calls it through the
// controller's facades, under the controller's lock for it.
#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "core/controller_types.h"
#include "core/pk_generic.h"
#include "core/system_state.h"
#include "kt/tBlob.h"
#include "kt/tString.h"
#include "server/telegram_data.h"

class pk_message;
class pk_messageEventsReq;
class pk_messageEventsRsp;
class pk_messageGenericReq;
class pk_messageGetDisplayConfigurationRsp;
class pk_messageImage;
class pk_messageSetConfigReq;
class pk_messageSetConfigRsp;
class pk_messageSetSchedulesReq;
class pk_messageSetSchedulesRsp;
class pk_messageStateReq;
class pk_messageStateRsp;
class pk_messageStatisticsRsp;
class pk_messageTime;
class tJson;

class pk_protocolSlave : public pk_generic {
public:
    static constexpr unsigned kNewestVersion = 4;
    // The server's address for requests the device starts (-5 as unsigned).
    static constexpr uint32_t kServerAddress = 0xFFFFFFFBu;
    // The duration a low-power notice carries: "until power returns".
    static constexpr uint32_t kLowPowerDuration = 16777215u;

    // methods: the controller's table, which outlives this object.
    pk_protocolSlave(pk_proxy* owner, tstPkGeneralMethods* methods);
    ~pk_protocolSlave() override;

    // Link 1 reconnected: replies use the newest version again.
    void reset();
    unsigned replyVersion() const { return version_; }

    // Handles one binary message; leaves the reply in the blob, or the
    // blob empty when there is none.
    void protHandler(uint32_t sourceAddress, tBlob* message);
    // One telegram; true when it was handled (the response may still be
    // empty, then nothing is sent).
    bool handleJsonTelegram(tJson& request, tJson& response, teTlgSource_ source, void* context);

    // Whether a response holds anything to send.
    static bool responseHasItems(const tJson& response);
    // The "errorCode" of a telegram, or of a group of "configureDevice",
    // that its source may not use; "errorText" says which and why.
    static constexpr int kRefusedForSource = 13;
    // The name of a telegram source in logs and refusals.
    static const char* sourceName(teTlgSource_ source);

    // Fill a telegram for the server connection; false for null.
    bool notifySleep(tTelegramData* telegram, uint32_t seconds, int responseTimeout_s);
    bool notifySleepLowPower(tTelegramData* telegram, uint32_t millivolts, int responseTimeout_s);

private:
    // Binary handlers (each false for a missing request or reply).
    bool handleState(const pk_messageStateReq* request, pk_messageStateRsp* reply);
    bool handleEvents(const pk_messageEventsReq* request, pk_messageEventsRsp* reply);
    bool handleConfig(const pk_messageSetConfigReq* request, pk_messageSetConfigRsp* reply);
    bool handleDisplayConfig(pk_messageGetDisplayConfigurationRsp* reply);
    bool handleSchedules(const pk_messageSetSchedulesReq* request, pk_messageSetSchedulesRsp* reply);
    bool handleTime(const pk_messageTime* message);
    bool handleImages(pk_messageImage* message);
    bool handleStatistics(pk_messageStatisticsRsp* reply);
    void removeImagesOfMessage(const pk_messageImage& message);
    void saveImagesOfMessage(const pk_messageImage& message);
    // Generic requests: JSON telegrams first, then the server's tasks.
    void handleGeneric(const pk_messageGenericReq& request, tBlob* reply);
    // True with the answer when the task was one this device runs.
    bool handleTask(tJson& task, tJson& answer);
    bool taskCheckChecksum(tJson& task);
    bool taskSendFile(tJson& task);
    bool taskShowFile(tJson& task);
    // JSON telegrams: which source may run which action, and the actions.
    struct tJsonAction;
    static const tJsonAction* findJsonAction(const tString& name);
    bool jsonState(tJson& request, tJson& response);
    bool jsonEvents(tJson& request, tJson& response);
    bool jsonConfig(tJson& request, tJson& response);
    bool jsonTime(tJson& request, tJson& response);
    bool jsonStatistics(tJson& request, tJson& response);
    bool jsonDisplayConfig(tJson& request, tJson& response);
    bool jsonSchedules(tJson& request, tJson& response);
    bool jsonImages(tJson& request, tJson& response);
    bool jsonSetGlobalPosition(tJson& request, tJson& response);
    bool jsonGetInfo(tJson& request, tJson& response);
    bool jsonRetrieveFramebufferContent(tJson& request, tJson& response);
    bool jsonRestartSystem(tJson& request, tJson& response);
    bool jsonGetMobileState(tJson& request, tJson& response);
    // Groups of settings; a customer system only reaches its own groups.
    bool jsonConfigureDevice(tJson& request, tJson& response);
    bool jsonGetNetworkState(tJson& request, tJson& response);
    bool jsonGetDeviceInfo(tJson& request, tJson& response);
    bool jsonPlayTts(tJson& request, tJson& response);
    bool jsonGetFileList(tJson& request, tJson& response);
    bool jsonClearEvents(tJson& request, tJson& response);
    bool jsonGetEvents(tJson& request, tJson& response);

    // Serialises reply into blob (left empty when that fails).
    static void putReply(pk_message& reply, tBlob* blob);

    static void sleepResponseHandler(uint32_t address, tBlob* reply, void* reserved, bool timedOut, void* context);
    static void sleepLowPowerResponseHandler(uint32_t address, tBlob* reply, void* reserved, bool timedOut,
                                             void* context);
    // Raises the sleep event with sleepArgs when the answer says so.
    static void goToSleepWhenAnswered(uint32_t address, tBlob* reply, bool timedOut, const tStringList& sleepArgs);
    static void messageLog(const char* fmt, va_list args);

    // The one handler, for the static callbacks; cleared first on deletion.
    static std::atomic<pk_protocolSlave*> s_this;

    tstPkGeneralMethods* methods_;  // the controller's, lives longer than this object
    unsigned version_ = kNewestVersion;
    // The source of the telegram being handled (under the controller's
    // lock for this handler, like every call).
    teTlgSource_ source_ = TLG_SRC_CENTRAL_SERVER;
};
