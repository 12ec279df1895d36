/*
 * Parses a JSON text in one forward pass and builds a tree of nodes that carry their byte offsets.
 * The reader descends recursively with a single shared cursor: each parse step starts where the
 * last one stopped and leaves the cursor just past what it consumed. A failure is an empty
 * optional or false, which every caller passes straight up, so one bad spot discards the whole
 * tree. The lookups on a finished node then work on that tree alone, which owns its strings and
 * does not refer back to the text.
 */
#include "RepBreak/hooks/JsonLayout.h"

#include <algorithm>
#include <cstdint>

#include "base/Utf8.h"

namespace {

using Node = JsonLayout::Node;

// Deeper than any settings file; a bound on the recursion.
constexpr int deepest = 200;

// Good for one document, since the cursor is not reset. It keeps only a view, so the text must
// outlive the reader.
class Reader {
  public:
    Reader(std::string_view text, bool comments) : text(text), comments(comments) {}

    std::optional<Node> document() {
        std::optional<Node> root = value(0);
        skipSpace();
        // Anything but space after the root refuses the text, so `{} x` gives none.
        if (!root || at != text.size()) {
            return std::nullopt;
        }
        return root;
    }

    // Loops because space and comments may alternate in any number. With comments off, a slash
    // stops it and the caller then fails on that slash.
    void skipSpace() {
        while (at < text.size()) {
            char c = text[at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at;
            } else if (comments && text.substr(at, 2) == "//") {
                std::size_t line = text.find('\n', at);
                at = line == std::string_view::npos ? text.size() : line + 1;
            } else if (comments && text.substr(at, 2) == "/*") {
                std::size_t close = text.find("*/", at + 2);
                at = close == std::string_view::npos ? text.size() : close + 2;
            } else {
                return;
            }
        }
    }

    std::size_t position() const { return at; }

  private:
    //! A node of the kind that begins here, past its first character.
    Node started(Node::Kind kind) {
        // The end stays 0 here; the caller sets it once it has found the closing character.
        Node node;
        node.kind = kind;
        node.begin = at++;
        return node;
    }

    std::optional<Node> value(int depth) {
        skipSpace();
        // The root has depth 0 and each nesting adds one, so a value at depth 200 is read and one
        // at 201 refuses the text.
        if (at >= text.size() || depth > deepest) {
            return std::nullopt;
        }
        switch (text[at]) {
            case '{':
                return object(depth);
            case '[':
                return array(depth);
            case '"':
                return string();
            default:
                return scalar();
        }
    }

    std::optional<Node> object(int depth) {
        return container(Node::Kind::object, '}', [&](Node& node) { return member(node, depth); });
    }

    std::optional<Node> array(int depth) {
        return container(Node::Kind::array, ']', [&](Node& node) {
            std::optional<Node> element = value(depth + 1);
            if (element) {
                node.elements.push_back(std::move(*element));
            }
            return element.has_value();
        });
    }

    //! The items that `item` reads into the node, separated by commas, up to the closing bracket.
    template <typename Item>
    std::optional<Node> container(Node::Kind kind, char close, Item item) {
        // The empty container is handled before the loop because the loop demands an item first.
        // For the same reason a trailing comma is refused: after the comma in `[1,]` the item
        // reader meets the bracket and fails.
        Node node = started(kind);
        skipSpace();
        if (at < text.size() && text[at] == close) {
            node.end = ++at;
            return node;
        }
        for (;;) {
            if (!item(node) || !separator(close)) {
                return std::nullopt;
            }
            // The separator has already stepped past its character, so the byte behind the cursor
            // tells a comma from the closing bracket.
            if (text[at - 1] == close) {
                node.end = at;
                return node;
            }
        }
    }

    //! A key, a colon and a value.
    bool member(Node& node, int depth) {
        skipSpace();
        std::size_t keyBegin = at;
        std::optional<Node> key = at < text.size() && text[at] == '"' ? string() : std::nullopt;
        skipSpace();
        if (!key || at >= text.size() || text[at] != ':') {
            return false;
        }
        ++at;
        std::optional<Node> field = value(depth + 1);
        if (!field) {
            return false;
        }
        // The key is stored decoded, while its offset points at its opening quote. Duplicate keys
        // are all kept, in order.
        node.members.push_back({key->text, keyBegin, std::move(*field)});
        return true;
    }

