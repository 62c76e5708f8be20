// The register's search filter, its orderings, the parcel list of the active contracts
// with its filter and totals, and the contract area.

#include "register_fixture.h"

#include "contracts/core/register.h"

#include <QFile>

#include <array>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// The names are chosen so that "PO" begins three lessors and sits inside a fourth (APOPEI).
// Contract 2 expires today, contract 3 expired yesterday, contract 4's lessor is lower case and
// its lessee holds quotes. Only contracts 1, 2 and 3 have CNPs.
class Register : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        add(1, "ARENDA", 7, "A", "POPESCU ION", "AGRO SRL", today.addYears(1), 0, "1800101221144");
        add(2, "ARENDA SPECIALA", 7, "B", "POPA MARIA", "AGRO SRL", today, 11, "2850505123456");
        add(3, "CONCESIUNE", 8, "AB", "APOPEI DAN", "FERMA POP", today.addDays(-1), 11,
            "1800101334455");
        add(4, "ARENDA", 70, "", "popovici ana", "AGRO \"SUD\" SRL", today.addYears(2), 12);
    }
    // datacon lies three years back plus id days, so contracts sorted by date come in id order.
    // The registration suffix reuses the contract suffix.
    void add(qint64 id, const QString& type, qint64 nr, const QString& per, const QString& lessor,
             const QString& lessee, const QDate& expiry, qint64 nrInreg, const QString& cnp = {}) {
        Contract c;
        c.cnp1 = cnp;
        c.idcon = id;
        c.tipcon = type;
        c.nrcon = nr;
        c.nrcper = per;
        c.datacon = today.addYears(-3).addDays(int(id));
        c.expira = expiry;
        c.nrinreg = nrInreg;
        c.nriper = per;
        c.nume1 = lessor;
        c.nume2 = lessee;
        putContract(c);
    }
    // The contracts, as read back from the table, that pass the search.
    QList<qint64> ids(const RegisterSearch& s) {
        // All contracts are read in id order and ContractMatches filters them in memory against
        // today. The search rules are therefore tested apart from the query.
        auto list = ReadContracts(*db, {}, "ORDER BY IDCON");
        EXPECT_TRUE(list) << list.error().text().toStdString();
        QList<qint64> ids;
        if (list)
            for (const Contract& c : *list)
                if (ContractMatches(c, s, today))
                    ids << c.idcon;
        return ids;
    }
};

