#include "base/Uuid.h"

Uuid Uuid::random(RandomSource& source) {
    Uuid uuid;
    source.fill(uuid.value.data(), uuid.value.size());
    uuid.value[6] = static_cast<std::uint8_t>((uuid.value[6] & 0x0F) | 0x40);  // version 4
    uuid.value[8] = static_cast<std::uint8_t>((uuid.value[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        out.push_back(digits[value[i] >> 4]);
        out.push_back(digits[value[i] & 0x0F]);
    }
    return out;
}
