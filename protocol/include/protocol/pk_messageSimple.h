/*
 * Declares the protocol's small messages, each holding only flat values: time, shutdown advice,
 * the statistics request and reply, and a generic request and reply. Every class passes its own
 * type code and the caller's version to pk_message and overrides fields() so one pk_fieldVisitor
 * can write or read its members. Shutdown advice and the statistics request have empty field
 * lists. The generic pair shares kind and payload through pk_messageGeneric and differs only in
 * the type code each constructor passes.
 */
#pragma once
// The small messages: time, shutdown advice, statistics and the generic
// request and reply (a kind text and a payload text, e.g. a JSON task).
#include "protocol/pk_message.h"

class pk_messageTime : public pk_message {
public:
    explicit pk_messageTime(unsigned version) : pk_message(TYPE_TIME, version) {}
    // Stored as given, negative values included; nothing here checks the range.
    void setTime(int64_t secondsSince1970) { time_ = secondsSince1970; }
    int64_t getTime() const { return time_; }
    void fields(pk_fieldVisitor& v) override;

private:
    int64_t time_ = 0;
};

class pk_messageShutdownAdvice : public pk_message {
public:
    explicit pk_messageShutdownAdvice(unsigned version) : pk_message(TYPE_SHUTDOWN_ADVICE, version) {}
    // The body is empty, so no visitor sees a field: the message carries nothing beyond its type,
    // and decoding fills nothing.
    void fields(pk_fieldVisitor&) override {}
};

class pk_messageStatisticsReq : public pk_message {
public:
    explicit pk_messageStatisticsReq(unsigned version) : pk_message(TYPE_STATISTICS_REQ, version) {}
    void fields(pk_fieldVisitor&) override {}
};

class pk_messageStatisticsRsp : public pk_message {
public:
    explicit pk_messageStatisticsRsp(unsigned version) : pk_message(TYPE_STATISTICS_RSP, version) {}
    // Overwrites all six statistics in one call; each case temperature is paired with a time, so a
    // minimum and its time are given together.
    void set(uint32_t imageUpdateCount, double energy_kWh, double minCaseTemp, int64_t minCaseTempTime,
             double maxCaseTemp, int64_t maxCaseTempTime) {
        imageUpdateCount_ = imageUpdateCount;
        energy_kWh_ = energy_kWh;
        minCaseTemp_ = minCaseTemp;
        minCaseTempTime_ = minCaseTempTime;
        maxCaseTemp_ = maxCaseTemp;
        maxCaseTempTime_ = maxCaseTempTime;
    }
    uint32_t getImageUpdateCount() const { return imageUpdateCount_; }
    double getEnergy_kWh() const { return energy_kWh_; }
    double getMinCaseTemp() const { return minCaseTemp_; }
    int64_t getMinCaseTempTime() const { return minCaseTempTime_; }
    double getMaxCaseTemp() const { return maxCaseTemp_; }
    int64_t getMaxCaseTempTime() const { return maxCaseTempTime_; }
    void fields(pk_fieldVisitor& v) override;

private:
    uint32_t imageUpdateCount_ = 0;
    double energy_kWh_ = 0;
    double minCaseTemp_ = 0;
    int64_t minCaseTempTime_ = 0;
    double maxCaseTemp_ = 0;
    int64_t maxCaseTempTime_ = 0;
};

// The kind and payload travel the same way in both directions; the two subclasses only fix which
// message type the base is built with.
class pk_messageGeneric : public pk_message {
public:
    void set(const tString& kind, const tString& payload) {
        kind_ = kind;
        payload_ = payload;
    }
    const tString& getKind() const { return kind_; }
    const tString& getPayload() const { return payload_; }
    void fields(pk_fieldVisitor& v) override;

protected:
    using pk_message::pk_message;

private:
    tString kind_;
    tString payload_;
};

class pk_messageGenericReq : public pk_messageGeneric {
public:
    explicit pk_messageGenericReq(unsigned version) : pk_messageGeneric(TYPE_GENERIC_REQ, version) {}
};

class pk_messageGenericRsp : public pk_messageGeneric {
public:
    explicit pk_messageGenericRsp(unsigned version) : pk_messageGeneric(TYPE_GENERIC_RSP, version) {}
};