TEST_F(Register, SearchBoxes) {
    struct Case {
        const char* name;
        RegisterSearch search;
        QList<qint64> expected;
    };
    // A default RegisterSearch keeps only active contracts. all() turns that off, so the other
    // boxes are the only conditions.
    const auto all = [](RegisterSearch s) { s.doarActive = false; return s; };
    // Worked cases. "PO" finds 1, 2 and 4 but not APOPEI, since only the beginning counts. "ĂPO"
    // finds APOPEI, as diacritics are ignored. "18001" matches the CNP beginnings of contracts 1
    // and 3, while "85" begins neither a CNP nor a name. Type "ARENDA" also keeps "ARENDA
    // SPECIALA". Suffix "A" matches "A" and "AB".
    const QList<Case> cases = {
        {"nothing used", all({}), {1, 2, 3, 4}},
        {"active: expiring today stays, yesterday goes", {}, {1, 2, 4}},
        {"lessor prefix PO, not merely containing it", all({.nume1 = "PO"}), {1, 2, 4}},
        {"lessor prefix without regard to case", all({.nume1 = "po"}), {1, 2, 4}},
        {"lessor prefix without regard to diacritics", all({.nume1 = "ĂPO"}), {3}},
        {"lessor by the beginning of the CNP", all({.nume1 = "18001"}), {1, 3}},
        {"a whole CNP", all({.nume1 = " 2850505123456 "}), {2}},
        {"digits found neither in a CNP nor in a name", all({.nume1 = "85"}), {}},
        {"lessor blank is no condition", all({.nume1 = "   "}), {1, 2, 3, 4}},
        {"lessee prefix with a quote", all({.nume2 = "AGRO \"S"}), {4}},
        {"lessee prefix", all({.nume2 = "AGRO"}), {1, 2, 4}},
        {"type ARENDA keeps longer types", all({.tipCon = "ARENDA"}), {1, 2, 4}},
        {"any type", all({.tipCon = kAnyContractType}), {1, 2, 3, 4}},
        {"number 0 is no condition", all({.nrCon = 0}), {1, 2, 3, 4}},
        {"number 7 exactly", all({.nrCon = 7}), {1, 2}},
        {"suffix prefix", all({.nrcPer = "A"}), {1, 3}},
        {"registration number", all({.nrInreg = 11}), {2, 3}},
        {"registration suffix", all({.nriPer = "AB"}), {3}},
        {"conditions together", {.tipCon = "ARENDA", .nume2 = "AGRO", .nrCon = 7}, {1, 2}},
        {"wildcards are plain text", all({.nume1 = "PO%"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(c.search), c.expected);
    }
}

// Boxes holding text that looks like SQL match nothing, and the table still has its 4 rows.
TEST_F(Register, TypedTextIsSearchedAsItself) {
    RegisterSearch s;
    s.doarActive = false;
    s.nume1 = "X') OR 1=1 --";
    s.nume2 = "\"; DROP TABLE Contract; --";
    EXPECT_EQ(ids(s), QList<qint64>{});
    EXPECT_EQ(count("Contract"), 4);
    // A lessor whose name really begins so is found, and only that one.
    add(5, "ARENDA", 9, "", "X') OR 1=1 -- SRL", "\"; DROP TABLE Contract; -- SA", today, 0);
    EXPECT_EQ(ids(s), QList<qint64>{5});
    s.nume1 = "X'";
    s.nume2.clear();
    EXPECT_EQ(ids(s), QList<qint64>{5});
}

TEST_F(Register, Orderings) {
    // With no column clicked the list is sorted by date, number and suffix.
    EXPECT_EQ(ContractListSql({}), "SELECT * FROM Contract\nORDER BY DATACON, NRCON, NRCPER");
    // Column names are matched without regard to case. A click on number or suffix sorts by both,
    // and text columns use the RO collation. An unknown column, or a name followed by more text,
    // gives an empty line, so no ordering is added.
    const QList<std::pair<QString, QString>> clicks = {
        {"NRCON", "ORDER BY NRCON, NRCPER"},     {"nrcper", "ORDER BY NRCON, NRCPER"},
        {"NRINREG", "ORDER BY NRINREG, NRIPER"}, {"NRIPER", "ORDER BY NRINREG, NRIPER"},
        {"Nume1", "ORDER BY NUME1 COLLATE RO"},  {"SUPRAFT", "ORDER BY SUPRAFT"},
        {"DATACON", "ORDER BY DATACON"},         {"TIPCON", "ORDER BY TIPCON COLLATE RO"},
        {"NUME1; DELETE FROM Contract", ""},     {"NOSUCH", ""},
    };
    for (const auto& [column, line] : clicks)
        EXPECT_EQ(ContractOrderFor(column), line) << column.toStdString();
    EXPECT_EQ(ParcelOrderFor("supraf"), "ORDER BY SUPRAF");
    EXPECT_EQ(ParcelOrderFor("tarlanr"), "ORDER BY TARLANR COLLATE RO");
    // NRCON is not a parcel column, so the parcel list gets no ordering from it.
    EXPECT_EQ(ParcelOrderFor("NRCON"), "");

    // The RO collation ignores case here: "popovici ana" follows "POPESCU ION" because "popo"
    // sorts after "pope".
    auto byName = ReadContracts(*db, {}, ContractOrderFor("NUME1"));
    ASSERT_TRUE(byName);
    QStringList names;
    for (const Contract& c : *byName)
        names << c.nume1;
    EXPECT_EQ(names, QStringList({"APOPEI DAN", "POPA MARIA", "POPESCU ION", "popovici ana"}));
    // Sorting by suffix sorts by number first: 7/A, 7/B, 8/AB and then 70 give ids 1 to 4.
    auto byNumber = ReadContracts(*db, {}, ContractOrderFor("NRCPER"));
    ASSERT_TRUE(byNumber);
    QList<qint64> order;
    for (const Contract& c : *byNumber)
        order << c.idcon;
    EXPECT_EQ(order, QList<qint64>({1, 2, 3, 4}));
}

// What `contract find` lists: the lessor box's matches, active or not, in the Romanian order.
TEST_F(Register, FindWithoutRegardToDiacriticsCaseOrActivity) {
    // Contract 5 expired 30 days ago and is still found. Its CNP begins with 17002, which the
    // digit search below relies on.
    add(5, "ARENDA", 9, "", "ŞERBAN ION", "AGRO SRL", today.addDays(-30), 0, "1700202112233");
    add(6, "ARENDA", 3, "", "ȘERBĂNESCU MIHAI", "AGRO SRL", today, 0);  // stored with a cedilla
    add(7, "ARENDA", 4, "", "SERBU ANA", "AGRO SRL", today, 0);
    add(8, "ARENDA", 1, "", "ŞERBAN ION", "AGRO SRL", today, 0);
    // Returns each found contract as "name number", in FindContracts' order.
    const auto found = [&](const QString& text) {
        auto r = FindContracts(*db, text);
        EXPECT_TRUE(r) << r.error().text().toStdString();
        QStringList rows;
        if (r)
            for (const Contract& c : *r)
                rows << QString("%1 %2").arg(c.nume1).arg(c.nrcon);
        return rows;
    };
    // A before Ă; the same lessor by number.
    EXPECT_EQ(found("SERBAN"), QStringList({"ŞERBAN ION 1", "ŞERBAN ION 9", "ŞERBĂNESCU MIHAI 3"}));
    // Lower case with diacritics finds the same rows in the same order.
    EXPECT_EQ(found("șerbăn"), found("SERBAN"));
    // S before Ş.
    EXPECT_EQ(found("serb"), QStringList({"SERBU ANA 4", "ŞERBAN ION 1", "ŞERBAN ION 9",
                                           "ŞERBĂNESCU MIHAI 3"}));
    // Digits search the CNP beginning: only contract 5 has a CNP starting with 17002.
    EXPECT_EQ(found("17002"), QStringList({"ŞERBAN ION 9"}));
    // Contracts 1 and 3 share the CNP beginning 1800101 and come in name order, APOPEI before
    // POPESCU.
    EXPECT_EQ(found("1800101"), QStringList({"APOPEI DAN 8", "POPESCU ION 7"}));
    EXPECT_EQ(found("ION"), QStringList());  // a beginning, not a word inside
}

// Only contract 1's parcels count: 0.1 + 0.2 + (-0.05) = 0.25. Contract 2's 9 ha parcel is
// untouched because only contract 1 is recalculated.
TEST_F(Register, ContractAreaFollowsParcels) {
    Parcel p;
    p.idcon = 1;
    p.idparc = 1;
    p.supraf = 0.1;
    putParcel(p);
    p.idparc = 2;
    p.supraf = 0.2;
    putParcel(p);
    p.idparc = 3;
    p.supraf = -0.05;
    putParcel(p);
    p.idcon = 2;
    p.idparc = 4;
    p.supraf = 9;
    putParcel(p);
    ASSERT_TRUE(RecalcContractArea(*db, 1));
    auto c = ReadContract(*db, 1);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->supraft.has_value());
    EXPECT_DOUBLE_EQ(*c->supraft, 0.25);
    auto untouched = ReadContract(*db, 2);
    EXPECT_FALSE(untouched->supraft.has_value());

    ASSERT_TRUE(db->exec("DELETE FROM Parcele WHERE IDCON = 1"));
    ASSERT_TRUE(RecalcContractArea(*db, 1));
    EXPECT_FALSE(ReadContract(*db, 1)->supraft.has_value());  // blank, not 0
}

// The suffix is trimmed. A blank suffix drops out together with its slash.
TEST_F(Register, ContractReferenceText) {
    Contract c;
    c.nrcon = 12;
    c.nrcper = " A ";
    c.datacon = QDate(2015, 3, 1);
    EXPECT_EQ(ContractReference(c), "12/A/01.03.2015");
    c.nrcper = "  ";
    EXPECT_EQ(ContractReference(c), "12/01.03.2015");
}

TEST_F(Register, HeaderAndSelectionAfterDelete) {
    Contract c;
    c.nume1 = "POPESCU ION";
    c.nrcon = 12;
    c.nrcper = "A";
    c.datacon = QDate(2015, 3, 1);
    EXPECT_EQ(PaymentsHeader(c), "POPESCU ION: Contract 12/A/01.03.2015");
    // {count, deleted index, register choice, parcel list choice}
    const QList<std::array<int, 4>> cases = {{1, 0, -1, -1}, {3, 0, 1, 1}, {3, 1, 2, 0}, {3, 2, 1, 1}};
    // Deleting the only row leaves nothing selected (-1). With 3 rows, deleting index 0 selects 1
    // in both lists, and deleting index 2 selects 1 in both. Deleting index 1 selects 2 in the
    // register but 0 in the parcel list.
    for (const auto& [count, index, reg, list] : cases) {
        EXPECT_EQ(RowAfterDelete(count, index), reg) << count << " " << index;
        EXPECT_EQ(ParcelListRowAfterDelete(count, index), list) << count << " " << index;
    }
}

TEST_F(Register, AttachedFile) {
    const QString file = m_dir.path() + "/scan contract.pdf";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The path is stored as given, spaces included, and showing it passes the same path to the
    // document opener.
    ASSERT_TRUE(AttachFile(*db, 1, file).done());
    EXPECT_EQ(ReadContract(*db, 1)->fisier, file);
    EXPECT_TRUE(ShowAttachedFile(file));
    EXPECT_EQ(user->openedDocuments, QStringList{file});

    // A 171-character path is refused, and the attachment stored before it stays.
    const QString tooLong = "/" + QString(170, 'x');
    EXPECT_EQ(AttachFile(*db, 1, tooLong).outcome, OperationResult::Failed);
    EXPECT_EQ(ReadContract(*db, 1)->fisier, file);

    // Detaching asks first, with No as the default. No keeps the link; Yes blanks the field but
    // leaves the file on disk.
    answer({ResultNo});
    EXPECT_EQ(DetachFile(*db, 1).outcome, OperationResult::Cancelled);
    EXPECT_EQ(user->lastMessage().title, "Sterge atasamentul");
    EXPECT_EQ(user->lastMessage().text, "\rDoriti sa anulam legatura cu fisierul atasat?");
    EXPECT_EQ(user->lastMessage().buttons, ButtonDa | ButtonNu | DefaultNu);
    EXPECT_EQ(ReadContract(*db, 1)->fisier, file);
    answer({ResultYes});
    ASSERT_TRUE(DetachFile(*db, 1).done());
    EXPECT_EQ(ReadContract(*db, 1)->fisier, "");
    EXPECT_TRUE(QFile::exists(file));  // only the link goes

    // Showing a missing file reports an error naming the path and opens nothing, so
    // openedDocuments still holds one entry.
    QFile::remove(file);
    EXPECT_FALSE(ShowAttachedFile(file));
    EXPECT_EQ(user->lastMessage().title, "Deschidere fisier");
    EXPECT_EQ(user->lastMessage().text, "\rFisierul " + file + " nu exista!");
    EXPECT_EQ(user->lastMessage().kind, KindError);
    EXPECT_EQ(user->openedDocuments.size(), 1);
}

// Five parcels spread over the four contracts. Tarla numbers "5" and "12" check ordering by value,
// and contract 3 has already expired.
class ParcelList : public Register {
protected:
    void SetUp() override {
        Register::SetUp();
        // Contract 3 expired yesterday: its parcel is never listed.
        put(1, 1, "5", 12, "A", 100, 40, 1.25);
        put(1, 2, "5", 12, "B", 100, 41, 2.5);
        put(2, 3, "5", 3, "", 200, 40, 0.75);
        put(3, 4, "5", 12, "A", 100, 40, 9);
        // 10.0001 ha checks that totals keep four decimals: 1.25 + 2.5 + 0.75 + 10.0001 = 14.5001.
        put(4, 5, "12", 1, "", 300, 7, 10.0001);
    }
    void put(qint64 idcon, qint64 idparc, const QString& tarla, qint64 nr, const QString& det,
             qint64 bloc, qint64 apia, double area) {
        Parcel p;
        p.idcon = idcon;
        p.idparc = idparc;
        p.tarlanr = tarla;
        p.parcnr = nr;
        p.parcdet = det;
        p.blocf = bloc;
        p.aparcnr = apia;
        p.supraf = area;
        putParcel(p);
    }
    // Lists parcels of contracts active today. When totals is given, it is computed from those
    // same rows.
    QList<qint64> ids(const ParcelListSearch& s, ParcelListTotals* totals = nullptr) {
        auto rows = ReadParcelList(*db, s, today);
        EXPECT_TRUE(rows) << rows.error().text().toStdString();
        QList<qint64> ids;
        if (rows)
            for (const ParcelListRow& r : *rows)
                ids << r.parcel.idparc;
        if (totals && rows)
            *totals = ParcelTotals(*rows);
        return ids;
    }
};

TEST_F(ParcelList, ActiveContractsOnlyInTarlaOrder) {
    ParcelListTotals t;
    EXPECT_EQ(ids({}, &t), QList<qint64>({3, 1, 2, 5}));  // tarla numbers by value: 5 < 12
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(AreaText(t.area), "14.5001");
    // Each row carries its contract's lessor, number and expiry. The first row is parcel 3 of
    // contract 2, which expires today.
    auto rows = ReadParcelList(*db, {}, today);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first().nume1, "POPA MARIA");
    EXPECT_EQ(rows->first().nrcon, 7);
    EXPECT_EQ(rows->first().expira, today);
}

