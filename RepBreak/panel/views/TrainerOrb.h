#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "RepBreak/widgets/FramePicture.h"

class Symbols;

// The monitoring display's orb: three pulsing rings, the glowing core and the scanning arc. Drawing
// large antialiased shapes costs far more than copying pixels, so every layer is rendered once per step
// of its animation and then only copied or composited over the card behind it.
class TrainerOrb : public FramePicture {
  public:
    //! Room for the widest ring at the height of its pulse; the layout centres the orb in its slot.
    static constexpr int side = 190;

    //! The compositor may be none, and is not owned.
    TrainerOrb(Symbols& symbols, Backdrop backdrop, LayerCompositor* compositor, QWidget* parent = nullptr);

    //! Shows the orb as it is the given seconds into its animation, with the glow's opacity factor: true
    //! when the frame went to the compositor, which then needs a flush.
    bool showFrame(double seconds, bool pulsing, double glow);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::vector<LayerCompositor::Layer> layersNow();
    const QImage& ring(int index, int step);
    const QImage& core(int step);
    const QImage& shadow(bool magenta, int step);
    const QImage& arc(int step);
    QImage layer(int extent, const std::function<void(QPainter&)>& draw) const;

    Symbols& symbols;
    double seconds = 0;
    bool pulsing = false;
    double glow = 0.5;
    std::vector<std::vector<QImage>> rings;
    std::vector<QImage> cores;
    std::vector<QImage> cyanShadows;
    std::vector<QImage> magentaShadows;
    std::vector<QImage> arcs;
};
