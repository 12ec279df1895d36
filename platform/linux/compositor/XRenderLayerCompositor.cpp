/*
 * Draws a widget's backdrop and layers into its X11 window with RENDER requests, leaving the
 * blending to the X server. present() checks the connection through ready(), has prepare() match
 * the window picture and back buffer to the widget, and uploads images through pictureOf(), which
 * reuses those already on the server. Layers are blended in the back buffer, and the finished
 * frame reaches the window in one copy. The server objects are kept in one Surface per widget
 * until forget(), release() or the destructor frees them; flush() sends the queued requests.
 */
#include "platform/linux/compositor/XRenderLayerCompositor.h"

#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/linux/common/x11/X11Connection.h"

namespace {

// The colour masks must be zero because depth 8 alone would also fit a format that packs colours
// into its byte.
bool isA8(const xcb_render_pictforminfo_t& info) {
    const xcb_render_directformat_t& d = info.direct;
    return info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 8 && d.alpha_shift == 0 &&
           d.alpha_mask == 0xff && d.red_mask == 0 && d.green_mask == 0 && d.blue_mask == 0;
}

// RENDER takes 16.16 fixed-point numbers: 1.5 becomes 98304 and -0.5 becomes -32768.
xcb_render_fixed_t fixed(double value) {
    return static_cast<xcb_render_fixed_t>(std::lround(value * 65536));
}

// These shifts are those of a QImage pixel, 0xAARRGGBB, which lets upload() send the image's
// memory as it is.
bool isArgb32(const xcb_render_pictforminfo_t& info) {
    const xcb_render_directformat_t& d = info.direct;
    return info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 32 && d.alpha_shift == 24 &&
           d.red_shift == 16 && d.green_shift == 8 && d.blue_shift == 0 && d.alpha_mask == 0xff &&
           d.red_mask == 0xff && d.green_mask == 0xff && d.blue_mask == 0xff;
}

// A QImage in premultiplied ARGB32 has the X server's 32-bit ARGB layout when both use the same byte order.
bool sameByteOrder(const xcb_setup_t* setup) {
    bool serverLittle = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    return serverLittle == (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
}

}  // namespace

XRenderLayerCompositor::~XRenderLayerCompositor() {
    // After the application has gone its connection has too, and the server frees everything with it.
    if (!connection || !qGuiApp) {
        return;
    }
    for (auto& [widget, surface] : surfaces) {
        free(surface);
    }
    if (gc != XCB_NONE) {
        xcb_free_gc(connection, gc);
    }
    if (opaque != XCB_NONE) {
        xcb_render_free_picture(connection, opaque);
    }
    xcb_flush(connection);
}

bool XRenderLayerCompositor::ready() {
    if (checked) {
        return connection != nullptr;
    }
    // Set before the first test that can fail, so a refusal is remembered too and the round trips
    // to the server are made once.
    checked = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* candidate = x11 ? x11->connection() : nullptr;
    if (!candidate || !sameByteOrder(xcb_get_setup(candidate))) {
        return false;
    }
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(candidate, &xcb_render_id);
    if (!render || !render->present) {
        return false;
    }
    auto version = X11Connection::owned(xcb_render_query_version_reply(
        candidate, xcb_render_query_version(candidate, XCB_RENDER_MAJOR_VERSION, XCB_RENDER_MINOR_VERSION),
        nullptr));
    // Solid fills, the opacity of a layer, came with 0.10.
    if (!version || (version->major_version == 0 && version->minor_version < 10)) {
        return false;
    }
    // findFormats() uses the member, so it is set beforehand. It goes back to null on failure,
    // because a non-null connection is what ready(), flush() and the destructor take as usable.
    connection = candidate;
    if (!findFormats()) {
        connection = nullptr;
        return false;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    opaque = xcb_generate_id(connection);
    xcb_render_create_solid_fill(connection, opaque, xcb_render_color_t{0xffff, 0xffff, 0xffff, 0xffff});
    // Leave room for the request's own header in every upload; every server takes 16 kB.
    maxRequestBytes = std::clamp<std::size_t>(xcb_get_maximum_request_length(connection) * std::size_t{4},
                                              1u << 14, 1u << 20) -
                      64;
    return true;
}

bool XRenderLayerCompositor::findFormats() {
    auto formats = X11Connection::owned(
        xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
    if (!formats) {
        return false;
    }
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem > 0;
         xcb_render_pictforminfo_next(&it)) {
        if (isArgb32(*it.data)) {
            argb32 = it.data->id;
        } else if (isA8(*it.data)) {
            a8 = it.data->id;
        }
    }
    // Remembers the format of each visual, so that formatOfWindow() need not ask for the whole
    // list again.
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem > 0;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem > 0;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_render_pictvisual_next(&visual)) {
                visualFormats.emplace_back(visual.data->visual, visual.data->format);
            }
        }
    }
    // Both are required: createPicture() uses argb32 for pictures of depth 32 and a8 for the
    // sector mask.
    return argb32 != XCB_NONE && a8 != XCB_NONE;
}

