#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where each value of a JSON text stands, in bytes, so that an edit can touch one place and leave every
// other byte as the user wrote it. Comments count as space where the format allows them. It checks only
// what it needs to find the values: a real parser validates the text before and after an edit.
class JsonLayout {
  public:
    struct Member;
    struct Node {
        enum class Kind { object, array, string, other };
        Kind kind = Kind::other;
        std::size_t begin = 0;        //!< the value's first byte
        std::size_t end = 0;          //!< one past its last byte
        std::string text;             //!< a string's decoded value
        std::vector<Member> members;  //!< an object's, in order
        std::vector<Node> elements;   //!< an array's, in order

        //! The first member of that name; none in a non-object or when there is none.
        const Member* member(std::string_view key) const;
        //! How many members have that name.
        std::size_t count(std::string_view key) const;
        //! Elements or members.
        std::size_t size() const { return kind == Kind::object ? members.size() : elements.size(); }
        //! Where entry i (a member's key, or an element) begins, and where its value ends.
        std::size_t entryBegin(std::size_t i) const;
        std::size_t entryEnd(std::size_t i) const;
    };
    struct Member {
        std::string key;
        std::size_t keyBegin = 0;
        Node value;
    };

    //! The text's value; none when it is not one JSON value.
    static std::optional<Node> read(std::string_view text, bool comments);
};
