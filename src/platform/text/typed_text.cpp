/*
 * Swaps comma-below S and T letters for their cedilla forms, leaving every other character as
 * typed.
 */
#include "platform/text/typed_text.h"

namespace tolvan::text {

QString normalizeTyped(const QString& typed) {
    QString out = typed;
    // Each letter fits in one UTF-16 unit, so swapping in place keeps the length.
    for (QChar& c : out) {
        switch (c.unicode()) {
            case u'\u0218': c = QChar(u'\u015E'); break;
            case u'\u0219': c = QChar(u'\u015F'); break;
            case u'\u021A': c = QChar(u'\u0162'); break;
            case u'\u021B': c = QChar(u'\u0163'); break;
            default: break;
        }
    }
    return out;
}

}  // namespace tolvan::text
