// The layer's one UTF-8 codec.
#include "ui/platform/base/utf8.h"

namespace uiplatform {

namespace {
// Surrogates U+D800..U+DFFF and anything above U+10FFFF are rejected, so neither can be written
// out or decoded.
bool isScalarValue(char32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}
} // namespace

int encodeUtf8(char32_t cp, char out[4]) {
    // U+FFFD then takes the three-byte path below.
    if (!isScalarValue(cp)) cp = 0xFFFD;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    // For example U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29 gives 0xA9.
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// s[i] is read before any check, so the caller must keep i < n.
long decodeUtf8(const unsigned char* s, size_t n, size_t& i) {
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t extra;
    char32_t cp;
    char32_t minimum;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // The last byte needed is s[i + extra], so it must be below n.
    if (i + extra >= n) { // the sequence runs past the end of the input
        ++i;
        return -1;
    }
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms such as C0 80 (0 < 0x80), encoded surrogates such as ED A0 80, and
    // leads F4..F7 that reach past U+10FFFF. Only one byte is consumed, so the next byte is
    // examined again as a possible start.
    if (cp < minimum || !isScalarValue(cp)) {
        ++i;
        return -1;
    }
    i += extra + 1;
    return static_cast<long>(cp);
}

// Each wchar_t is taken as one code point; surrogate halves become U+FFFD. The reserve is only a
// lower bound for non-ASCII text.
std::string utf8FromWide(const wchar_t* text, size_t count) {
    std::string out;
    out.reserve(count);
    char bytes[4];
    for (size_t i = 0; i < count; ++i)
        out.append(bytes, static_cast<size_t>(encodeUtf8(static_cast<char32_t>(text[i]), bytes)));
    return out;
}

std::string utf8FromWide(const std::wstring& text) {
    return utf8FromWide(text.data(), text.size());
}

std::wstring wideFromUtf8(const char* bytes, size_t count) {
    std::wstring out;
    out.reserve(count);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < count) {
        long cp = decodeUtf8(s, count, i);
        // Every malformed byte adds its own U+FFFD.
        out += static_cast<wchar_t>(cp < 0 ? 0xFFFD : cp);
    }
    return out;
}

std::wstring wideFromUtf8(const std::string& bytes) {
    return wideFromUtf8(bytes.data(), bytes.size());
}

} // namespace uiplatform
