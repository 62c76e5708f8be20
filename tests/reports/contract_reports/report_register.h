#pragma once
// A small register shared by the contract reports' tests: five contracts (one expired, one
// of another type, two lessors named alike with different codes, rents in three units) and
// eleven parcels over tarlas "1", "2", "10", four blocks and two localities, one of them left
// behind by a deleted contract. Every figure the tests expect is worked out from it.

#include "contracts/core/records.h"
#include "platform/dbase/database.h"
#include "support/scripted_interaction.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tolvan::test {

class ReportRegister : public ::testing::Test {
protected:
    // "Today" of every report in these tests.
    static QDate today() { return {2016, 6, 15}; }

    void SetUp() override;
    void TearDown() override;

    void put(const Contract& c);
    void put(const Parcel& p);
    // The register described above.
    void putRegister();

    QString dataFolder() const { return dir.path() + "/Data"; }
    QString out(const QString& name) const { return dir.path() + "/" + name; }
    // Names of the files of the program folder (the data folder left out).
    QStringList programFiles() const;
    // Name, size and modification time of every file of the data folder.
    QStringList dataFolderState() const;

    QTemporaryDir dir;
    std::unique_ptr<dbase::Database> db;
    std::unique_ptr<ScriptedInteraction> user;
};

Contract reportContract(qint64 id, const char* tipcon, qint64 nrcon, const char* nrcper,
                        QDate datacon, QDate expira, const char* nume1, const char* cnp1,
                        const char* nume2, double valoare, const char* tipplata, double supraft,
                        qint64 nrinreg, QDate datainreg);
Parcel reportParcel(qint64 idparc, qint64 idcon, const char* tarla, qint64 parcnr, qint64 blocf,
                    double supraf, const char* categ, const char* localit, qint64 aparcnr);

}  // namespace tolvan::test
