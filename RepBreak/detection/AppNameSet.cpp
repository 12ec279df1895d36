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

std::string AppNameSet::fold(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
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
