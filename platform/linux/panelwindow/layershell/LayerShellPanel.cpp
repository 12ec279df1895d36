/*
 * Shows a widget tree on a Wayland layer surface that Qt knows nothing of. orderFront creates the
 * surface, the compositor's first configure lets drawFrame attach a buffer, and from then on
 * requestFrame draws at once or leaves a note for frameDone, so one frame is in flight at a time.
 * Seat and pointer events come in through static listeners whose data is the panel, and go on to
 * the widgets or into a drag that changes the margins. Hiding, a closed surface and the destructor
 * share destroySurface, which resets the per-surface state.
 */
#include "platform/linux/panelwindow/layershell/LayerShellPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "platform/linux/common/qt/TimingCurves.h"
#include "platform/linux/panelwindow/PanelCard.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// Anchored to these two edges alone, the surface is placed by its right and bottom margins; the
// top and left ones have no effect and are sent as 0.
constexpr std::uint32_t bottomRight =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

const zwlr_layer_surface_v1_listener layerListener = {.configure = &LayerShellPanel::configured,
                                                      .closed = &LayerShellPanel::closed};
const wl_callback_listener frameListener = {.done = &LayerShellPanel::frameDone};
const wl_surface_listener surfaceListener = {.enter = &LayerShellPanel::surfaceEntered,
                                             .leave = &LayerShellPanel::surfaceLeft};
// The seat is bound with version 1, and its pointer takes that version over. Events added later,
// such as the seat's name or the pointer's frame, are not sent at that version, so their handlers
// can be null.
const wl_seat_listener seatListener = {.capabilities = &LayerShellPanel::seatCapabilities, .name = nullptr};
// Scrolling is not used, but axis belongs to version 1 of wl_pointer, and libwayland aborts when
// an event arrives that has a null handler.
void ignoreAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
const wl_pointer_listener pointerListener = {.enter = &LayerShellPanel::pointerEnter,
                                             .leave = &LayerShellPanel::pointerLeave,
                                             .motion = &LayerShellPanel::pointerMotion,
                                             .button = &LayerShellPanel::pointerButton,
                                             .axis = &ignoreAxis,
                                             .frame = nullptr,
                                             .axis_source = nullptr,
                                             .axis_stop = nullptr,
                                             .axis_discrete = nullptr,
                                             .axis_value120 = nullptr};

// Other buttons become NoButton, which pointerButton drops.
Qt::MouseButton qtButton(std::uint32_t button) {
    switch (button) {
        case BTN_LEFT:
            return Qt::LeftButton;
        case BTN_RIGHT:
            return Qt::RightButton;
        case BTN_MIDDLE:
            return Qt::MiddleButton;
        default:
            return Qt::NoButton;
    }
}

}  // namespace

// The compositor global makes the surface, the layer shell gives it its role and shm carries its
// pixels, so all three are needed. A seat is not: without one the panel is shown but gets no
// pointer events.
bool LayerShellPanel::isOffered(WaylandClient& client) {
    return client.isConnected() && client.offers(zwlr_layer_shell_v1_interface.name) &&
           client.offers(wl_compositor_interface.name) && client.offers(wl_shm_interface.name);
}

