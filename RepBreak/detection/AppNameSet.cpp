/*
 * Matches application names by comparing folded keys. Both constructors keep each name as written,
 * for display and order, and put its folded form into a hash set; a lookup folds the candidate the
 * same way and needs an exact hit, or a hit after a trailing version is cut off.
 */
#include "RepBreak/detection/AppNameSet.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

AppNameSet::AppNameSet(std::initializer_list<const char*> list) {
    for (const char* name : list) {
        names.emplace_back(name);
        folded.insert(fold(name));
    }
}

AppNameSet::AppNameSet(const std::vector<std::string>& list, Versions versions) : versions(versions) {
    for (const auto& name : list) {
        names.push_back(name);
        folded.insert(fold(name));
    }
}

bool AppNameSet::containsFolded(const std::string& foldedName) const {
    if (folded.contains(foldedName)) {
        return true;
    }
    if (versions == Versions::rejected) {
        return false;
    }
    // A version is digits and points after the last space, beginning with a digit.
    auto space = foldedName.rfind(' ');
    // A name ending in a space would leave an empty version, on which front() below must not be
    // called.
    if (space == std::string::npos || space + 1 == foldedName.size()) {
        return false;
    }
    std::string_view version = std::string_view(foldedName).substr(space + 1);
    bool isVersion = version.front() >= '0' && version.front() <= '9' &&
                     version.find_first_not_of("0123456789.") == std::string_view::npos;
    // For "pycharm 2024.3" the last space is at 7, the version is "2024.3" and "pycharm" is looked
    // up. "pycharm 2024.3 rc" fails, since "rc" does not begin with a digit.
    return isVersion && folded.contains(foldedName.substr(0, space));
}

std::string AppNameSet::fold(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    // Without the normalizer the key is only lower-cased, so differently composed spellings of one
    // name no longer match.
    if (U_SUCCESS(status)) {
        // Decompose before and after lower-casing so that precomposed and decomposed spellings meet.
        text = nfd->normalize(text, status);
        text.toLower(icu::Locale::getRoot());
        text = nfd->normalize(text, status);
    } else {
        text.toLower(icu::Locale::getRoot());
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string AppNameSet::joined() const {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) {
            out += ", ";
        }
        out += name;
    }
    return out;
}
