#include "RepBreakHook/HookPayload.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct FieldNames {
    std::string_view event;
    std::string_view kind;
    std::string_view session;
    std::string_view folder;
};

constexpr FieldNames hookFields{"hook_event_name", "notification_type", "session_id", "cwd"};
constexpr FieldNames notifyFields{"type", "", "thread-id", "cwd"};

// Keeps the wanted string members of the top-level object and nothing else; it ends the parse once they
// are all there (a notification's type only matters for a Notification).
class FieldCollector final : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit FieldCollector(const FieldNames& names) : names(names) {}

    bool null() override { return scalar(); }
    bool boolean(bool /*value*/) override { return scalar(); }
    bool number_integer(number_integer_t /*value*/) override { return scalar(); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return scalar(); }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return scalar(); }
    bool binary(binary_t& /*value*/) override { return scalar(); }
    bool string(string_t& value) override {
        if (depth == 1 && target != nullptr) {
            if (value.size() > HookPayload::longestField) {
                oversized = true;
                return false;
            }
            *target = value;
            seen[index] = true;
        }
        target = nullptr;
        return !complete();
    }
    bool start_object(std::size_t /*elements*/) override {
        if (depth == 0) {
            isObject = true;
        }
        target = nullptr;
        ++depth;
        return true;
    }
    bool key(string_t& name) override {
        target = nullptr;
        if (depth == 1) {
            choose(name);
        }
        return true;
    }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t /*elements*/) override {
        target = nullptr;
        ++depth;
        return depth > 1;
    }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        failed = true;
        return false;
    }

    //! The event, if the fields make one: `cut` says the input ended early on purpose.
    std::optional<AgentEvent> event(std::string_view agent, bool cut) const {
        if (oversized || !isObject || !seen[0] || found.event.empty() || (failed && !cut && !complete())) {
            return std::nullopt;
        }
        AgentEvent result = found;
        result.agent = std::string(agent);
        return result;
    }

  private:
    bool scalar() {
        target = nullptr;
        return depth > 0;
    }
    void choose(const std::string& name) {
        std::array<std::pair<std::string_view, std::string*>, 4> slots{{{names.event, &found.event},
                                                                        {names.kind, &found.kind},
                                                                        {names.session, &found.session},
                                                                        {names.folder, &found.folder}}};
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].first.empty() && name == slots[i].first) {
                target = slots[i].second;
                index = i;
            }
        }
    }
    bool complete() const {
        bool kindNeeded = !names.kind.empty() && found.event == "Notification";
        return seen[0] && seen[2] && seen[3] && (seen[1] || !kindNeeded);
    }

    FieldNames names;
    AgentEvent found;
    std::array<bool, 4> seen{};
    std::string* target = nullptr;
    std::size_t index = 0;
    int depth = 0;
    bool isObject = false;
    bool failed = false;
    bool oversized = false;
};

}  // namespace

std::optional<AgentEvent> HookPayload::fromHookInput(std::string_view agent, std::istream& input,
                                                     const std::function<bool()>& cutShort) {
    if (!knownAgent(agent)) {
        return std::nullopt;
    }
    FieldCollector collector(hookFields);
    nlohmann::json::sax_parse(input, &collector, nlohmann::json::input_format_t::json, false);
    return collector.event(agent, cutShort());
}

std::optional<AgentEvent> HookPayload::fromCodexNotify(std::string_view json) {
    FieldCollector collector(notifyFields);
    nlohmann::json::sax_parse(json, &collector, nlohmann::json::input_format_t::json, false);
    return collector.event("codex", false);
}

bool HookPayload::knownAgent(std::string_view agent) {
    return agent == "claude" || agent == "codex" || agent == "gemini";
}
