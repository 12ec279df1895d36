#pragma once

#include <functional>
#include <memory>
#include <string>

// A connection to a named background service that the platform starts on demand. Its handlers run on a
// platform thread, so they may only print and post to the main loop (or touch guarded state). Its proxies
// speak the service's protocol.
template <typename Protocol>
class ServiceConnection {
  public:
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const std::string& description)>;

    virtual ~ServiceConnection() = default;
    //! The connection is gone for good (the bus connection was lost, or invalidate() was called).
    virtual void setInvalidationHandler(Handler handler) = 0;
    //! The service went away (it crashed or exited); the connection stays and the next message starts
    //! the service again.
    virtual void setInterruptionHandler(Handler handler) = 0;
    //! Starts delivering events to the handlers; set them first.
    virtual void resume() = 0;
    //! A proxy whose messages call the error handler, and not their reply, when they cannot be
    //! delivered or answered. Null when the service's interface is not available on this connection.
    virtual std::shared_ptr<Protocol> remoteObjectProxyWithErrorHandler(ErrorHandler onError) = 0;
    virtual void invalidate() = 0;
};
