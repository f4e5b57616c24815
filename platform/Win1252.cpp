/*
 * Converts text between Windows-1252 bytes and UTF-16 strings, one byte per UTF-16 unit in both
 * directions. Bytes 0x80 to 0x9F are looked up in kHigh, and every other byte equals its own code
 * point. The reverse direction searches kHigh for characters past Latin-1 and writes '?' for any
 * it cannot find. FitsWin1252 runs that conversion only to read its flag. CarriedAsWin1252 tests
 * each character on its own, so only the characters that do not fit become '?'.
 */
#include "Win1252.h"

#include <array>

namespace {
// 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined (kept as C1 controls).
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString FromWin1252(const char* bytes, qsizetype length) {
    QString s(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        // For example, byte 0x80 becomes U+20AC, while byte 0x81 has a 0 in the table and stays
        // U+0081.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        s[i] = QChar(c);
    }
    return s;
}

QByteArray ToWin1252(const QString& text, bool* replaced) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        char b = '?';
        bool held = true;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else if (c >= 0x80 && c <= 0x9F) {
            // A C1 code point maps back to its own byte only when the table leaves that byte
            // undefined. U+0081 gives 0x81, but U+0080 gives '?', because byte 0x80 stands for
            // U+20AC.
            held = kHigh[c - 0x80] == 0;
            if (held) b = static_cast<char>(c);
        } else {
            held = false;
            for (size_t k = 0; k < kHigh.size(); ++k)
                if (kHigh[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    held = true;
                    break;
                }
        }
        // The flag is only ever set here, never cleared, so the caller must start it at false, as
        // FitsWin1252 does.
        if (!held && replaced) *replaced = true;
        out[i] = b;
    }
    return out;
}

bool FitsWin1252(const QString& text) {
    bool replaced = false;
    ToWin1252(text, &replaced);
    return !replaced;
}

QString CarriedAsWin1252(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one unit, so it yields one '?' instead of the two that
        // ToWin1252 writes for its halves.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        out += FitsWin1252(character) ? character : QStringLiteral("?");
    }
    return out;
}
