/*
 * Draws the cursor theme's arrow on a surface of its own and makes that the pointer's image;
 * without a theme, arrow or surface, the cursor is left alone.
 */
#include "platform/linux/common/wayland/WaylandArrowCursor.h"

#include <cstdlib>
#include <wayland-client.h>
#include <wayland-cursor.h>

WaylandArrowCursor::WaylandArrowCursor(wl_compositor* compositor, wl_shm* shm) {
    if (shm != nullptr) {
        const char* size = std::getenv("XCURSOR_SIZE");
        // An unset, non-numeric, zero or negative size ends up as 24.
        int pixels = size != nullptr ? std::atoi(size) : 0;
        theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels > 0 ? pixels : 24, shm);
    }
    if (compositor != nullptr) {
        surface = wl_compositor_create_surface(compositor);
    }
}

WaylandArrowCursor::~WaylandArrowCursor() {
    // The surface goes first: the buffer attached to it belongs to the theme.
    if (surface != nullptr) {
        wl_surface_destroy(surface);
    }
    if (theme != nullptr) {
        wl_cursor_theme_destroy(theme);
    }
}

// The serial must come from the pointer's latest enter event, or the compositor ignores the
// request.
void WaylandArrowCursor::showOn(wl_pointer* pointer, std::uint32_t serial) {
    wl_cursor* arrow = theme != nullptr ? wl_cursor_theme_get_cursor(theme, "left_ptr") : nullptr;
    if (arrow == nullptr || arrow->image_count == 0 || surface == nullptr) {
        return;
    }
    // Only the first frame is used, so an animated cursor stands still.
    wl_cursor_image* image = arrow->images[0];
    wl_surface_attach(surface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(surface, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(surface);
    wl_pointer_set_cursor(pointer, serial, surface, static_cast<std::int32_t>(image->hotspot_x),
                          static_cast<std::int32_t>(image->hotspot_y));
}
