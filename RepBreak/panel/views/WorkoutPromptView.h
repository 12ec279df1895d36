#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "RepBreak/widgets/FramePicture.h"

class QAbstractButton;
class QEasingCurve;
class QLayout;
class QPainter;
class FrameTimer;
class Symbols;

// The prompt that offers a workout: LET'S GO with its ripples, NOT NOW, and a close button. Only the
// breathing hourglass and the LET'S GO picture change from frame to frame; each is made of pre-rendered
// steps over the card behind it, so that a frame costs two small copies, or a few requests to the display
// with a compositor.
class WorkoutPromptView : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(WorkoutPromptView)

  public:
    using Callback = std::function<void()>;

    //! The compositor may be none, and is not owned.
    WorkoutPromptView(Symbols& symbols, LayerCompositor* compositor, const FramePicture::Backdrop& backdrop,
                      Callback onClose, Callback onAccept, Callback onDecline, QWidget* parent = nullptr);

    bool promptPulse() const { return pulse; }
    void clearPulse();
    //! Holds the animations at the given seconds into them, for a picture of one moment.
    void pauseAt(double seconds);
    //! The largest a ripple ring grows: its radius at 1.3 times its resting size.
    static double largestRippleRadius() { return (110 + 15 * 2) / 2.0 * 1.3; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLayout* buildHeader(Callback onClose);
    QWidget* buildMessage(const FramePicture::Backdrop& backdrop);
    QWidget* buildLetsGo(const FramePicture::Backdrop& backdrop, Callback onAccept);
    QWidget* buildNotNow(Callback onDecline);
    double animationSeconds() const;
    //! Progress of one of the prompt's repeating animations; 0 while it does not pulse.
    double pulsePhase(double delay, double period, bool reverses, const QEasingCurve& curve) const;
    //! The LET'S GO picture's layers: the ripples, then the disc with its caption.
    std::vector<LayerCompositor::Layer> letsGoLayers(QPointF centre);
    QImage renderRipple(int index, int step) const;
    QImage renderHourglass(int step) const;
    QImage renderDisc(int step);
    QImage renderCaption() const;
    void nextFrame();

    Symbols& symbols;
    LayerCompositor* compositor;
    FrameTimer* frameTimer;
    QElapsedTimer shownSince;  // invalid while hidden
    std::optional<double> pausedAt;
    bool pulse = false;
    FramePicture* hourglass = nullptr;
    FramePicture* letsGoPicture = nullptr;
    QAbstractButton* letsGo = nullptr;
    LayerSteps hourglassSteps;
    LayerSteps discSteps;
    std::vector<LayerSteps> ripples;
    QImage caption;
};
