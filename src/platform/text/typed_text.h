#pragma once
// Text typed by a user (an editor field, a search box, a command-line argument) on its
// way into the register. Romanian keyboards type S and T with a comma below (U+0218..B),
// but Windows-1250, the code page of the tables, has only the cedilla forms, so the engine
// stores "ş" for a typed "ș". A comparison with stored text must see the stored form, or
// the same name typed twice looks like two names (and a duplicate contract slips in).

#include <QString>

namespace tolvan::text {

// The letters with a comma below replaced by their cedilla forms (ș ț Ș Ț -> ş ţ Ş Ţ);
// every other character unchanged.
QString normalizeTyped(const QString& typed);

}  // namespace tolvan::text
