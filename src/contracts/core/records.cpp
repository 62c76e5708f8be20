#include "contracts/core/records.h"

#include <QHash>

namespace tolvan {
namespace {

// Character columns and their widths, as the tables are laid out.
const QHash<QString, int>& contractWidths() {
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

const QHash<QString, int>& parcelWidths() {
    static const QHash<QString, int> w = {
        {"ACT", 32},     {"TARLADEN", 32}, {"TARLANR", 32}, {"PARCDET", 20},
        {"ACULTNR", 4},  {"NRCAD", 30},    {"NRCADOLD", 30}, {"CATEG", 40},
        {"CULTURA", 40}, {"VECINN", 100},  {"VECINE", 100}, {"VECINS", 100},
        {"VECINV", 100}, {"LOCALIT", 32}};
    return w;
}

QString text(const dbase::QueryResult& r, int row, const QString& column) {
    return r.value(row, column).toString();
}
qint64 integer(const dbase::QueryResult& r, int row, const QString& column) {
    const QVariant v = r.value(row, column);
    return v.isNull() ? 0 : qint64(qRound64(v.toDouble()));
}
double real(const dbase::QueryResult& r, int row, const QString& column) {
    return r.value(row, column).toDouble();
}
QDate date(const dbase::QueryResult& r, int row, const QString& column) {
    const QVariant v = r.value(row, column);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
}
QVariant dateValue(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

}  // namespace

QString cutToWidth(const QString& text, int width) {
    return width > 0 && text.size() > width ? text.left(width) : text;
}

int contractTextWidth(const QString& column) { return contractWidths().value(column.toUpper()); }
int parcelTextWidth(const QString& column) { return parcelWidths().value(column.toUpper()); }

QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

Contract contractFromRow(const dbase::QueryResult& r, int i) {
    Contract c;
    c.idcon = integer(r, i, "IDCON");
    c.tipcon = text(r, i, "TIPCON");
    c.nrcon = integer(r, i, "NRCON");
    c.nrcper = text(r, i, "NRCPER");
    c.datacon = date(r, i, "DATACON");
    c.nrinreg = integer(r, i, "NRINREG");
    c.nriper = text(r, i, "NRIPER");
    c.datainreg = date(r, i, "DATAINREG");
    c.expira = date(r, i, "EXPIRA");
    c.nume1 = text(r, i, "NUME1");
    c.cnp1 = text(r, i, "CNP1");
    c.adresa1 = text(r, i, "ADRESA1");
    c.loc1 = text(r, i, "LOC1");
    c.jud1 = text(r, i, "JUD1");
    c.mama = text(r, i, "MAMA");
    c.tata = text(r, i, "TATA");
    c.ciseria = text(r, i, "CISERIA");
    c.cinr = text(r, i, "CINR");
    c.cipol = text(r, i, "CIPOL");
    c.actp = text(r, i, "ACTP");
    c.telefon = text(r, i, "TELEFON");
    c.email = text(r, i, "EMAIL");
    c.notificari = text(r, i, "NOTIFICARI");
    c.nume2 = text(r, i, "NUME2");
    c.cnp2 = text(r, i, "CNP2");
    c.adresa2 = text(r, i, "ADRESA2");
    c.loc2 = text(r, i, "LOC2");
    c.jud2 = text(r, i, "JUD2");
    const QVariant s = r.value(i, QStringLiteral("SUPRAFT"));
    if (!s.isNull())
        c.supraft = s.toDouble();
    c.valoare = real(r, i, "VALOARE");
    c.obs = text(r, i, "OBS");
    c.tipplata = text(r, i, "TIPPLATA");
    c.fisier = text(r, i, "FISIER");
    return c;
}

Parcel parcelFromRow(const dbase::QueryResult& r, int i) {
    Parcel p;
    p.idcon = integer(r, i, "IDCON");
    p.idparc = integer(r, i, "IDPARC");
    p.act = text(r, i, "ACT");
    p.tarladen = text(r, i, "TARLADEN");
    p.tarlanr = text(r, i, "TARLANR");
    p.parcnr = integer(r, i, "PARCNR");
    p.parcdet = text(r, i, "PARCDET");
    p.aparcnr = integer(r, i, "APARCNR");
    p.acultnr = text(r, i, "ACULTNR");
    p.blocf = integer(r, i, "BLOCF");
    p.nrcad = text(r, i, "NRCAD");
    p.nrcadold = text(r, i, "NRCADOLD");
    p.categ = text(r, i, "CATEG");
    p.cultura = text(r, i, "CULTURA");
    p.supraf = real(r, i, "SUPRAF");
    p.supu = real(r, i, "SUPU");
    p.vecinn = text(r, i, "VECINN");
    p.vecine = text(r, i, "VECINE");
    p.vecins = text(r, i, "VECINS");
    p.vecinv = text(r, i, "VECINV");
    p.localit = text(r, i, "LOCALIT");
    p.siruta = integer(r, i, "SIRUTA");
    return p;
}

QStringList contractColumns() {
    return {"IDCON",    "TIPCON",  "NRCON",   "NRCPER",     "DATACON", "NRINREG", "NRIPER",
            "DATAINREG", "EXPIRA", "NUME1",   "CNP1",       "ADRESA1", "LOC1",    "JUD1",
            "MAMA",     "TATA",    "CISERIA", "CINR",       "CIPOL",   "ACTP",    "TELEFON",
            "EMAIL",    "NOTIFICARI", "NUME2", "CNP2",      "ADRESA2", "LOC2",    "JUD2",
            "SUPRAFT",  "VALOARE", "OBS",     "TIPPLATA",   "FISIER"};
}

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

QStringList parcelColumns() {
    return {"IDCON",   "IDPARC", "ACT",      "TARLADEN", "TARLANR", "PARCNR", "PARCDET",
            "APARCNR", "ACULTNR", "BLOCF",   "NRCAD",    "NRCADOLD", "CATEG", "CULTURA",
            "SUPRAF",  "SUPU",   "VECINN",   "VECINE",   "VECINS",  "VECINV", "LOCALIT",
            "SIRUTA"};
}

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

QVariantList parcelValues(const Parcel& in) {
    Parcel p = in;
    cutParcelTexts(p);
    return {p.idcon,  p.idparc, p.act,    p.tarladen, p.tarlanr, p.parcnr, p.parcdet, p.aparcnr,
            p.acultnr, p.blocf, p.nrcad,  p.nrcadold, p.categ,   p.cultura, p.supraf, p.supu,
            p.vecinn, p.vecine, p.vecins, p.vecinv,   p.localit, p.siruta};
}

}  // namespace tolvan