// Contract 20 is added with expiry yesterday, today and tomorrow in turn. Tarla "99" belongs only
// to it, so the filter sees it alone.
TEST_F(ParcelList, ActiveMeansExpiringTodayOrLater) {
    const QList<std::pair<int, bool>> expiries = {{-1, false}, {0, true}, {1, true}};
    for (const auto& [days, listed] : expiries) {
        SCOPED_TRACE(days);
        add(20, "ARENDA", 20, "", "STAN PAUL", "AGRO SRL", today.addDays(days), 0);
        put(20, 200, "99", 1, "", 0, 0, 1);
        EXPECT_EQ(ids({.tarlaNr = "99"}), listed ? QList<qint64>{200} : QList<qint64>{});
        // Contract 20 and its parcel are removed after each round, so the next round can reuse the
        // same ids.
        ASSERT_TRUE(db->exec("DELETE FROM Contract WHERE IDCON = 20"));
        ASSERT_TRUE(db->exec("DELETE FROM Parcele WHERE IDCON = 20"));
    }
}

// Tarla "1" does not match "12", and detail " B " is trimmed before comparing. Totals follow the
// filter: tarla 5 gives 1.25 + 2.5 + 0.75 = 4.5, and APIA 40 gives parcels 3 and 1, 0.75 + 1.25 =
// 2. An empty list totals "0".
TEST_F(ParcelList, FiltersAreExactAndTotalsFollowThem) {
    struct Case {
        const char* name;
        ParcelListSearch search;
        QList<qint64> expected;
        QString area;
    };
    const QList<Case> cases = {
        {"tarla", {.tarlaNr = "5"}, {3, 1, 2}, "4.5"},
        {"any tarla", {.tarlaNr = kAnyTarla}, {3, 1, 2, 5}, "14.5001"},
        {"tarla is not a prefix", {.tarlaNr = "1"}, {}, "0"},
        {"tarla and detail", {.tarlaNr = "5", .parcDet = " B "}, {2}, "2.5"},
        {"parcel number", {.parcNr = 12}, {1, 2}, "3.75"},
        {"physical block", {.blocF = 200}, {3}, "0.75"},
        {"APIA number", {.aparcNr = 40}, {3, 1}, "2"},
        {"zeros are no condition", {.parcNr = 0, .blocF = 0, .aparcNr = 0}, {3, 1, 2, 5}, "14.5001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParcelListTotals t;
        EXPECT_EQ(ids(c.search, &t), c.expected);
        EXPECT_EQ(t.rows, c.expected.size());
        EXPECT_EQ(AreaText(t.area), c.area);
    }
    // Each tarla number appears once, "5" before "12".
    auto tarlas = TarlaNumbers(*db);
    ASSERT_TRUE(tarlas);
    EXPECT_EQ(*tarlas, QStringList({"5", "12"}));  // numbers by value
}

}  // namespace
