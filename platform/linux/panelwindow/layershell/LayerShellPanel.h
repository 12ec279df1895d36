#pragma once

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PanelWindow.h"
#include "platform/linux/common/wayland/WaylandArrowCursor.h"
#include "platform/linux/common/wayland/WaylandClient.h"
#include "platform/linux/common/wayland/WaylandOutputScales.h"
#include "platform/linux/common/wayland/WaylandShmBuffer.h"
#include "platform/linux/panelwindow/PanelToolTip.h"
#include "platform/linux/panelwindow/layershell/WidgetPointer.h"

class QVariantAnimation;
struct wl_callback;
struct wl_compositor;
struct wl_output;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

// The trainer's window where the compositor offers zwlr_layer_shell_v1 (sway, KWin): a layer surface of our
// own above every ordinary window, on whichever output the compositor puts it (the focused one), anchored
// to the bottom-right of the area other panels leave free, never given the keyboard, in no taskbar. The
// widgets are never shown by Qt: their frames are drawn into shared memory and the pointer's events on
// the surface are handed to them, so this works under Qt's Wayland and xcb platforms alike.
class LayerShellPanel final : public QWidget, public PanelWindow {
  public:
    static bool isOffered(WaylandClient& client);
    //! The content is a card with rounded corners of the radius; the corners let the pointer through.
    LayerShellPanel(WaylandClient& client, int width, int height, double cornerRadius,
                    std::unique_ptr<QWidget> content);
    ~LayerShellPanel() override;
    LayerShellPanel(const LayerShellPanel&) = delete;
    LayerShellPanel& operator=(const LayerShellPanel&) = delete;

    //! Kept as distances to the screen's right and bottom edges, which is how the surface is anchored.
    void setFrameOrigin(int x, int y) override;
    void setAlpha(double alpha) override;
    void orderFront() override;
    void orderOut() override;
    bool canFade() const override { return true; }
    void fadeAlpha(double target, Seconds duration, Easing easing, std::function<void()> completion) override;
    //! Pixels of motion with the button held before the panel starts to move.
    static constexpr int moveThreshold = 4;

    static void configured(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial,
                           std::uint32_t width, std::uint32_t height);
    static void closed(void* data, zwlr_layer_surface_v1* surface);
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void surfaceEntered(void* data, wl_surface* surface, wl_output* output);
    static void surfaceLeft(void* data, wl_surface* surface, wl_output* output);
    static void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void pointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                             std::int32_t x, std::int32_t y);
    static void pointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
    static void pointerMotion(void* data, wl_pointer* pointer, std::uint32_t time, std::int32_t x,
                              std::int32_t y);
    static void pointerButton(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                              std::uint32_t button, std::uint32_t state);

  protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void createSurface();
    void destroySurface();
    void applyMargins();
    void requestFrame();
    void drawFrame();
    void pressed(Qt::MouseButton button);
    void released(Qt::MouseButton button);
    void moved(QPointF at);
    //! The largest scale of the outputs the surface is on (of all outputs before it is on one).
    void updateBufferScale();
    //! Where the pointer is, in a frame fixed to the anchored corner, so that moving the surface does not
    //! move it.
    QPointF anchoredPointer() const;

    WaylandClient& client;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    std::unique_ptr<WaylandArrowCursor> arrowCursor;

    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layerSurface = nullptr;
    wl_callback* frameCallback = nullptr;
    std::array<std::unique_ptr<WaylandShmBuffer>, 2> buffers;
    std::unique_ptr<WaylandOutputScales> outputScales;
    std::vector<wl_output*> enteredOutputs;
    //! Buffer pixels per surface unit: frames are drawn at the output's scale, the surface keeps its size.
    int bufferScale = 1;
    bool isConfigured = false;
    bool frameWanted = false;

    double cornerRadius;
    double alpha = 1.0;
    QPointer<QVariantAnimation> fade;
    int rightMargin = 20;
    int bottomMargin = 20;

    bool pointerInside = false;
    PanelToolTip toolTip;
    WidgetPointer widgetPointer{*this, [this](QWidget* widget) { toolTip.hover(widget, this); }};
    //! The pointer and the margins when a press reached the background.
    std::optional<std::pair<QPointF, QPoint>> dragFrom;
    bool dragging = false;
};
