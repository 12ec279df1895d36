#pragma once

#include <QPoint>
#include <QSize>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include "platform/LayerCompositor.h"

// Composites the layers in the X server with XRender, on the application's own X connection: each image
// goes to the server once, and a frame is a few composite requests into a back buffer and one from it onto
// the window. Answers false on another platform, without XRender, or before the window is on screen.
class XRenderLayerCompositor final : public LayerCompositor {
  public:
    XRenderLayerCompositor() = default;
    XRenderLayerCompositor(const XRenderLayerCompositor&) = delete;
    XRenderLayerCompositor& operator=(const XRenderLayerCompositor&) = delete;
    ~XRenderLayerCompositor() override;

    bool present(const QWidget& widget, const QImage& backdrop, const std::vector<Layer>& layers) override;
    void flush() override;
    void forget(const QWidget& widget, const QImage& image) override;
    void release(const QWidget& widget) override;

  private:
    struct Picture {
        xcb_pixmap_t pixmap = XCB_NONE;
        xcb_render_picture_t picture = XCB_NONE;
        int turns = 0;  // quarter turns of its transform
    };
    struct Surface {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_render_picture_t windowPicture = XCB_NONE;
        Picture back;
        QSize size;
        Picture sector;  // the mask of a swept layer
        QSize sectorSize;
        std::map<qint64, Picture> uploaded;  // by the image's cache key
    };

    bool ready();
    bool findFormats();
    bool prepare(Surface& surface, const QWidget& widget);
    std::optional<xcb_render_pictformat_t> formatOfWindow(xcb_window_t window);
    Picture& pictureOf(Surface& surface, const QImage& image);
    Picture createPicture(QSize size, std::uint8_t depth = 32);
    void upload(const QImage& image, xcb_pixmap_t pixmap);
    //! Sets the picture's transform to show it turned clockwise by 0 to 3 quarter turns.
    void turn(xcb_render_picture_t picture, QSize size, int quarterTurns);
    xcb_render_picture_t sectorMask(Surface& surface, QSize size, double from, double degrees);
    void composite(std::uint8_t op, xcb_render_picture_t source, xcb_render_picture_t target, QPoint at,
                   QSize size, double opacity);
    void free(Picture& picture);
    void free(Surface& surface);

    xcb_connection_t* connection = nullptr;
    bool checked = false;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_render_pictformat_t argb32 = XCB_NONE;
    xcb_render_pictformat_t a8 = XCB_NONE;
    xcb_render_picture_t opaque = XCB_NONE;  // a solid fill that covers
    std::vector<std::pair<xcb_visualid_t, xcb_render_pictformat_t>> visualFormats;
    xcb_gcontext_t gc = XCB_NONE;  // for the 32-bit pixmaps
    std::size_t maxRequestBytes = 0;
    std::map<const QWidget*, Surface> surfaces;
};
