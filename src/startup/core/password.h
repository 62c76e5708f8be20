#pragma once
// Scrambling of the administrator password. The stored text is compared, never turned
// back into a password.

#include <QString>

#include <cstdint>

namespace tolvan {

// Multiplier of the scrambling generator; every place that scrambles must use the same one.
inline constexpr std::uint32_t kCodeazaMultiplier = 134775813u;

// The scrambled form of a password: the same password always gives the same text.
QString CodeazaStr(const QString& password);

}  // namespace tolvan
