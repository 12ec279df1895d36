#include "RepBreak/panel/views/TrainerOrb.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "RepBreak/widgets/Palette.h"
#include "RepBreak/widgets/PanelStyle.h"
#include "RepBreak/widgets/Symbols.h"
#include "platform/linux/common/qt/PaintThreads.h"

namespace {

// Pulse steps: half a pixel of a ring's radius, a quarter pixel of the core's; the soft shadows follow
// the core in coarser steps, which cannot be seen through their blur.
constexpr double ringStepPixels = 0.5;
// The core's radius of 50 grows by 5 %, or 2.5 pixels, so ten steps are a quarter pixel each.
constexpr int coreSteps = 10;
constexpr int shadowSteps = 5;
// The arc turns 3.6 degrees a frame at 25 frames a second; pictures 3 degrees apart are enough.
constexpr int arcSteps = 30;
constexpr double arcStepDegrees = 90.0 / arcSteps;

// Gives 60, 72.5 and 85 for the three rings.
double ringRadius(int index) {
    return (120 + 25 * index) / 2.0;
}

// A ring grows by a tenth of its radius, so the radii 60, 72.5 and 85 need 12, 15 and 17 steps.
// The resting size is step 0, which makes one picture more than there are steps.
int ringSteps(int index) {
    return static_cast<int>(std::ceil(ringRadius(index) * 0.1 / ringStepPixels));
}

double coreScale(int step) {
    return 1 + 0.05 * step / coreSteps;
}

double shadowScale(int step) {
    return 1 + 0.05 * step / shadowSteps;
}

// Rounds to the nearest step: a phase of 0.34 with 10 steps gives 3. The clamp keeps the result
// within 0 to steps, so it can index a cache of steps + 1 pictures directly.
int quantize(double phase, int steps) {
    return static_cast<int>(std::lround(std::clamp(phase, 0.0, 1.0) * steps));
}

}  // namespace

// The base class receives a function that calls layersNow(), which uses members constructed only
// after the base. It must therefore not be called before this constructor has finished with them.
TrainerOrb::TrainerOrb(Symbols& symbols, Backdrop backdrop, LayerCompositor* compositor, QWidget* parent)
    : FramePicture(
          QSize(side, side), std::move(backdrop), [this](const QRectF&) { return layersNow(); }, compositor,
          parent),
      symbols(symbols),
      rings(3) {
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the panel is dragged by its background
}

bool TrainerOrb::showFrame(double newSeconds, bool newPulsing, double newGlow) {
    seconds = newSeconds;
    pulsing = newPulsing;
    glow = newGlow;
    return nextFrame();
}

QImage TrainerOrb::layer(int extent, const std::function<void(QPainter&)>& draw) const {
    // An even square centred on the widget's centre, so that copies land on whole pixels.
    return FramePicture::layer(std::min(2 * extent, side), devicePixelRatioF(), draw);
}