bool XRenderLayerCompositor::present(const QWidget& widget, const QImage& backdrop,
                                     const std::vector<Layer>& layers) {
    const QWidget* top = widget.window();
    QWindow* handle = top->windowHandle();
    if (!ready() || !widget.isVisible() || !handle || !handle->isExposed() || backdrop.isNull()) {
        return false;
    }
    // The entry is made only after ready() has succeeded. That is why forget() and release() can
    // use the connection without a check once they have found a surface.
    Surface& surface = surfaces[&widget];
    if (!prepare(surface, widget)) {
        return false;
    }
    xcb_render_picture_t backdropPicture = pictureOf(surface, backdrop).picture;
    // SRC replaces the pixels instead of blending, so nothing of the previous frame shows through.
    composite(XCB_RENDER_PICT_OP_SRC, backdropPicture, surface.back.picture, {0, 0}, surface.size, 1);
    double ratio = widget.devicePixelRatioF();
    for (const Layer& layer : layers) {
        if (!layer.image || layer.image->isNull() || layer.opacity <= 0) {
            continue;
        }
        QSize size = layer.image->size();
        // Centres are in the widget's logical units, while image sizes are already device pixels.
        // With centreX 100, ratio 1.5 and an image 64 wide, the left edge is 150 - 32 = 118.
        QPoint at(static_cast<int>(std::lround(layer.centreX * ratio - size.width() / 2.0)),
                  static_cast<int>(std::lround(layer.centreY * ratio - size.height() / 2.0)));
        Picture& uploaded = pictureOf(surface, *layer.image);
        // Brings any count into 0 to 3, negative ones included, since % keeps the sign in C++: -1
        // gives -1, then 3.
        int turns = (layer.quarterTurns % 4 + 4) % 4;
        // The transform stays on the server's picture, so it is sent only when the turn differs
        // from the last one used. Layers sharing an image may still differ in their turns, as the
        // server handles requests in order.
        if (turns != uploaded.turns) {
            turn(uploaded.picture, size, turns);
            uploaded.turns = turns;
        }
        xcb_render_picture_t source = uploaded.picture;
        // A full circle needs no mask and keeps its opacity; a sweep of zero or less draws
        // nothing.
        if (layer.sweepDegrees >= 360) {
            composite(XCB_RENDER_PICT_OP_OVER, source, surface.back.picture, at, size, layer.opacity);
        } else if (layer.sweepDegrees > 0) {
            // The sector mask stands in for the opacity, which no swept layer needs.
            xcb_render_picture_t mask = sectorMask(surface, size, layer.sweepFrom, layer.sweepDegrees);
            xcb_render_composite(connection, XCB_RENDER_PICT_OP_OVER, source, mask, surface.back.picture, 0,
                                 0, 0, 0, static_cast<std::int16_t>(at.x()),
                                 static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(size.width()),
                                 static_cast<std::uint16_t>(size.height()));
        }
    }
    // The window picture covers the whole top-level window, so the widget's offset in it is scaled
    // to device pixels: (10, 20) at ratio 1.5 becomes (15, 30).
    QPoint origin = widget.mapTo(top, QPoint()) * ratio;
    composite(XCB_RENDER_PICT_OP_SRC, surface.back.picture, surface.windowPicture, origin, surface.size, 1);
    return true;
}

void XRenderLayerCompositor::flush() {
    if (connection) {
        xcb_flush(connection);
    }
}

bool XRenderLayerCompositor::prepare(Surface& surface, const QWidget& widget) {
    auto window = static_cast<xcb_window_t>(widget.window()->effectiveWinId());
    if (window != surface.window) {
        // A window made anew (Qt does so when a window changes its kind) needs its picture made anew.
        if (surface.windowPicture != XCB_NONE) {
            xcb_render_free_picture(connection, surface.windowPicture);
            surface.windowPicture = XCB_NONE;
        }
        std::optional<xcb_render_pictformat_t> format = formatOfWindow(window);
        if (!format) {
            return false;
        }
        // Stored only once a format was found, so after a failed lookup the next present() tries
        // again.
        surface.window = window;
        surface.windowPicture = xcb_generate_id(connection);
        xcb_render_create_picture(connection, surface.windowPicture, window, *format, 0, nullptr);
    }
    // The back buffer is in device pixels: a widget of 200 by 100 at ratio 1.5 gets 300 by 150. It
    // is made anew only when this size changes, through a resize or a new ratio.
    QSize size = widget.size() * widget.devicePixelRatioF();
    if (size != surface.size) {
        free(surface.back);
        surface.back = createPicture(size);
        surface.size = size;
    }
    return true;
}

