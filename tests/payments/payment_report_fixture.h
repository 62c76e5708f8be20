/*
 * Gives each payment-report test a temporary program folder holding a Data register with the four
 * tables, the embedded files deployed and an open database, plus a scripted user. SetUp points the
 * shared appState at these folders before the tables, files and database are created, so the code
 * under test works only inside the folder. lease builds a Contract, and pay and due fill a Payment
 * for a paid row or an amount-due row. putContract, putParcel and put all go through insert, which
 * builds one parameterised INSERT. leftMarkers then checks a read-back workbook for text that was
 * never replaced.
 */
#pragma once
// A register with leases and Plati2 rows put in directly, for the payment reports' tests;
// outputs read back with xlrd and recalculated by LibreOffice.

#include "contracts/core/records.h"
#include "payments/core/payment_records.h"
#include "payments/core/report_common.h"
#include "platform/dbase/database.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "support/scripted_interaction.h"

#include "platform/xls/xls_tools.h"
#include "reports/fill_tools.h"

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// gtest finds this by argument-dependent lookup on QStringList, which lives in the global
// namespace. Failure messages then show a list as {"a", "b"} instead of raw bytes.
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << '}';
}

namespace tolvan::test {

// Creates the four tables in their current layout (the register's tests' fixture).
void createRegisterTables(const QString& folder);

class PaymentReportTest : public ::testing::Test {
protected:
    // The order matters: the folders and appState come first, then the tables, then the embedded
    // files, then the database that opens the tables just created. A failed ASSERT here makes
    // gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(dataFolder());
        QDir().mkpath(m_dir.path() + "/Out");
        AppState& app = appState();
        app.programFolder = m_dir.path();
        app.dataFolder = app.localDataFolder = dataFolder();
        app.tempFolder = m_dir.path() + "/Temp";
        app.windowsFolder = m_dir.path() + "/cfg";
        app.operatorName = "STATIA-7 - contabil";
        createRegisterTables(dataFolder());
        DeployEmbeddedFiles();
        user = std::make_unique<ScriptedInteraction>();
        auto opened = dbase::Database::open(dataFolder());
        ASSERT_TRUE(opened) << opened.error().text().toStdString();
        db = std::move(*opened);
    }
    // Resetting a null pointer does nothing, so this also holds when SetUp stopped before the
    // database was opened.
    void TearDown() override {
        db.reset();
        user.reset();
    }
    QString dataFolder() const { return m_dir.path() + "/Data"; }

    void putContract(const Contract& c) {
        insert("Contract", contractColumns(), contractValues(c));
    }
    void putParcel(const Parcel& p) { insert("Parcele", parcelColumns(), parcelValues(p)); }
    // The ASSERT returns only from insert, so the calling test goes on after a failed insert, with
    // the failure recorded.
    void insert(const QString& table, const QStringList& columns, const QVariantList& values) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << "?";
        auto s = db->exec(QString("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(", "), marks.join(", ")),
                          values);
        ASSERT_TRUE(s) << table.toStdString() << ": " << s.error().text().toStdString();
    }

    // A lease of `nume1` (type "ARENDA" unless given) to "SC AGRO SRL".
    Contract lease(qint64 id, const QString& nume1, qint64 nrcon, QDate datacon, QDate expira,
                   double area = 1, double value = 1000, const QString& unit = "LEI") {
        Contract c;
        c.idcon = id;
        c.tipcon = "ARENDA";
        c.nrcon = nrcon;
        c.datacon = datacon;
        c.expira = expira;
        c.nume1 = nume1;
        // The CNP is a fixed prefix plus id % 100 padded to two digits. Id 7 gives
        // "1800101123407", and id 123 gives "1800101123423".
        c.cnp1 = QString("18001011234%1").arg(id % 100, 2, 10, QChar('0'));
        c.nume2 = "SC AGRO SRL";
        c.supraft = area;
        c.valoare = value;
        c.tipplata = unit;
        return c;
    }

    // A payment row (DEPLATA 0) of `idcon`; a product makes it a payment in produce.
    void pay(qint64 idcon, qint64 idplata, const QString& doc, QDate date, qint64 year,
             double amount, const QString& product = {}, const QString& um = "LEI",
             double qty = 0, double price = 1, const QString& nrp = "1") {
        Payment p;
        p.idcon = idcon;
        p.idplata = idplata;
        // Only a produce payment gets TIPPLATA 1 and a quantity in BUC. Any other document stores
        // the amount as BUC at unit price 1. For example, pay(1, 1, "OP", d, 2024, 500) stores BUC
        // 500, PRETU 1, PLATA 500 and DEPLATA 0.
        p.tipplata = doc == kProducePayment ? 1 : 0;
        p.docjus = doc;
        p.nrp = nrp;
        p.datap = date;
        p.anaferent = year;
        p.produs = product;
        p.um = um;
        p.buc = doc == kProducePayment ? qty : amount;
        p.pretu = price;
        p.deplata = 0;
        p.plata = amount;
        put(p);
    }
    // An amount-due row (PLATA 0).
    void due(qint64 idcon, qint64 idplata, QDate date, qint64 year, double net,
             qint64 tipplata = 0) {
        // The net amount due goes both to DEPLATA and to BUC at unit price 1, while PLATA stays 0,
        // so a net of 250 stores BUC 250, DEPLATA 250 and PLATA 0.
        Payment p;
        p.idcon = idcon;
        p.idplata = idplata;
        p.tipplata = tipplata;
        p.docjus = "Contract";
        p.datap = date;
        p.anaferent = year;
        p.produs = "LEI";
        p.um = "LEI";
        p.buc = net;
        p.pretu = 1;
        p.deplata = net;
        p.plata = 0;
        put(p);
    }
    void put(const Payment& p) { insert("Plati2", paymentColumns(), paymentValues(p)); }

    // Outputs asked for by name go beside the program folder, not into it.
    QString out(const QString& name) const { return m_dir.path() + "/Out/" + name; }

    // Text cells still holding a marker or a placeholder, as "Sheet!A1=text".
    static QStringList leftMarkers(const XlrdBook& book) {
        QStringList left;
        // A cell is flagged if it starts with '#', holds "%NRCRT", or contains both '[' and ']'
        // anywhere. For example, "Sheet1!B3=#TOTAL".
        for (const auto& [cell, value] : book.cells)
            if (value.startsWith('#') || value.contains("%NRCRT") ||
                (value.contains('[') && value.contains(']')))
                left << cell + "=" + value;
        return left;
    }

    // Declared first, so it is created before SetUp uses its path and destroyed after the database
    // and the user.
    QTemporaryDir m_dir;
    std::unique_ptr<dbase::Database> db;
    std::unique_ptr<ScriptedInteraction> user;
};

}  // namespace tolvan::test
