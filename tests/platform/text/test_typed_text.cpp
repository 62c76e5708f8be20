// Typed text normalised to what the tables give back.

#include "platform/text/cp1250.h"
#include "platform/text/typed_text.h"

#include <gtest/gtest.h>

using namespace tolvan::text;

TEST(TypedText, CommaBelowBecomesTheStoredCedilla) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Ștefan Țuțea, Mărășești", "Ştefan Ţuţea, Mărăşeşti"},
        {"ȘȚșț", "ŞŢşţ"},
        {"Ştefan", "Ştefan"},  // already the stored form
        {"Târgu Iași [NUME2] \\ {x}", "Târgu Iaşi [NUME2] \\ {x}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(normalizeTyped(typed), QString::fromUtf8(c.stored));
        // The normalised text is exactly what a table gives back, so comparing it with a
        // stored value compares like with like.
        EXPECT_EQ(fromCp1250(toCp1250(typed)), normalizeTyped(typed));
    }
}