// Waits for the server's reply, which prepare() allows for by calling it only when the window id
// differs. None when the window cannot be queried or its visual has no known format.
std::optional<xcb_render_pictformat_t> XRenderLayerCompositor::formatOfWindow(xcb_window_t window) {
    auto attributes = X11Connection::owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes) {
        return std::nullopt;
    }
    auto found = std::find_if(visualFormats.begin(), visualFormats.end(),
                              [&](const auto& entry) { return entry.first == attributes->visual; });
    if (found == visualFormats.end()) {
        return std::nullopt;
    }
    return found->second;
}

void XRenderLayerCompositor::turn(xcb_render_picture_t picture, QSize size, int quarterTurns) {
    // The transform maps the target's pixels to the picture's: each quarter turn is an exact permutation
    // of a square's pixels, so the nearest filter loses nothing.
    xcb_render_fixed_t one = fixed(1);
    // The width serves for both axes, so the turns hold for square images only.
    xcb_render_fixed_t side = fixed(size.width());
    xcb_render_transform_t transform{one, 0, 0, 0, one, 0, 0, 0, one};
    switch (quarterTurns) {
        case 1:
            // Target (x, y) reads source (y, side - x): the top left corner shows the source's
            // bottom left, which is a clockwise quarter turn.
            transform = {0, one, 0, -one, 0, side, 0, 0, one};
            break;
        case 2:
            transform = {-one, 0, side, 0, -one, side, 0, 0, one};
            break;
        case 3:
            transform = {0, -one, side, one, 0, 0, 0, 0, one};
            break;
        default:
            break;
    }
    xcb_render_set_picture_transform(connection, picture, transform);
}

// Fills the surface's one mask with a pie slice, measured clockwise in degrees from the top. The
// next call overwrites it, so the composite that uses it must be queued before that.
xcb_render_picture_t XRenderLayerCompositor::sectorMask(Surface& surface, QSize size, double from,
                                                        double degrees) {
    if (size != surface.sectorSize) {
        free(surface.sector);
        surface.sector = createPicture(size, 8);
        surface.sectorSize = size;
    }
    xcb_rectangle_t whole{0, 0, static_cast<std::uint16_t>(size.width()),
                          static_cast<std::uint16_t>(size.height())};
    // The pixmap is new or still holds the last sector, so it is cleared to transparent before the
    // fan is drawn.
    xcb_render_fill_rectangles(connection, XCB_RENDER_PICT_OP_SRC, surface.sector.picture,
                               xcb_render_color_t{0, 0, 0, 0}, 1, &whole);
    // A fan from the centre out past the corners, in steps short enough that its chords stay outside them.
    double cx = size.width() / 2.0;
    double cy = size.height() / 2.0;
    double radius = 1.2 * std::hypot(cx, cy);
    // Steps span at most 10 degrees: 90 degrees give 9 steps and, with the centre, 11 points. A
    // chord then comes no nearer the centre than cos(5°) of the radius, about 1.195 half
    // diagonals.
    int steps = std::max(1, static_cast<int>(std::ceil(degrees / 10)));
    std::vector<xcb_render_pointfix_t> fan{{fixed(cx), fixed(cy)}};
    for (int i = 0; i <= steps; ++i) {
        double angle = (from + degrees * i / steps) * M_PI / 180;
        // Sine for x and minus cosine for y put 0 degrees at the top, as y grows downwards: 90
        // degrees points right.
        fan.push_back({fixed(cx + radius * std::sin(angle)), fixed(cy - radius * std::cos(angle))});
    }
    xcb_render_tri_fan(connection, XCB_RENDER_PICT_OP_OVER, opaque, surface.sector.picture, a8, 0, 0,
                       static_cast<std::uint32_t>(fan.size()), fan.data());
    return surface.sector.picture;
}

// The cache key changes when an image's pixels do, so an altered image is uploaded as a new entry.
// The old one stays until forget() gets an image with the old key or the surface is freed.
XRenderLayerCompositor::Picture& XRenderLayerCompositor::pictureOf(Surface& surface, const QImage& image) {
    auto [entry, added] = surface.uploaded.try_emplace(image.cacheKey());
    if (added) {
        entry->second = createPicture(image.size());
        upload(image, entry->second.pixmap);
    }
    return entry->second;
}

