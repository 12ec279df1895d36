/*
 * Makes a memory file, maps it and shares it with the compositor as a wl_buffer, while a QImage
 * over the same bytes lets callers draw without a copy. attach() marks the frame busy and the
 * release event clears that, so isBusy() should be asked before drawing again.
 */
#include "platform/linux/common/wayland/WaylandShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

std::unique_ptr<WaylandShmBuffer> WaylandShmBuffer::create(wl_shm* shm, QSize size) {
    if (shm == nullptr || size.isEmpty()) {
        return nullptr;
    }
    // Four bytes a pixel: 300 x 100 gives a stride of 1200 and 120000 bytes.
    int stride = size.width() * 4;
    auto bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    int fd = memfd_create("repbreak-panel", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // A new memfd is empty, and touching mapped pages beyond its end would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    // Premultiplied ARGB in native byte order is what wl_shm calls ARGB8888 on little-endian machines.
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the pool's memory alive, and our mapping outlasts the descriptor, so
    // neither is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
    return std::unique_ptr<WaylandShmBuffer>(new WaylandShmBuffer(buffer, memory, bytes, size));
}

WaylandShmBuffer::WaylandShmBuffer(wl_buffer* buffer, void* memory, std::size_t bytes, QSize size)
    : buffer(buffer),
      memory(memory),
      bytes(bytes),
      view(static_cast<uchar*>(memory), size.width(), size.height(), size.width() * 4,
           QImage::Format_ARGB32_Premultiplied) {
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static const wl_buffer_listener listener = {.release = &WaylandShmBuffer::released};
    wl_buffer_add_listener(buffer, &listener, this);
}

WaylandShmBuffer::~WaylandShmBuffer() {
    wl_buffer_destroy(buffer);
    // The QImage only borrows this memory and does not free it.
    munmap(memory, bytes);
}

wl_buffer* WaylandShmBuffer::attach() {
    busy = true;
    return buffer;
}

void WaylandShmBuffer::released(void* data, wl_buffer*) {
    static_cast<WaylandShmBuffer*>(data)->busy = false;
}
