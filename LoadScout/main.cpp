#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include "LoadScout/LoadScout.h"
#include "LoadScout/ProcessCPUClock.h"
#include "LoadScout/ProcessTable.h"
#include "LoadScout/ServiceDelegate.h"
#include "LoadScout/SteadySampleClock.h"
#include "interface/ProcessMonitorNames.h"

#ifndef LOADSCOUT_IDLE_SECONDS
#define LOADSCOUT_IDLE_SECONDS 60
#endif

namespace {

// The bus may start us with standard descriptors closed; a pipe must never land on 0, 1 or 2.
void openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0) {
            ::open("/dev/null", O_RDWR);
        }
    }
}

// The process table keeps a few files of each process open; the usual soft limit of 1024 is too tight.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main() {
    openStandardDescriptors();
    raiseDescriptorLimit();

    sd_event* event = nullptr;
    sd_bus* bus = nullptr;
    if (sd_event_new(&event) < 0 || sd_bus_open_user(&bus) < 0 || sd_bus_attach_event(bus, event, 0) < 0) {
        return 1;
    }
    // The session ending ends the service too.
    sd_bus_set_exit_on_disconnect(bus, 1);

    int status = 1;
    {
        ProcessCPUClock runClock;
        ProcessTable table(runClock);
        SteadySampleClock clock;
        LoadScout scout(table, clock);
        ServiceDelegate delegate(bus, event, scout, Seconds(LOADSCOUT_IDLE_SECONDS));
        if (delegate.listen(std::string(REPBREAK_BUNDLE_IDENTIFIER) + ProcessMonitorNames::serviceSuffix)) {
            status = sd_event_loop(event) < 0 ? 1 : 0;
        }
    }
    sd_bus_flush_close_unref(bus);
    sd_event_unref(event);
    return status;
}
