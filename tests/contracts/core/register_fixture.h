#pragma once
// A fresh register in a temporary folder for each test: the four tables, an empty settings
// file, a scripted user and an open SQL session. Rows are put in directly, bypassing the
// operations under test.

#include "contracts/core/records.h"
#include "platform/dbase/database.h"
#include "support/scripted_interaction.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Shared with the workbook tools' header; whichever comes first defines it.
#ifndef TOLVAN_TEST_PRINT_QSTRING
#define TOLVAN_TEST_PRINT_QSTRING
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
#endif
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", " : "") << '"' << list[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

namespace tolvan::test {

// Creates Log, Contract, Parcele and Plati2 in their current layout in `folder`, as the
// start-up does.
void createRegisterTables(const QString& folder);

class RegisterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The answers to the next questions, in order.
    void answer(std::initializer_list<int> answers) {
        user->messageAnswers.clear();
        for (int a : answers)
            user->messageAnswers.enqueue(a);
    }

    // Reopens the session (after a file was changed behind its back).
    void reopen();

    // A contract of lessor `nume1` with every check-relevant column set; returns its id.
    qint64 putContract(Contract c);
    qint64 putParcel(Parcel p);
    void putPayment(qint64 idcon, qint64 idplata, double deplata);

    qint64 count(const QString& table, const QString& where = {}, const QVariantList& params = {});
    QStringList logTexts();

    QString dataFolder() const { return m_dir.path() + "/Data"; }

    QTemporaryDir m_dir;
    std::unique_ptr<dbase::Database> db;
    std::unique_ptr<ScriptedInteraction> user;
    QDate today = QDate::currentDate();
};

}  // namespace tolvan::test
