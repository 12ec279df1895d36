#pragma once

#include <QWidget>
#include <memory>

#include "platform/PanelContent.h"

// A widget handed to the panel controller as its root view; the panel window takes it over.
class WidgetPanelContent final : public PanelContent {
  public:
    explicit WidgetPanelContent(std::unique_ptr<QWidget> widget) : widget(std::move(widget)) {}
    std::unique_ptr<QWidget> take() { return std::move(widget); }

  private:
    std::unique_ptr<QWidget> widget;
};