const QImage& TrainerOrb::ring(int index, int step) {
    auto& steps = rings[static_cast<std::size_t>(index)];
    // Allocates after hideEvent() has emptied the cache and otherwise changes nothing. As the size
    // is the same on each call, references handed out earlier stay valid.
    steps.resize(static_cast<std::size_t>(ringSteps(index) + 1));
    QImage& image = steps[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        double radius = ringRadius(index) * (1 + 0.1 * step / ringSteps(index));
        image = layer(static_cast<int>(std::ceil(radius)) + 2, [&](QPainter& p) {
            p.setPen(QPen(Palette::withOpacity(Palette::accentCyan(), 0.3 - 0.1 * index), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(), radius, radius);
        });
    }
    return image;
}

const QImage& TrainerOrb::shadow(bool magenta, int step) {
    auto& steps = magenta ? magentaShadows : cyanShadows;
    steps.resize(shadowSteps + 1);
    QImage& image = steps[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        // Full strength here; the glow is applied as opacity when the layer is copied.
        double blur = magenta ? 40 : 20;
        double scale = shadowScale(step);
        // The extent allows one and a half blur widths around the disc. For the cyan shadow at
        // rest that is 50 + 30 + 1 = 81, a picture of 162 pixels; the magenta one would need 222
        // and is cut to the widget's side.
        image = layer(static_cast<int>(std::ceil((50 + 1.5 * blur) * scale)) + 1, [&](QPainter& p) {
            p.scale(scale, scale);
            PanelStyle::drawDiscShadow(p, QPointF(), 50, blur,
                                       magenta ? Palette::accentMagenta() : Palette::accentCyan());
        });
    }
    return image;
}

const QImage& TrainerOrb::core(int step) {
    cores.resize(coreSteps + 1);
    QImage& image = cores[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        double scale = coreScale(step);
        // The 57 leaves room outside the disc's radius of 50 for the blurred ring along its edge.
        image = layer(static_cast<int>(std::ceil(57 * scale)) + 1, [&](QPainter& p) {
            p.scale(scale, scale);
            QRadialGradient gradient(QPointF(), 50);
            gradient.setColorAt(0, Palette::withOpacity(Palette::accentCyan(), 0.6));
            gradient.setColorAt(0.5, Palette::withOpacity(Palette::accentPurple(), 0.4));
            gradient.setColorAt(1, Palette::backgroundDark());
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawEllipse(QPointF(), 50, 50);
            PanelStyle::drawBlurredRing(p, QPointF(), 49, 2, 4, Palette::accentCyan());
            symbols.draw(p, QRectF(-50, -50, 100, 100), "figure.run", 36,
                         PanelStyle::cyanToMagenta(QRectF(-18, -18, 36, 36)));
            p.setFont(PanelStyle::monoFont(7, QFont::Bold));
            p.setPen(Palette::withOpacity(Palette::accentCyan(), 0.5));
            // The rectangle ends at 44, so the bottom-aligned text sits 6 units above the disc's
            // lower edge.
            p.drawText(QRectF(-50, -50, 100, 94), Qt::AlignHCenter | Qt::AlignBottom, "SPLINE");
        });
    }
    return image;
}

const QImage& TrainerOrb::arc(int step) {
    // One picture fewer than the other caches hold: a full quarter turn is step 0 of the next
    // quadrant, so step 30 is not stored.
    arcs.resize(arcSteps);
    QImage& image = arcs[static_cast<std::size_t>(step)];
    if (image.isNull()) {
        image = layer(58, [&](QPainter& p) {
            p.rotate(step * arcStepDegrees);
            QRectF arcRect(-55, -55, 110, 110);
            QLinearGradient gradient(arcRect.topLeft(), arcRect.bottomRight());
            gradient.setColorAt(0, Palette::accentCyan());
            gradient.setColorAt(1, Palette::accentMagenta());
            p.setPen(QPen(QBrush(gradient), 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arcs in sixteenths of a degree, and negative spans run clockwise: 0.3 of a
            // circle is 108 degrees, or -1728.
            p.drawArc(arcRect, 0, -static_cast<int>(0.3 * 360 * 16));
        });
    }
    return image;
}

std::vector<LayerCompositor::Layer> TrainerOrb::layersNow() {
    double c = side / 2.0;
    std::vector<LayerCompositor::Layer> layers;
    // Each ring starts 0.2 s after the one before it. When not pulsing, the phase of 0 selects the
    // resting picture.
    for (int i = 0; i < 3; ++i) {
        double phase =
            pulsing ? PanelStyle::repeating(seconds, 0.2 * i, 1.5, true, PanelStyle::easeInOut()) : 0;
        layers.push_back({&ring(i, quantize(phase, ringSteps(i))), c, c, 1});
    }
    // Core and shadows share one phase, so they swell together although their step counts differ.
    double corePhase = pulsing ? PanelStyle::repeating(seconds, 0, 1.2, true, PanelStyle::easeInOut()) : 0;
    layers.push_back({&shadow(true, quantize(corePhase, shadowSteps)), c, c, glow * 0.5});
    layers.push_back({&shadow(false, quantize(corePhase, shadowSteps)), c, c, glow});
    layers.push_back({&core(quantize(corePhase, coreSteps)), c, c, 1});

    // The scanning arc: the first 30 % of the circle from three o'clock, clockwise, turning once every
    // 4 s. Its picture turns with it, so a quarter turn of pictures serves every quadrant.
    double angle = std::fmod(seconds / 4.0, 1.0) * 360.0;
    // At 1.5 s the angle is 135 degrees, which gives quadrant 1 and step 15.
    int quadrant = static_cast<int>(angle / 90);
    int step = static_cast<int>(std::lround((angle - 90 * quadrant) / arcStepDegrees));
    // Rounding can reach the end of the quarter: at 3.99 s the angle is 359.1 and the step 30,
    // which becomes step 0 of quadrant 4. The remainder taken below turns that into quadrant 0.
    if (step == arcSteps) {
        step = 0;
        ++quadrant;
    }
    layers.push_back({&arc(step), c, c, 1, 0, 360, quadrant % 4});
    return layers;
}

void TrainerOrb::showEvent(QShowEvent* event) {
    // Every picture is on screen within the first second and a half: drawn in one go on the painting
    // thread, they cost it one wake-up instead of two each.
    PaintThreads::paintWhole([this] {
        for (int i = 0; i < 3; ++i) {
            for (int step = 0; step <= ringSteps(i); ++step) {
                ring(i, step);
            }
        }
        for (int step = 0; step <= shadowSteps; ++step) {
            shadow(true, step);
            shadow(false, step);
        }
        for (int step = 0; step <= coreSteps; ++step) {
            core(step);
        }
        for (int step = 0; step < arcSteps; ++step) {
            arc(step);
        }
    });
    FramePicture::showEvent(event);
}

void TrainerOrb::hideEvent(QHideEvent* event) {
    // The pictures are only worth their memory while the orb is on screen.
    for (auto& steps : rings) {
        // Empties the inner vectors only; ring() indexes the outer one without growing it, so its
        // three entries have to stay.
        steps.clear();
    }
    cores.clear();
    cyanShadows.clear();
    magentaShadows.clear();
    arcs.clear();
    FramePicture::hideEvent(event);
}
