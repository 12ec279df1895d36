#pragma once

#include <cstdint>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

// The arrow of the user's cursor theme ($XCURSOR_THEME, $XCURSOR_SIZE, else 24 px), for a pointer that
// enters a surface of ours: without one the compositor shows none there.
class WaylandArrowCursor {
  public:
    //! Either may be none: then no arrow is set.
    WaylandArrowCursor(wl_compositor* compositor, wl_shm* shm);
    ~WaylandArrowCursor();
    WaylandArrowCursor(const WaylandArrowCursor&) = delete;
    WaylandArrowCursor& operator=(const WaylandArrowCursor&) = delete;

    //! On the enter event of that serial.
    void showOn(wl_pointer* pointer, std::uint32_t serial);

  private:
    wl_cursor_theme* theme = nullptr;
    wl_surface* surface = nullptr;
};
