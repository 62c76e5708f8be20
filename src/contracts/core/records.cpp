/*
 * Converts rows of the Contract and Parcele tables into plain records and back into value lists
 * for binding. Reading goes through a dbase::RowReader set to one row, and small helpers turn each
 * column's variant into text, a rounded integer, a double or a date, so a NULL column gives the
 * record's default (0, empty, invalid date). Writing copies the record, cuts every text to the
 * width in the width tables and lists the values in the order of contractColumns or parcelColumns.
 * Names and values are paired by position, so each column list and its values function must change
 * together.
 */
#include "contracts/core/records.h"

#include <QHash>

namespace tolvan {
namespace {

// Character columns and their widths, as the tables are laid out.
const QHash<QString, int>& contractWidths() {
    // Keys are uppercase names, built once on first call; numeric and date columns are absent, so
    // their lookup yields QHash's default 0, which cutToWidth reads as no limit.
    static const QHash<QString, int> w = {
        {"TIPCON", 32},   {"NRCPER", 12},  {"NRIPER", 12},     {"NUME1", 40},
        {"CNP1", 13},     {"ADRESA1", 80}, {"LOC1", 24},       {"JUD1", 24},
        {"MAMA", 24},     {"TATA", 24},    {"CISERIA", 4},     {"CINR", 10},
        {"CIPOL", 32},    {"ACTP", 240},   {"TELEFON", 25},    {"EMAIL", 60},
        {"NOTIFICARI", 200}, {"NUME2", 250}, {"CNP2", 13},     {"ADRESA2", 80},
        {"LOC2", 24},     {"JUD2", 24},    {"OBS", 254},       {"TIPPLATA", 10},
        {"FISIER", 160}};
    return w;
}

// Same shape for Parcele: numeric columns such as PARCNR, SUPRAF or SIRUTA are not listed and are
// never cut.
const QHash<QString, int>& parcelWidths() {
    static const QHash<QString, int> w = {
        {"ACT", 32},     {"TARLADEN", 32}, {"TARLANR", 32}, {"PARCDET", 20},
        {"ACULTNR", 4},  {"NRCAD", 30},    {"NRCADOLD", 30}, {"CATEG", 40},
        {"CULTURA", 40}, {"VECINN", 100},  {"VECINE", 100}, {"VECINS", 100},
        {"VECINV", 100}, {"LOCALIT", 32}};
    return w;
}

QString text(dbase::RowReader& r, const char* column) { return r.value(column).toString(); }
qint64 integer(dbase::RowReader& r, const char* column) {
    const QVariant& v = r.value(column);
    return v.isNull() ? 0 : qint64(qRound64(v.toDouble()));
}
double real(dbase::RowReader& r, const char* column) { return r.value(column).toDouble(); }
// A QDate variant is taken as is; otherwise only ISO text such as "2015-03-01" parses, and NULL or
// "01.03.2015" gives an invalid date.
QDate date(dbase::RowReader& r, const char* column) {
    const QVariant& v = r.value(column);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
}
// An invalid date is bound as NULL, not as an invalid QDate.
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

}  // namespace

// Width 0 or below means no limit; a 15-character text cut to 13 keeps its first 13 characters, a
// shorter one is returned unchanged.
QString cutToWidth(const QString& text, int width) {
    return width > 0 && text.size() > width ? text.left(width) : text;
}

// The name is uppercased first, so "nume1" finds NUME1's width of 40.
int contractTextWidth(const QString& column) { return contractWidths().value(column.toUpper()); }
int parcelTextWidth(const QString& column) { return parcelWidths().value(column.toUpper()); }

// 1 March 2015 gives "01.03.2015".
QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Builds a fresh RowReader for a single row; for many rows of one result the RowReader overload
// finds column positions only once.
Contract contractFromRow(const dbase::QueryResult& result, int row) {
    dbase::RowReader r(result);
    r.setRow(row);
    return contractFromRow(r);
}

Contract contractFromRow(dbase::RowReader& r) {
    Contract c;
    c.idcon = integer(r, "IDCON");
    c.tipcon = text(r, "TIPCON");
    c.nrcon = integer(r, "NRCON");
    c.nrcper = text(r, "NRCPER");
    c.datacon = date(r, "DATACON");
    c.nrinreg = integer(r, "NRINREG");
    c.nriper = text(r, "NRIPER");
    c.datainreg = date(r, "DATAINREG");
    c.expira = date(r, "EXPIRA");
    c.nume1 = text(r, "NUME1");
    c.cnp1 = text(r, "CNP1");
    c.adresa1 = text(r, "ADRESA1");
    c.loc1 = text(r, "LOC1");
    c.jud1 = text(r, "JUD1");
    c.mama = text(r, "MAMA");
    c.tata = text(r, "TATA");
    c.ciseria = text(r, "CISERIA");
    c.cinr = text(r, "CINR");
    c.cipol = text(r, "CIPOL");
    c.actp = text(r, "ACTP");
    c.telefon = text(r, "TELEFON");
    c.email = text(r, "EMAIL");
    c.notificari = text(r, "NOTIFICARI");
    c.nume2 = text(r, "NUME2");
    c.cnp2 = text(r, "CNP2");
    c.adresa2 = text(r, "ADRESA2");
    c.loc2 = text(r, "LOC2");
    c.jud2 = text(r, "JUD2");
    // SUPRAFT is set only when not NULL, so a contract without parcels keeps an empty optional,
    // while VALOARE reads NULL as 0.
    const QVariant& s = r.value("SUPRAFT");
    if (!s.isNull())
        c.supraft = s.toDouble();
    c.valoare = real(r, "VALOARE");
    c.obs = text(r, "OBS");
    c.tipplata = text(r, "TIPPLATA");
    c.fisier = text(r, "FISIER");
    return c;
}

Parcel parcelFromRow(const dbase::QueryResult& result, int row) {
    dbase::RowReader r(result);
    r.setRow(row);
    return parcelFromRow(r);
}

Parcel parcelFromRow(dbase::RowReader& r) {
    Parcel p;
    p.idcon = integer(r, "IDCON");
    p.idparc = integer(r, "IDPARC");
    p.act = text(r, "ACT");
    p.tarladen = text(r, "TARLADEN");
    p.tarlanr = text(r, "TARLANR");
    p.parcnr = integer(r, "PARCNR");
    p.parcdet = text(r, "PARCDET");
    p.aparcnr = integer(r, "APARCNR");
    p.acultnr = text(r, "ACULTNR");
    p.blocf = integer(r, "BLOCF");
    p.nrcad = text(r, "NRCAD");
    p.nrcadold = text(r, "NRCADOLD");
    p.categ = text(r, "CATEG");
    p.cultura = text(r, "CULTURA");
    p.supraf = real(r, "SUPRAF");
    p.supu = real(r, "SUPU");
    p.vecinn = text(r, "VECINN");
    p.vecine = text(r, "VECINE");
    p.vecins = text(r, "VECINS");
    p.vecinv = text(r, "VECINV");
    p.localit = text(r, "LOCALIT");
    p.siruta = integer(r, "SIRUTA");
    return p;
}

// Must list the same columns in the same order as the values from contractValues, since statements
// pair them by position.
QStringList contractColumns() {
    return {"IDCON",    "TIPCON",  "NRCON",   "NRCPER",     "DATACON", "NRINREG", "NRIPER",
            "DATAINREG", "EXPIRA", "NUME1",   "CNP1",       "ADRESA1", "LOC1",    "JUD1",
            "MAMA",     "TATA",    "CISERIA", "CINR",       "CIPOL",   "ACTP",    "TELEFON",
            "EMAIL",    "NOTIFICARI", "NUME2", "CNP2",      "ADRESA2", "LOC2",    "JUD2",
            "SUPRAFT",  "VALOARE", "OBS",     "TIPPLATA",   "FISIER"};
}

// Each cut looks up its own column's width, so a name missing from the width table leaves its text
// whole.
void cutContractTexts(Contract& c) {
    const auto cut = [](QString& s, const char* column) { s = cutToWidth(s, contractTextWidth(column)); };
    cut(c.tipcon, "TIPCON");
    cut(c.nrcper, "NRCPER");
    cut(c.nriper, "NRIPER");
    cut(c.nume1, "NUME1");
    cut(c.cnp1, "CNP1");
    cut(c.adresa1, "ADRESA1");
    cut(c.loc1, "LOC1");
    cut(c.jud1, "JUD1");
    cut(c.mama, "MAMA");
    cut(c.tata, "TATA");
    cut(c.ciseria, "CISERIA");
    cut(c.cinr, "CINR");
    cut(c.cipol, "CIPOL");
    cut(c.actp, "ACTP");
    cut(c.telefon, "TELEFON");
    cut(c.email, "EMAIL");
    cut(c.notificari, "NOTIFICARI");
    cut(c.nume2, "NUME2");
    cut(c.cnp2, "CNP2");
    cut(c.adresa2, "ADRESA2");
    cut(c.loc2, "LOC2");
    cut(c.jud2, "JUD2");
    cut(c.obs, "OBS");
    cut(c.tipplata, "TIPPLATA");
    cut(c.fisier, "FISIER");
}

// Works on a copy, so the caller's record keeps its full texts; invalid dates and an empty SUPRAFT
// become NULL.
QVariantList contractValues(const Contract& in) {
    Contract c = in;
    cutContractTexts(c);
    return {c.idcon,   c.tipcon,  c.nrcon,    c.nrcper,  dateValue(c.datacon), c.nrinreg,
            c.nriper,  dateValue(c.datainreg), dateValue(c.expira), c.nume1, c.cnp1,
            c.adresa1, c.loc1,    c.jud1,     c.mama,    c.tata,   c.ciseria, c.cinr,
            c.cipol,   c.actp,    c.telefon,  c.email,   c.notificari, c.nume2, c.cnp2,
            c.adresa2, c.loc2,    c.jud2,
            c.supraft ? QVariant(*c.supraft) : QVariant(), c.valoare, c.obs, c.tipplata,
            c.fisier};
}

// Must stay in step, item for item, with parcelValues.
QStringList parcelColumns() {
    return {"IDCON",   "IDPARC", "ACT",      "TARLADEN", "TARLANR", "PARCNR", "PARCDET",
            "APARCNR", "ACULTNR", "BLOCF",   "NRCAD",    "NRCADOLD", "CATEG", "CULTURA",
            "SUPRAF",  "SUPU",   "VECINN",   "VECINE",   "VECINS",  "VECINV", "LOCALIT",
            "SIRUTA"};
}

// Only the text columns of Parcele are cut; numbers and areas pass unchanged.
void cutParcelTexts(Parcel& p) {
    const auto cut = [](QString& s, const char* column) { s = cutToWidth(s, parcelTextWidth(column)); };
    cut(p.act, "ACT");
    cut(p.tarladen, "TARLADEN");
    cut(p.tarlanr, "TARLANR");
    cut(p.parcdet, "PARCDET");
    cut(p.acultnr, "ACULTNR");
    cut(p.nrcad, "NRCAD");
    cut(p.nrcadold, "NRCADOLD");
    cut(p.categ, "CATEG");
    cut(p.cultura, "CULTURA");
    cut(p.vecinn, "VECINN");
    cut(p.vecine, "VECINE");
    cut(p.vecins, "VECINS");
    cut(p.vecinv, "VECINV");
    cut(p.localit, "LOCALIT");
}

// The copy keeps the caller's parcel uncut; the order follows parcelColumns.
QVariantList parcelValues(const Parcel& in) {
    Parcel p = in;
    cutParcelTexts(p);
    return {p.idcon,  p.idparc, p.act,    p.tarladen, p.tarlanr, p.parcnr, p.parcdet, p.aparcnr,
            p.acultnr, p.blocf, p.nrcad,  p.nrcadold, p.categ,   p.cultura, p.supraf, p.supu,
            p.vecinn, p.vecine, p.vecins, p.vecinv,   p.localit, p.siruta};
}

}  // namespace tolvan
