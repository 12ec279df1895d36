#pragma once

#include <functional>
#include <optional>

#include "platform/Alerts.h"

// Alerts as QMessageBox. answerNextWith() is the seam for tests: the next alert is built, handed to the
// inspector, and answered without blocking.
class QMessageBox;

class QtAlerts final : public Alerts {
  public:
    int runModal(const Alert& alert) override;

    //! The next runModal() does not block: it answers with this response.
    void answerNextWith(int response, std::function<void(QMessageBox&)> inspect = {}) {
        nextResponse = response;
        inspector = std::move(inspect);
    }

  private:
    std::optional<int> nextResponse;
    std::function<void(QMessageBox&)> inspector;
};