XRenderLayerCompositor::Picture XRenderLayerCompositor::createPicture(QSize size, std::uint8_t depth) {
    Picture made;
    made.pixmap = xcb_generate_id(connection);
    // X refuses pixmaps with a side of zero, hence the minimum of 1.
    xcb_create_pixmap(connection, depth, made.pixmap, root,
                      static_cast<std::uint16_t>(std::max(size.width(), 1)),
                      static_cast<std::uint16_t>(std::max(size.height(), 1)));
    // A graphics context serves only drawables of the depth it was made for, so the first pixmap
    // of depth 32 provides the one that upload() shares.
    if (depth == 32 && gc == XCB_NONE) {
        gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, made.pixmap, 0, nullptr);
    }
    made.picture = xcb_generate_id(connection);
    xcb_render_create_picture(connection, made.picture, made.pixmap, depth == 32 ? argb32 : a8, 0, nullptr);
    return made;
}

void XRenderLayerCompositor::upload(const QImage& image, xcb_pixmap_t pixmap) {
    QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                        ? image
                        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto stride = static_cast<std::size_t>(pixels.width()) * 4;
    // An image 256 wide has a stride of 1024 bytes; with 262076 bytes allowed per request, 255
    // rows go in each.
    int rowsPerRequest = std::max(1, static_cast<int>(maxRequestBytes / stride));
    for (int top = 0; top < pixels.height(); top += rowsPerRequest) {
        int rows = std::min(rowsPerRequest, pixels.height() - top);
        // Rows of a 32-bit image need no padding, so a band of them is one block of the image's memory.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                      static_cast<std::uint16_t>(pixels.width()), static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(top), 0, 32, static_cast<std::uint32_t>(stride * rows),
                      pixels.constScanLine(top));
    }
}

// Draws the source from its top left corner. An opacity below 1 becomes the alpha of a solid mask:
// 0.5 gives 32768 of 65535.
void XRenderLayerCompositor::composite(std::uint8_t op, xcb_render_picture_t source,
                                       xcb_render_picture_t target, QPoint at, QSize size, double opacity) {
    xcb_render_picture_t mask = XCB_NONE;
    if (opacity < 1) {
        mask = xcb_generate_id(connection);
        auto alpha = static_cast<std::uint16_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 0xffff));
        xcb_render_create_solid_fill(connection, mask, xcb_render_color_t{0, 0, 0, alpha});
    }
    xcb_render_composite(connection, op, source, mask, target, 0, 0, 0, 0, static_cast<std::int16_t>(at.x()),
                         static_cast<std::int16_t>(at.y()), static_cast<std::uint16_t>(size.width()),
                         static_cast<std::uint16_t>(size.height()));
    if (mask != XCB_NONE) {
        // Can follow the composite at once, since the server has carried that out by the time it
        // reads this request.
        xcb_render_free_picture(connection, mask);
    }
}

// Drops a single uploaded image and leaves the rest of the surface in use. The image must still
// have the cache key it was drawn with; an unknown one is ignored.
void XRenderLayerCompositor::forget(const QWidget& widget, const QImage& image) {
    auto surface = surfaces.find(&widget);
    if (surface == surfaces.end()) {
        return;
    }
    auto uploaded = surface->second.uploaded.find(image.cacheKey());
    if (uploaded != surface->second.uploaded.end()) {
        free(uploaded->second);
        surface->second.uploaded.erase(uploaded);
    }
}

// Flushes by itself, so the server frees the memory even if no further frame is presented.
void XRenderLayerCompositor::release(const QWidget& widget) {
    auto found = surfaces.find(&widget);
    if (found == surfaces.end()) {
        return;
    }
    free(found->second);
    surfaces.erase(found);
    xcb_flush(connection);
}

void XRenderLayerCompositor::free(Picture& picture) {
    if (picture.picture != XCB_NONE) {
        xcb_render_free_picture(connection, picture.picture);
    }
    if (picture.pixmap != XCB_NONE) {
        xcb_free_pixmap(connection, picture.pixmap);
    }
    // Clearing the ids makes a second call harmless and lets prepare() and sectorMask() free a
    // picture not made yet.
    picture = Picture{};
}

// The window id and the sizes keep their values, so a freed surface has to be discarded, as both
// callers do: prepare() would take it as up to date and create nothing.
void XRenderLayerCompositor::free(Surface& surface) {
    for (auto& [key, picture] : surface.uploaded) {
        free(picture);
    }
    surface.uploaded.clear();
    free(surface.back);
    free(surface.sector);
    if (surface.windowPicture != XCB_NONE) {
        xcb_render_free_picture(connection, surface.windowPicture);
        surface.windowPicture = XCB_NONE;
    }
}
