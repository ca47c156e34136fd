#pragma once
// Every message class of the central-server protocol.
#include "protocol/pk_message.h"
#include "protocol/pk_messageConfig.h"
#include "protocol/pk_messageDisplay.h"
#include "protocol/pk_messageEvents.h"
#include "protocol/pk_messageImage.h"
#include "protocol/pk_messageSchedules.h"
#include "protocol/pk_messageSimple.h"
#include "protocol/pk_messageState.h"
