#pragma once

#include <vector>

class QImage;
class QWidget;

// Shows a frame of a widget's animation on screen from pictures the display already holds, so that a
// frame costs a few requests instead of a repaint of the widget.
class LayerCompositor {
  public:
    struct Layer {
        const QImage* image;
        double centreX;  // in the widget's device-independent pixels
        double centreY;
        double opacity;
        // Only the sector of the image seen from its centre, from this angle (0 is up) clockwise over so many
        // degrees; what lies over its straight edges must hide them, which may not be smoothed. 360 shows
        // the whole image.
        double sweepFrom = 0;
        double sweepDegrees = 360;
        int quarterTurns = 0;  // the image turned clockwise about its centre; square images only
    };

    virtual ~LayerCompositor() = default;

    //! Shows the backdrop (the widget's size) with the layers over it, back to front, in the widget's place
    //! in its window, once flushed. False when it cannot, and the widget must repaint itself. The images
    //! are kept by their cache keys until release().
    virtual bool present(const QWidget& widget, const QImage& backdrop, const std::vector<Layer>& layers) = 0;
    //! Sends what was presented to the display: one write for all the pictures of a frame.
    virtual void flush() = 0;
    //! Forgets one image it holds for the widget.
    virtual void forget(const QWidget& widget, const QImage& image) = 0;
    //! Forgets everything it holds for the widget.
    virtual void release(const QWidget& widget) = 0;
};