LayerShellPanel::LayerShellPanel(WaylandClient& client, int width, int height, double cornerRadius,
                                 std::unique_ptr<QWidget> content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      client(client),
      cornerRadius(cornerRadius),
      toolTip([this] { requestFrame(); }) {
    // Qt never puts this widget on screen; its frames go to our own surface.
    setAttribute(Qt::WA_DontShowOnScreen);
    PanelCard::host(*this, width, height, std::move(content));
    compositor = static_cast<wl_compositor*>(client.bind(wl_compositor_interface, 4));
    shm = static_cast<wl_shm*>(client.bind(wl_shm_interface, 1));
    layerShell = static_cast<zwlr_layer_shell_v1*>(client.bind(zwlr_layer_shell_v1_interface, 4));
    seat = static_cast<wl_seat*>(client.bind(wl_seat_interface, 1));
    // The capabilities event that follows the bind is what creates the pointer.
    if (seat != nullptr) {
        wl_seat_add_listener(seat, &seatListener, this);
    }
    outputScales = std::make_unique<WaylandOutputScales>(client);
    arrowCursor = std::make_unique<WaylandArrowCursor>(compositor, shm);
    client.flush();
}

LayerShellPanel::~LayerShellPanel() {
    if (fade) {
        fade->stop();
    }
    // The surface goes before the globals it was made from, and the cursor, made from compositor
    // and shm, before those two.
    destroySurface();
    if (pointer != nullptr) {
        wl_pointer_destroy(pointer);
    }
    arrowCursor.reset();
    for (void* proxy : {static_cast<void*>(seat), static_cast<void*>(layerShell), static_cast<void*>(shm),
                        static_cast<void*>(compositor)}) {
        if (proxy != nullptr) {
            // Every Wayland object is a wl_proxy to libwayland. This frees the client's side only
            // and sends no request.
            wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
        }
    }
    client.flush();
}

void LayerShellPanel::setFrameOrigin(int x, int y) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Without any screen the margins stay as they were.
    if (screen == nullptr) {
        return;
    }
    // The compositor measures from the edges of the area its bars leave free, on the output it chooses.
    QRect area = screen->availableGeometry();
    // With a free area from 0 to 1920, x = 1600 and a width of 300 give a right margin of 20. A
    // position past the edge gives 0, so the panel is not pushed off the screen there.
    rightMargin = std::max(0, area.x() + area.width() - x - width());
    bottomMargin = std::max(0, area.y() + area.height() - y - height());
    applyMargins();
}

void LayerShellPanel::applyMargins() {
    // With no surface yet the margins are only remembered; createSurface sends them.
    if (layerSurface == nullptr || !client.isConnected()) {
        return;
    }
    zwlr_layer_surface_v1_set_margin(layerSurface, 0, rightMargin, bottomMargin, 0);
    // Margins are pending state and take effect with the surface's next commit.
    wl_surface_commit(surface);
    client.flush();
}

void LayerShellPanel::setAlpha(double newAlpha) {
    // A running fade would overwrite the new value at its next step.
    if (fade) {
        fade->stop();
    }
    alpha = newAlpha;
    requestFrame();
}

void LayerShellPanel::orderFront() {
    // render draws only children that are not hidden, and show also gets the layout done;
    // WA_DontShowOnScreen keeps Qt from putting up a window.
    if (!isVisible()) {
        show();
    }
    // Also the way back after the compositor closed the surface.
    if (surface == nullptr) {
        createSurface();
    }
    // On a new surface this is only noted, since no configure has come yet; on an existing one it
    // redraws.
    requestFrame();
}

void LayerShellPanel::orderOut() {
    // Stopped like this, the fade does not call its completion.
    if (fade) {
        fade->stop();
    }
    destroySurface();
    hide();
}

