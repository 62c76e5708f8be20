#pragma once
// The two records of the register, one row of Contract and one row of Parcele, as plain
// values; reading them from a query result and cutting their texts to the columns.

#include "platform/dbase/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tolvan {

struct Contract {
    qint64 idcon = 0;
    QString tipcon;          // "ARENDA" for the ordinary lease
    qint64 nrcon = 0;
    QString nrcper;          // text after " / " behind the number
    QDate datacon;
    qint64 nrinreg = 0;
    QString nriper;
    QDate datainreg;
    QDate expira;
    QString nume1;           // lessor
    QString cnp1;
    QString adresa1;
    QString loc1;
    QString jud1;
    QString mama;
    QString tata;
    QString ciseria;
    QString cinr;
    QString cipol;
    QString actp;
    QString telefon;
    QString email;
    QString notificari;
    QString nume2;           // lessee
    QString cnp2;
    QString adresa2;
    QString loc2;
    QString jud2;
    std::optional<double> supraft;  // blank when the contract has no parcels
    double valoare = 0;
    QString obs;
    QString tipplata;        // unit of VALOARE
    QString fisier;          // attached file, empty when none
};

struct Parcel {
    qint64 idcon = 0;
    qint64 idparc = 0;
    QString act;
    QString tarladen;
    QString tarlanr;
    qint64 parcnr = 0;
    QString parcdet;
    qint64 aparcnr = 0;
    QString acultnr;
    qint64 blocf = 0;
    QString nrcad;
    QString nrcadold;
    QString categ;
    QString cultura;
    double supraf = 0;
    double supu = 0;
    QString vecinn;
    QString vecine;
    QString vecins;
    QString vecinv;
    QString localit;
    qint64 siruta = 0;
};

// Row `row` of a result that holds the table's columns (SELECT * or P.* ...); a column
// missing from the result keeps the default value.
Contract contractFromRow(const dbase::QueryResult& r, int row);
Parcel parcelFromRow(const dbase::QueryResult& r, int row);
// The same, row after row of one result (column positions found once).
Contract contractFromRow(dbase::RowReader& r);
Parcel parcelFromRow(dbase::RowReader& r);

// Column names and values in the order of the table layout, texts cut to their columns
// and invalid dates as NULL: what INSERT and UPDATE bind.
QStringList contractColumns();
QVariantList contractValues(const Contract& c);
QStringList parcelColumns();
QVariantList parcelValues(const Parcel& p);

// Width of a character column of Contract or Parcele; 0 for other columns.
int contractTextWidth(const QString& column);
int parcelTextWidth(const QString& column);

// The first `width` characters: what a character column of that width keeps.
QString cutToWidth(const QString& text, int width);

// Texts cut to their columns, as the table would store them.
void cutContractTexts(Contract& c);
void cutParcelTexts(Parcel& p);

// "dd.MM.yyyy", the program's date text; empty for an invalid date.
QString dateText(const QDate& date);

}  // namespace tolvan
