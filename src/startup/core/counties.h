#pragma once
// The county list shared by the administration window and the contract editor; a county
// is stored as its index in this list, so the order never changes.

#include <QStringList>

namespace tolvan {

inline const QStringList& countyList() {
    static const QStringList counties = {
        "ALBA",      "ARAD",      "ARGES",         "BACAU",     "BIHOR",     "BISTRITA-NASAUD",
        "BOTOSANI",  "BRASOV",    "BRAILA",        "BUZAU",     "CARAS-SEVERIN", "CALARASI",
        "CLUJ",      "CONSTANTA", "COVASNA",       "DAMBOVITA", "DOLJ",      "GALATI",
        "GIURGIU",   "GORJ",      "HARGHITA",      "HUNEDOARA", "IALOMITA",  "IASI",
        "ILFOV",     "MARAMURES", "MEHEDINTI",     "MURES",     "NEAMT",     "OLT",
        "PRAHOVA",   "SATU-MARE", "SALAJ",         "SIBIU",     "SUCEAVA",   "TELEORMAN",
        "TIMIS",     "TULCEA",    "VASLUI",        "VALCEA",    "VRANCEA",   "BUCURESTI"};
    return counties;
}

}  // namespace tolvan