void LayerShellPanel::createSurface() {
    if (compositor == nullptr || layerShell == nullptr || !client.isConnected()) {
        return;
    }
    surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(surface, &surfaceListener, this);
    enteredOutputs.clear();
    // No output has been entered yet, so this takes the largest scale there is. A change asks for
    // a frame, which waits for the configure.
    updateBufferScale();
    // No output named: the compositor puts it on the one that has the focus. The overlay layer stays above
    // ordinary windows, whichever of them is activated.
    layerSurface = zwlr_layer_shell_v1_get_layer_surface(layerShell, surface, nullptr,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "repbreak-panel");
    zwlr_layer_surface_v1_set_size(layerSurface, static_cast<std::uint32_t>(width()),
                                   static_cast<std::uint32_t>(height()));
    zwlr_layer_surface_v1_set_anchor(layerSurface, bottomRight);
    // Zero reserves no space for the panel, yet keeps it clear of the space that bars have
    // reserved.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, 0);
    zwlr_layer_surface_v1_set_margin(layerSurface, 0, rightMargin, bottomMargin, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    zwlr_layer_surface_v1_add_listener(layerSurface, &layerListener, this);
    // A region is a set of rectangles, so the rounded card is added piece by piece; clicks on the
    // cut-off corners go to whatever lies beneath.
    wl_region* card = wl_compositor_create_region(compositor);
    for (const QRect& r : PanelCard::region(size(), cornerRadius)) {
        wl_region_add(card, r.x(), r.y(), r.width(), r.height());
    }
    wl_surface_set_input_region(surface, card);
    // The surface has copied the region, so it can go at once.
    wl_region_destroy(card);
    isConfigured = false;
    // The first commit carries no buffer; the compositor answers it with the first configure.
    wl_surface_commit(surface);
    client.flush();
}

void LayerShellPanel::destroySurface() {
    // Destroyed first so that no done event is delivered for a surface that is gone.
    if (frameCallback != nullptr) {
        wl_callback_destroy(frameCallback);
        frameCallback = nullptr;
    }
    // The protocol wants the role object destroyed before its wl_surface.
    if (layerSurface != nullptr) {
        zwlr_layer_surface_v1_destroy(layerSurface);
        layerSurface = nullptr;
    }
    if (surface != nullptr) {
        wl_surface_destroy(surface);
        surface = nullptr;
    }
    for (auto& buffer : buffers) {
        buffer.reset();
    }
    // The next surface has to wait for its own configure, and an unfinished drag or a wanted frame
    // must not carry over to it.
    isConfigured = false;
    frameWanted = false;
    pointerInside = false;
    widgetPointer.drop();
    enteredOutputs.clear();
    dragFrom.reset();
    dragging = false;
    client.flush();
}

void LayerShellPanel::configured(void* data, zwlr_layer_surface_v1* layerSurface, std::uint32_t serial,
                                 std::uint32_t, std::uint32_t) {
    auto* self = static_cast<LayerShellPanel*>(data);
    // A configure has to be acknowledged before the commit that answers it. The size it suggests
    // is ignored: the panel keeps the fixed size it asked for.
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    // Attaching a buffer before the first configure is a protocol error, so the first frame is
    // drawn here. Later configures are only acknowledged.
    if (!self->isConfigured) {
        self->isConfigured = true;
        self->frameWanted = false;
        self->drawFrame();
    }
}

void LayerShellPanel::closed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took it away (its output went): the next orderFront makes a new one.
    static_cast<LayerShellPanel*>(data)->destroySurface();
}

bool LayerShellPanel::event(QEvent* event) {
    // A widget inside changed: Qt would now paint a window it never shows; we draw our frame instead.
    if (event->type() == QEvent::UpdateRequest) {
        requestFrame();
    }
    return QWidget::event(event);
}

// Many requests between two frames end in one drawing. With a surface that is not configured or
// still has a callback pending, the wish is kept in frameWanted; with no surface it is dropped, as
// orderFront asks again.
void LayerShellPanel::requestFrame() {
    if (surface == nullptr || !isConfigured || frameCallback != nullptr) {
        frameWanted = surface != nullptr;
        return;
    }
    drawFrame();
}

void LayerShellPanel::frameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<LayerShellPanel*>(data);
    wl_callback_destroy(callback);
    self->frameCallback = nullptr;
    // With nothing wanted no new callback is requested, so an unchanging panel causes no more
    // drawing.
    if (self->frameWanted) {
        self->frameWanted = false;
        self->drawFrame();
    }
}

void LayerShellPanel::surfaceEntered(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<LayerShellPanel*>(data);
    // A list, since a surface that straddles outputs is on several at once.
    self->enteredOutputs.push_back(output);
    self->updateBufferScale();
}

void LayerShellPanel::surfaceLeft(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<LayerShellPanel*>(data);
    std::erase(self->enteredOutputs, output);
    self->updateBufferScale();
}

