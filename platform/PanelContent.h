#pragma once

// The view a panel hosts. Opaque to the domain: only the window factory that understands the concrete
// kind (a widget, say) looks inside.
class PanelContent {
  public:
    virtual ~PanelContent() = default;
};