    //! Past a comma or the closing bracket; false on anything else.
    bool separator(char close) {
        skipSpace();
        if (at < text.size() && (text[at] == ',' || text[at] == close)) {
            ++at;
            return true;
        }
        return false;
    }

    // The node's range includes both quotes, but its text holds the decoded content: `"a\n"` spans
    // five bytes and decodes to two.
    std::optional<Node> string() {
        Node node = started(Node::Kind::string);
        while (at < text.size() && text[at] != '"') {
            if (text[at] != '\\') {
                node.text += text[at++];
                continue;
            }
            if (!escape(node.text)) {
                return std::nullopt;
            }
        }
        if (at >= text.size()) {
            return std::nullopt;
        }
        node.end = ++at;
        return node;
    }

    // Expects the cursor on the backslash and decodes one escape, or a whole surrogate pair, into
    // the output.
    bool escape(std::string& out) {
        if (at + 1 >= text.size()) {
            return false;
        }
        char kind = text[at + 1];
        at += 2;
        // The two strings run in parallel: `n` is at index 5 of the first, and index 5 of the
        // second is the line feed.
        constexpr std::string_view from = "\"\\/bfnrt";
        constexpr std::string_view to = "\"\\/\b\f\n\r\t";
        if (auto index = from.find(kind); index != std::string_view::npos) {
            out += to[index];
            return true;
        }
        if (kind != 'u') {
            return false;
        }
        std::optional<std::uint32_t> unit = hex();
        if (!unit) {
            return false;
        }
        std::uint32_t point = *unit;
        if (point >= 0xD800 && point < 0xDC00 && text.substr(at, 2) == "\\u") {
            at += 2;
            std::optional<std::uint32_t> low = hex();
            if (!low || *low < 0xDC00 || *low >= 0xE000) {
                return false;
            }
            point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
        }
        Utf8::append(out, static_cast<char32_t>(point));
        return true;
    }

    // Needs exactly four digits of either case and moves the cursor only on success: `00e9`
    // becomes 14 * 16 + 9 = 233.
    std::optional<std::uint32_t> hex() {
        if (at + 4 > text.size()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (char c : text.substr(at, 4)) {
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        at += 4;
        return value;
    }

    //! A number, true, false or null: up to the next delimiter.
    std::optional<Node> scalar() {
        // The kind stays `other`, and the word itself is not checked, so `tru` passes here. The
        // slash is among the delimiters so that a comment directly behind a number ends it.
        Node node;
        node.begin = at;
        constexpr std::string_view delimiters = ",]} \t\r\n/";
        while (at < text.size() && delimiters.find(text[at]) == std::string_view::npos) {
            ++at;
        }
        // No progress means a delimiter stands where a value should, as in `[,1]`.
        if (at == node.begin) {
            return std::nullopt;
        }
        node.end = at;
        return node;
    }

    std::string_view text;
    bool comments;
    std::size_t at = 0;
};

}  // namespace

// The pointer leads into this node's own vector, so it holds only while the node lives and its
// members are unchanged.
const JsonLayout::Member* JsonLayout::Node::member(std::string_view key) const {
    auto found =
        std::find_if(members.begin(), members.end(), [key](const Member& m) { return m.key == key; });
    return found == members.end() ? nullptr : &*found;
}

// Lets a caller notice duplicate keys, of which the lookup by name returns just the first.
std::size_t JsonLayout::Node::count(std::string_view key) const {
    return static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [key](const Member& m) { return m.key == key; }));
}

// The index must be below size(); it is not checked. In `{"a": 1}` entry 0 begins at byte 1, the
// key's quote, and ends at 7, one past the value.
std::size_t JsonLayout::Node::entryBegin(std::size_t i) const {
    return kind == Kind::object ? members[i].keyBegin : elements[i].begin;
}

std::size_t JsonLayout::Node::entryEnd(std::size_t i) const {
    return kind == Kind::object ? members[i].value.end : elements[i].end;
}

std::optional<JsonLayout::Node> JsonLayout::read(std::string_view text, bool comments) {
    return Reader(text, comments).document();
}