void LayerShellPanel::updateBufferScale() {
    int scale = 1;
    for (const wl_output* output : enteredOutputs) {
        // On outputs of scale 1 and 2 the frame is drawn at 2, and the compositor scales it down
        // for the first.
        scale = std::max(scale, outputScales->scaleOf(output));
    }
    if (enteredOutputs.empty()) {
        scale = outputScales->largest();
    }
    if (scale != bufferScale) {
        bufferScale = scale;
        requestFrame();
    }
}

void LayerShellPanel::drawFrame() {
    if (surface == nullptr || !client.isConnected()) {
        return;
    }
    const QSize pixels = size() * bufferScale;
    WaylandShmBuffer* free = nullptr;
    // Two buffers let one be drawn while the compositor still reads the other; a busy one must not
    // be touched.
    for (auto& buffer : buffers) {
        // A frame of another scale is made anew once the compositor has let it go.
        if (buffer && !buffer->isBusy() && buffer->image().size() != pixels) {
            buffer.reset();
        }
        if (!buffer) {
            buffer = WaylandShmBuffer::create(shm, pixels);
        }
        if (buffer && !buffer->isBusy()) {
            free = buffer.get();
            break;
        }
    }
    if (free == nullptr) {
        // Both frames are still on screen: try again once the compositor has let one go.
        QTimer::singleShot(16, this, [this] { requestFrame(); });
        return;
    }
    // Drawn at the buffer's scale, so that text and lines are sharp on a HiDPI output.
    QImage content(pixels, QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(bufferScale);
    content.fill(Qt::transparent);
    // DrawChildren alone leaves out the window's background, so what the content does not cover
    // stays transparent.
    render(&content, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage& frame = free->image();
    frame.setDevicePixelRatio(bufferScale);
    frame.fill(Qt::transparent);
    {
        QPainter painter(&frame);
        painter.setOpacity(alpha);
        painter.drawImage(0, 0, content);
        toolTip.paint(painter, size());
    }
    // A panel of 300 by 200 at scale 2 has a buffer of 600 by 400; this keeps its size on screen
    // at 300 by 200.
    wl_surface_set_buffer_scale(surface, bufferScale);
    wl_surface_attach(surface, free->attach(), 0, 0);
    // Damage is counted in surface units, not buffer pixels.
    wl_surface_damage(surface, 0, 0, width(), height());
    // The callback belongs to the commit that follows, so it has to be requested before it.
    frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(frameCallback, &frameListener, this);
    wl_surface_commit(surface);
    client.flush();
}

// Starts from the present alpha, so a fade that replaces another goes on without a jump. The
// completion runs only if the fade reaches its end, not when setAlpha, orderOut or another
// fadeAlpha stops it.
void LayerShellPanel::fadeAlpha(double target, Seconds duration, Easing easing,
                                std::function<void()> completion) {
    if (fade) {
        fade->stop();  // a stopped animation never reports finished
    }
    fade = new QVariantAnimation(this);
    fade->setStartValue(alpha);
    fade->setEndValue(target);
    // Seconds to milliseconds: 0.25 becomes 250.
    fade->setDuration(static_cast<int>(duration.count() * 1000));
    fade->setEasingCurve(easing == Easing::easeIn ? TimingCurves::easeIn() : TimingCurves::easeOut());
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        alpha = value.toDouble();
        requestFrame();
    });
    connect(fade, &QVariantAnimation::finished, this, [completion = std::move(completion)] {
        if (completion) {
            completion();
        }
    });
    // The animation deletes itself once it stops, and the QPointer then turns null.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Sent again whenever a device comes or goes, so the pointer is made once and given up when the
// seat loses it.
void LayerShellPanel::seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* self = static_cast<LayerShellPanel*>(data);
    bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (hasPointer && self->pointer == nullptr) {
        self->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer, &pointerListener, self);
    } else if (!hasPointer && self->pointer != nullptr) {
        wl_pointer_destroy(self->pointer);
        self->pointer = nullptr;
    }
}

