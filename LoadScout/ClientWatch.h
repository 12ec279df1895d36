#pragma once

#include <string>
#include <systemd/sd-bus.h>

// Follows one client of the bus by its unique name and says when it leaves, or when the bus will not let
// it be followed. Both questions go out without waiting: a wait would hold up every call behind them in
// the socket.
class ClientWatch {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        //! The name has lost its owner; the listener may destroy the watch from here.
        virtual void clientLeft(std::string sender) = 0;
        //! The bus would not follow the name (too many matches for one connection, say).
        virtual void clientRefused(std::string sender) = 0;
    };

    ClientWatch(sd_bus* bus, std::string sender, Listener& listener);
    ClientWatch(const ClientWatch&) = delete;
    ClientWatch& operator=(const ClientWatch&) = delete;
    ~ClientWatch();

    //! False when the sender is no unique name or the bus takes neither question.
    bool start();

    //! What the bus hands out as a unique name: ':' and then letters, digits, '_', '-' and dots.
    static bool isUniqueName(const std::string& name);

  private:
    static int onOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onWatching(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onOwner(sd_bus_message* reply, void* self, sd_bus_error* error);

    sd_bus* bus;
    std::string sender;
    Listener& listener;
    sd_bus_slot* departure = nullptr;   // the bus's signal when the name loses its owner
    sd_bus_slot* ownerQuery = nullptr;  // whether the name has an owner still
};
