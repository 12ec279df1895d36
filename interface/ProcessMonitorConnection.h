#pragma once

#include "interface/ProcessMonitorProtocol.h"
#include "platform/ServiceConnection.h"
#include "platform/ServiceConnector.h"

// The application's connection to LoadScout, and what opens it.
using ProcessMonitorConnection = ServiceConnection<ProcessMonitorProtocol>;
using ProcessMonitorConnector = ServiceConnector<ProcessMonitorProtocol>;
