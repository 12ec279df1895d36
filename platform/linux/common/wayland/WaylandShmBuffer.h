#pragma once

#include <QImage>
#include <QSize>
#include <memory>

struct wl_buffer;
struct wl_shm;

// One ARGB frame in shared memory that the compositor reads: drawn through its QImage while the compositor
// does not hold it.
class WaylandShmBuffer {
  public:
    //! None when no shared memory could be had.
    static std::unique_ptr<WaylandShmBuffer> create(wl_shm* shm, QSize size);
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    QImage& image() { return view; }
    //! Attached and committed: the compositor holds it until it releases it.
    wl_buffer* attach();
    bool isBusy() const { return busy; }

  private:
    WaylandShmBuffer(wl_buffer* buffer, void* memory, std::size_t bytes, QSize size);
    static void released(void* data, wl_buffer* buffer);

    wl_buffer* buffer;
    void* memory;
    std::size_t bytes;
    QImage view;
    bool busy = false;
};
