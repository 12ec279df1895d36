/*
 * Builds a message box from an alert, shows it and turns the clicked button into a response code
 * counted from firstButtonReturn. A response stored by answerNextWith() is used up by the next
 * call, which skips exec() and returns it as given.
 */
#include "platform/linux/alerts/QtAlerts.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

int QtAlerts::runModal(const Alert& alert) {
    QMessageBox box;
    auto shown = [](const std::string& text) {
        return QCoreApplication::translate("RepBreak", text.c_str());
    };
    box.setWindowTitle(shown(alert.messageText));
    box.setText(shown(alert.messageText));
    box.setInformativeText(shown(alert.informativeText));
    switch (alert.style) {
        case Style::warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Style::informational:
            box.setIcon(QMessageBox::Information);
            break;
        case Style::critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    std::vector<QPushButton*> buttons;
    for (const auto& title : alert.buttons) {
        // AcceptRole for all keeps Qt from reordering them; the first stays the default.
        buttons.push_back(box.addButton(shown(title), QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
    }
    if (nextResponse) {
        int response = *nextResponse;
        // Cleared before the inspector runs, so an alert raised from inside it does not take the
        // same answer.
        nextResponse.reset();
        if (auto inspect = std::move(inspector)) {
            inspect(box);
        }
        return response;
    }
    box.exec();
    // The index follows the order of alert.buttons: clicking the second of three gives
    // firstButtonReturn + 1.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return firstButtonReturn + static_cast<int>(i);
        }
    }
    // Closed without a button (Escape, the window's close box): the last button, which is Quit here.
    return firstButtonReturn + static_cast<int>(buttons.empty() ? 0 : buttons.size() - 1);
}
