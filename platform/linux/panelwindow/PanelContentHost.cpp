/*
 * Prepares a panel's top-level widget; content, when there is some, passes from the unique_ptr to
 * the panel as its Qt parent, and without it the panel stays empty.
 */
#include "platform/linux/panelwindow/PanelContentHost.h"

void PanelContentHost::host(QWidget& panel, int width, int height, std::unique_ptr<QWidget> content) {
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.setFocusPolicy(Qt::NoFocus);
    panel.setFixedSize(width, height);
    if (content) {
        QWidget* hosted = content.release();
        hosted->setParent(&panel);
        hosted->setGeometry(0, 0, width, height);
        hosted->show();
    }
}
