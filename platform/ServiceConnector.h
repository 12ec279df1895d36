#pragma once

#include <memory>
#include <string>

#include "platform/ServiceConnection.h"

// Opens connections to services by name.
template <typename Protocol>
class ServiceConnector {
  public:
    virtual ~ServiceConnector() = default;
    //! Null when the platform cannot make a connection object at all.
    virtual std::shared_ptr<ServiceConnection<Protocol>> connect(const std::string& serviceName) = 0;
};
