/*
 * Field lists of three small messages: a time, a statistics reply with the image update count,
 * energy in kWh and the lowest and highest case temperature with their times, and a generic
 * message of a kind and a payload.
 */
#include "protocol/pk_messageSimple.h"

void pk_messageTime::fields(pk_fieldVisitor& v) { pk_field(v, 1, "time", 1, time_); }

void pk_messageStatisticsRsp::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "imageUpdateCount", 1, imageUpdateCount_);
    pk_field(v, 2, "energy", 1, energy_kWh_);
    pk_field(v, 3, "minCaseTemp", 1, minCaseTemp_);
    pk_field(v, 4, "minCaseTempTime", 1, minCaseTempTime_);
    pk_field(v, 5, "maxCaseTemp", 1, maxCaseTemp_);
    pk_field(v, 6, "maxCaseTempTime", 1, maxCaseTempTime_);
}

void pk_messageGeneric::fields(pk_fieldVisitor& v) {
    pk_field(v, 1, "kind", 1, kind_);
    pk_field(v, 2, "payload", 1, payload_);
}