void LayerShellPanel::pointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                                   std::int32_t x, std::int32_t y) {
    auto* self = static_cast<LayerShellPanel*>(data);
    // The seat's pointer reports every surface of this connection, not just the panel's. The
    // surface is null if it was destroyed while the event was on its way.
    if (surface == nullptr || surface != self->surface) {
        return;
    }
    self->pointerInside = true;
    // Wayland leaves the cursor undefined on entering until the client sets one, and setting it
    // takes the serial of this enter.
    self->arrowCursor->showOn(pointer, serial);
    self->moved(QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
}

void LayerShellPanel::pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    auto* self = static_cast<LayerShellPanel*>(data);
    if (surface != nullptr && surface == self->surface) {
        self->pointerInside = false;
        self->widgetPointer.leave();
    }
}

void LayerShellPanel::pointerMotion(void* data, wl_pointer*, std::uint32_t, std::int32_t x, std::int32_t y) {
    auto* self = static_cast<LayerShellPanel*>(data);
    if (self->pointerInside) {
        self->moved(QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y)));
    }
}

void LayerShellPanel::pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                                    std::uint32_t button, std::uint32_t state) {
    auto* self = static_cast<LayerShellPanel*>(data);
    Qt::MouseButton qt = qtButton(button);
    if (qt == Qt::NoButton || self->surface == nullptr) {
        return;
    }
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        if (self->pointerInside) {
            self->pressed(qt);
        }
    } else {
        // A release counts even with the pointer outside, so that a press which began on the panel
        // is ended.
        self->released(qt);
    }
}

void LayerShellPanel::pressed(Qt::MouseButton button) {
    toolTip.hide();
    // If no widget takes the press it reaches mousePressEvent, which starts the drag.
    widgetPointer.press(button);
}

void LayerShellPanel::released(Qt::MouseButton button) {
    // A drag lasts until the last button is up.
    if (widgetPointer.release(button) && !widgetPointer.anyButton()) {
        dragFrom.reset();
        dragging = false;
    }
}

void LayerShellPanel::mousePressEvent(QMouseEvent* event) {
    // Reached only when no widget inside took the press: the background moves the panel.
    if (event->button() == Qt::LeftButton) {
        // Both starting values are kept, so each motion is worked out from the beginning of the
        // drag and rounding does not add up.
        dragFrom = {anchoredPointer(), QPoint(rightMargin, bottomMargin)};
        dragging = false;
    }
}

// Positions are relative to the surface, which itself moves during a drag. With a width of 300 and
// a margin of 20, x = 100 gives -220. Pulled 10 to the left it is -230 and the margin becomes 30;
// once the surface has followed, x is 100 again and 100 - 330 is still -230.
QPointF LayerShellPanel::anchoredPointer() const {
    return widgetPointer.position() - QPointF(rightMargin + width(), bottomMargin + height());
}

void LayerShellPanel::moved(QPointF at) {
    if (!dragFrom) {
        widgetPointer.move(at);
        return;
    }
    // During a drag the position is only recorded, so the motion does not go to the widgets as a
    // move.
    widgetPointer.setPosition(at);
    QPointF delta = anchoredPointer() - dragFrom->first;
    // A motion of (2, 1) adds up to 3 and is ignored, (2, 2) reaches 4 and starts the drag. After
    // that the threshold no longer counts, so the panel can be put back exactly where it was.
    if (!dragging && delta.manhattanLength() < moveThreshold) {
        return;
    }
    dragging = true;
    // Margins grow towards the left and the top, against the pointer's axes, hence the minus; 0
    // stops the panel at the edge.
    rightMargin = std::max(0, dragFrom->second.x() - static_cast<int>(delta.x()));
    bottomMargin = std::max(0, dragFrom->second.y() - static_cast<int>(delta.y()));
    applyMargins();
}
