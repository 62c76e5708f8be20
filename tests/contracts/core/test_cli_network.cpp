// tolvan-cli's contract and parcel commands as scripts use them, and network mode: two
// processes adding into one data folder at the same time.

#include "register_fixture.h"

#include "contracts/core/register.h"
#include "startup/core/settings.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <cmath>

using namespace tolvan;
using tolvan::test::RegisterTest;

namespace {

// The exit code and the trimmed standard output and standard error of one tolvan-cli run; code
// stays -1 if nothing was filled in.
struct CliRun {
    int code = -1;
    QString out, err;
};

class Cli : public RegisterTest {
protected:
    // TOLVAN_HOME points the CLI at the fixture's temporary folder, so the processes write the
    // same Data folder the fixture's `db` session reads.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOLVAN_HOME", m_dir.path());
        env.insert("TOLVAN_CONFIG_HOME", m_dir.path() + "/config");
        return env;
    }
    // Only starts the process; run waits for it, while the workstation test polls several
    // processes at once.
    void start(QProcess& p, const QStringList& args) const {
        p.setProcessEnvironment(environment());
        p.start(TOLVAN_CLI_PATH, args);
    }
    // Output is read as UTF-8 and trimmed, so the expected strings below carry no final newline; a
    // run that takes longer than 60 s fails the test.
    CliRun run(const QStringList& args) {
        QProcess p;
        start(p, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(p.readAllStandardError()).trimmed()};
    }
};

TEST_F(Cli, ContractAndParcelCommands) {
    // KEY=VALUE arguments. The quotes in NUME1 are dropped and the name is stored in capitals; on
    // success the new IDCON is printed.
    const QStringList contract = {"contract", "add", "NRCON=12", "NRCPER=a", "DATACON=01.03.2015",
                                  "EXPIRA=01.03.2035", "NUME1=Popescu \"Ion\"", "NUME2=AGRO SRL",
                                  "JUD2=ALBA", "CNP1=1800101221144", "VALOARE=550.5"};
    CliRun r = run(contract);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1");
    auto c = ReadContract(*db, 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nume1, "POPESCU ION");
    EXPECT_EQ(c->tipcon, "ARENDA");  // the first contract's proposed type
    EXPECT_DOUBLE_EQ(c->valoare, 550.5);

    // A refused check: the balloon's text, exit 1, nothing written.
    r = run({"contract", "add", "NRCON=0", "TIPCON=ARENDA"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Problema ! NRCON: Numar de contract incorect!");
    // The same pair in an overlapping period asks; without --yes the answer is no.
    QStringList second = contract;
    second[2] = "NRCON=13";
    second << "TIPCON=ARENDA";
    r = run(second);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("Notificari: Mai exista acest CNP arendas la un contract activ!"))
        << r.err.toStdString();
    EXPECT_EQ(count("Contract"), 1);
    // `<<` appends --yes to `second` itself before the call, which answers yes to the question.
    r = run(second << "--yes");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "2");
    EXPECT_EQ(ReadContract(*db, 2)->jud2, "ALBA");  // the known lessee's county

    // The contract id is the positional argument; the new parcel id is printed.
    r = run({"parcel", "add", "1", "SUPRAF=1.5", "PARCNR=7", "TARLANR=3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1");
    auto p = ReadParcel(*db, 1);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->supu, 1.5);  // typing the area fills the usable area
    // A change touches only the keys given: SUPRAF stays 1.5, SUPU becomes 1.25, the culture is
    // stored in capitals, and the contract total still follows SUPRAF.
    r = run({"parcel", "change", "1", "SUPU=1.25", "CULTURA=grau"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    p = ReadParcel(*db, 1);
    EXPECT_DOUBLE_EQ(p->supraf, 1.5);
    EXPECT_DOUBLE_EQ(p->supu, 1.25);
    EXPECT_EQ(p->cultura, "GRAU");
    EXPECT_DOUBLE_EQ(*ReadContract(*db, 1)->supraft, 1.5);

    // The duplicate gets the next id, 3, and a copy of the source's single parcel.
    r = run({"contract", "duplicate", "1", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "3");
    EXPECT_EQ(count("Parcele", "IDCON = 3"), 1);

    // The duplicate and its source are the same active contract until one is changed.
    r = run({"contract", "change", "1", "OBS=nota"});
    // Refused without --yes because the duplicate holds the same active number; giving NRCPER=b
    // makes contract 1's number differ.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Problema ! NRCON: Mai exista un contract activ cu acelasi numar!");
    r = run({"contract", "change", "1", "OBS=nota", "NRCPER=b", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadContract(*db, 1)->obs, "nota");
    EXPECT_EQ(ReadContract(*db, 1)->nrcper, "B");

    // Deleting asks first, so without --yes nothing goes; with --yes the contract's parcels are
    // removed with it.
    r = run({"contract", "delete", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(count("Contract", "IDCON = 1"), 1);
    r = run({"contract", "delete", "1", "--yes"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(count("Contract", "IDCON = 1"), 0);
    EXPECT_EQ(count("Parcele", "IDCON = 1"), 0);

    // Calls that are wrong in themselves.
    EXPECT_EQ(run({"contract", "add", "SUPRAFT=5"}).code, 2);
    EXPECT_EQ(run({"contract", "add", "DATACON=2015-03-01"}).code, 2);
    EXPECT_EQ(run({"parcel", "delete"}).code, 2);
    EXPECT_EQ(run({"parcel", "delete", "404", "--yes"}).code, 1);

    // One log line for each successful write, in order. The refused calls above added none.
    EXPECT_EQ(logTexts(), QStringList({"Adaugare Contract Nr.12 / 01.03.2015, POPESCU ION.",
                                       "Adaugare Contract Nr.13 / 01.03.2015, POPESCU ION.",
                                       "Adaugare parcela la Contract Nr.12/A / 01.03.2015, POPESCU ION.",
                                       "Modificare parcela la Contract Nr.12 / 01.03.2015, POPESCU ION.",
                                       "Adaugare dublura la Contractul 12/A/01.03.2015.",
                                       "Modificare Contract Nr.12 / 01.03.2015, POPESCU ION.",
                                       "Stergere Contract Nr.12 / 01.03.2015, POPESCU ION."}));
}

TEST_F(Cli, FindContractsByNameOrCode) {
    // Contract 2's NRCPER holds a comma, and contract 3 has no expiry date and a name with double
    // quotes: the cases the CSV and JSON writers must escape.
    const auto put = [&](qint64 id, const QString& name, const QString& cnp) {
        Contract c;
        c.idcon = id;
        c.nrcon = 100 + id;
        c.nrcper = id == 2 ? "A,B" : "";
        c.datacon = QDate(2020, 3, 1);
        c.expira = id == 3 ? QDate() : QDate(2030, 3, 1);
        c.nume1 = name;
        c.cnp1 = cnp;
        c.nume2 = "AGRO SRL";
        putContract(c);
    };
    put(1, "TUDOR DAN", "1800101221144");
    put(2, "ŞERBAN ION", "1700202112233");
    put(3, "SERBU \"ANA\"", "");
    CliRun r = run({"contract", "find", "SERBAN"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // CSV with a header row and CRLF between lines. The comma field is quoted, dates are ISO, and
    // the search SERBAN finds ŞERBAN.
    EXPECT_EQ(r.out, "IDCON,NRCON,NRCPER,DATACON,EXPIRA,NUME1,CNP1,NUME2\r\n"
                     "2,102,\"A,B\",2020-03-01,2030-03-01,ŞERBAN ION,1700202112233,AGRO SRL");
    // The lowercase "serb" finds both names, sorted with SERBU first, and the missing expiry date
    // becomes a JSON null.
    r = run({"contract", "find", "serb", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 2) << r.out.toStdString();
    EXPECT_EQ(rows[0]["NUME1"].toString(), "SERBU \"ANA\"");  // S before Ş
    EXPECT_TRUE(rows[0]["EXPIRA"].isNull());
    EXPECT_EQ(rows[1]["NUME1"].toString(), "ŞERBAN ION");
    EXPECT_EQ(rows[1]["IDCON"].toInt(), 2);
    EXPECT_EQ(rows[1]["DATACON"].toString(), "2020-03-01");
    // Digits match the start of the CNP.
    r = run({"contract", "find", "18001"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("TUDOR DAN,1800101221144,AGRO SRL")) << r.out.toStdString();
    // No match still gives a valid, empty JSON array.
    EXPECT_EQ(run({"contract", "find", "--format", "json", "ZZZ"}).out, "[\n]");
    // Calls that are wrong in themselves.
    EXPECT_EQ(run({"contract", "find"}).code, 2);
    EXPECT_EQ(run({"contract", "find", " "}).code, 2);
    EXPECT_EQ(run({"contract", "find", "A", "B"}).code, 2);
    EXPECT_EQ(run({"contract", "find", "A", "--format", "xml"}).code, 2);
}

// Only the editor proposes the previous contract's names, codes and dates: a script that
// leaves a field out stores it empty, never a neighbour's CNP.
TEST_F(Cli, AddStartsFromEmptyFields) {
    // The lessee's older contract has another code, the largest one the lookup knows.
    Contract old;
    // The lessee's older contract supplies the lessee data looked up below. The TEMP settings hold
    // values the editor would propose, and the CLI must not use them.
    old.idcon = 1;
    old.tipcon = "ARENDA";
    old.nrcon = 3;
    old.datacon = QDate(2015, 3, 1);
    old.expira = QDate(2035, 3, 1);
    old.nume1 = "IONESCU DAN";
    old.nume2 = "AGRO SRL";
    old.cnp2 = "RO18547290";
    old.adresa2 = "Str. Garii 2";
    old.loc2 = "Lovrin";
    old.jud2 = "ARAD";
    putContract(old);
    for (const auto& [key, value] :
         QList<std::pair<QString, QString>>{{"DATACON", "01.03.2016"},
                                            {"EXPIRA", "01.03.2036"},
                                            {"NUME1", "POPESCU ION"},
                                            {"CNP1", "1800101221144"},
                                            {"NUME2", "AGRO SRL"},
                                            {"CNP2", "18547290"}})
        ASSERT_TRUE(WriteSetting("TEMP", key, value));

    // Nothing remembered fills the call: no names, and the period is today's, refused.
    CliRun r = run({"contract", "add", "NRCON=4", "TIPCON=ARENDA", "--yes"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Problema ! EXPIRA: Data Expirarii incorecta!");
    r = run({"contract", "add", "NRCON=4", "TIPCON=ARENDA", "DATACON=01.03.2016",
             "EXPIRA=01.03.2036", "--yes"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Problema ! NUME1: Nume incorect!");

    // A lessee name given in the call is looked up, as picking it in the editor does.
    const QStringList lessor = {"contract", "add", "TIPCON=ARENDA", "DATACON=01.03.2016",
                                "EXPIRA=01.03.2036", "NUME2=AGRO SRL", "--yes"};
    // Only CNP1 is given, yet CNP2 and JUD2 come from AGRO SRL's older contract (ARAD, not a
    // remembered value).
    r = run(lessor + QStringList{"NRCON=5", "NUME1=VASILE ANA", "CNP1=1800101221144"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto c = ReadContract(*db, r.out.toLongLong());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->cnp1, "1800101221144");
    EXPECT_EQ(c->cnp2, "RO18547290");
    EXPECT_EQ(c->jud2, "ARAD");

    // The next contract without a CNP stores none, though the editor would propose the last.
    r = run(lessor + QStringList{"NRCON=6", "NUME1=MARIN DAN"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    c = ReadContract(*db, r.out.toLongLong());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nume1, "MARIN DAN");
    EXPECT_EQ(c->cnp1, "");
    EXPECT_EQ(ReadSetting("TEMP", "CNP1"), "");
}

// Values as a clerk types them: the decimal comma read, a text longer than its column
// refused naming the column and its width, nothing written by a refused call.
TEST_F(Cli, TypedNumbersAndTextsLongerThanTheirColumns) {
    // VALOARE "1.234,5" is read as 1234.5: the point marks thousands and the comma marks decimals.
    const QStringList contract = {"contract", "add", "NRCON=12", "DATACON=01.03.2015",
                                  "EXPIRA=01.03.2035", "NUME2=AGRO SRL", "JUD2=ALBA",
                                  "TIPCON=ARENDA", "VALOARE=1.234,5"};
    // Exactly 40 letters fit NUME1's width and are stored whole.
    CliRun r = run(contract + QStringList{"NUME1=" + QString(40, 'A')});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadContract(*db, 1)->nume1, QString(40, 'A'));
    EXPECT_DOUBLE_EQ(ReadContract(*db, 1)->valoare, 1234.5);

    // The decimal comma works for parcels too; SUPU is filled from SUPRAF.
    r = run({"parcel", "add", "1", "SUPRAF=1,25", "PARCNR=7"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_DOUBLE_EQ(ReadParcel(*db, 1)->supraf, 1.25);
    EXPECT_DOUBLE_EQ(ReadParcel(*db, 1)->supu, 1.25);

    // Each refused call exits 1, prints nothing on standard output, and names the column's length
    // and width. CISERIA's blanks are trimmed before counting, leaving 5. "1.23,4" fails because a
    // thousands mark must be followed by three digits.
    const struct {
        const char* name;
        QStringList args;
        QString err;
    } refused[] = {
        {"a 41-letter lessor", contract + QStringList{"NRCON=13", "NUME1=" + QString(41, 'B')},
         "Problema ! NUME1: Text prea lung (41 caractere): coloana NUME1 tine cel mult 40."},
        {"a 33-letter type", {"contract", "change", "1", "TIPCON=" + QString(33, 'C')},
         "Problema ! TIPCON: Text prea lung (33 caractere): coloana TIPCON tine cel mult 32."},
        {"blanks are not counted, letters are",
         {"contract", "change", "1", "CISERIA=  ABCDE  "},
         "Problema ! CISERIA: Text prea lung (5 caractere): coloana CISERIA tine cel mult 4."},
        {"a parcel detail", {"parcel", "add", "1", "PARCDET=" + QString(21, 'D')},
         "Problema ! PARCDET: Text prea lung (21 caractere): coloana PARCDET tine cel mult 20."},
        {"thousands marks not in threes", {"parcel", "add", "1", "SUPRAF=1", "SUPU=1.23,4"},
         "Problema ! SUPU: Valoare incorecta!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
    // The data was written by other processes, so the session is reopened before counting. Only
    // the first contract and parcel must remain, with TIPCON untouched.
    reopen();
    EXPECT_EQ(count("Contract"), 1);
    EXPECT_EQ(count("Parcele"), 1);
    EXPECT_EQ(ReadContract(*db, 1)->tipcon, "ARENDA");
}

// One workstation's script: add a contract, then two parcels into it, 500 times.
struct Workstation {
    // Station number 1 or 2; nrcon() is number × 100000 + contract + 1, e.g. 100001 for station
    // 1's first contract. This keeps the numbers distinct across stations and lets the check
    // recover station and index.
    int number = 0;
    int contract = 0;  // contracts done
    int step = 0;      // 0 contract, 1 first parcel, 2 second parcel
    qint64 idcon = 0;
    QProcess process;
    QStringList failures;
    bool done = false;

    // Areas that differ by station and index. For station 1 and i = 10: first 0.5 + 1 = 1.5,
    // second 0.025 + 0.0001 = 0.0251. Four decimals are passed, so the sum can be checked to 1e-9.
    static double firstArea(int w, int i) { return 0.5 + (i % 9); }
    static double secondArea(int w, int i) { return 0.0125 * (w + 1) + 0.0001 * (i % 3); }
    qint64 nrcon() const { return qint64(number) * 100000 + contract + 1; }

    // Step 0 adds the contract. Steps 1 and 2 add parcels into the idcon the contract add printed,
    // and PARCNR contract*2+step keeps parcel numbers distinct within the station.
    QStringList nextCommand() const {
        if (step == 0)
            return {"contract", "add", "--yes", "TIPCON=ARENDA", "NRCON=" + QString::number(nrcon()),
                    "DATACON=01.01.2024", "EXPIRA=01.01.2034", "NUME1=STATIA " + QString::number(number),
                    "NUME2=AGRO SRL", "JUD2=ALBA"};
        const double area = step == 1 ? firstArea(number, contract) : secondArea(number, contract);
        return {"parcel", "add", QString::number(idcon), "--yes", "SUPRAF=" + QString::number(area, 'f', 4),
                "TARLANR=" + QString::number(number), "PARCNR=" + QString::number(contract * 2 + step)};
    }
};

TEST_F(Cli, TwoWorkstationsAddIntoOneFolder) {
    constexpr int kContracts = 500;
    // Both stations start at once. The loop polls each process for 2 ms, so their runs overlap in
    // the same data folder.
    Workstation w[2];
    for (int i = 0; i < 2; ++i) {
        w[i].number = i + 1;
        start(w[i].process, w[i].nextCommand());
    }
    QElapsedTimer clock;
    clock.start();
    while (!w[0].done || !w[1].done) {
        for (Workstation& s : w) {
            // On a failure, step has not moved yet, so nextCommand() still rebuilds the command
            // that failed; that station stops while the other finishes.
            if (s.done || !s.process.waitForFinished(2))
                continue;
            const QString out = QString::fromUtf8(s.process.readAllStandardOutput()).trimmed();
            if (s.process.exitCode() != 0) {
                s.failures << s.nextCommand().join(' ') + ": " +
                                  QString::fromUtf8(s.process.readAllStandardError());
                s.done = true;
                continue;
            }
            if (s.step == 0)
                s.idcon = out.toLongLong();
            // After the third command the cycle starts again with the next contract; after 500
            // contracts the station is done.
            if (++s.step == 3) {
                s.step = 0;
                if (++s.contract == kContracts) {
                    s.done = true;
                    continue;
                }
            }
            start(s.process, s.nextCommand());
        }
    }
    const qint64 ms = clock.elapsed();
    // 2 stations × 500 contracts × 3 commands = 3000 runs.
    std::printf("3000 tolvan-cli runs on two workstations: %lld ms (%.1f ms a run)\n",
                static_cast<long long>(ms), double(ms) / 3000);
    ASSERT_TRUE(w[0].failures.isEmpty()) << w[0].failures.join('\n').toStdString();
    ASSERT_TRUE(w[1].failures.isEmpty()) << w[1].failures.join('\n').toStdString();

    reopen();
    // Each contract has two parcels, and each of the three commands writes one log line, hence 2,
    // 4 and 6 per contract. The DISTINCT counts below prove no id was handed to both processes.
    EXPECT_EQ(count("Contract"), 2 * kContracts);
    EXPECT_EQ(count("Parcele"), 4 * kContracts);
    EXPECT_EQ(count("Log"), 6 * kContracts);
    auto distinct = db->query("SELECT COUNT(DISTINCT IDCON), (SELECT COUNT(DISTINCT IDPARC) FROM Parcele), "
                              "(SELECT COUNT(DISTINCT IDLOG) FROM Log) FROM Contract");
    ASSERT_TRUE(distinct);
    EXPECT_EQ(distinct->value(0, 0).toLongLong(), 2 * kContracts);
    EXPECT_EQ(distinct->value(0, 1).toLongLong(), 4 * kContracts);
    EXPECT_EQ(distinct->value(0, 2).toLongLong(), 6 * kContracts);

    auto contracts = ReadContracts(*db);
    ASSERT_TRUE(contracts);
    int wrong = 0;
    // Station and index are recovered from nrcon. The stored total must equal that contract's two
    // areas, and it must own exactly two parcels: a parcel attached to the other station's
    // contract or a lost total update shows here.
    for (const Contract& c : *contracts) {
        const int station = int(c.nrcon / 100000);
        const int i = int(c.nrcon % 100000) - 1;
        const double expected = Workstation::firstArea(station, i) + Workstation::secondArea(station, i);
        if (!c.supraft || std::abs(*c.supraft - expected) > 1e-9 ||
            count("Parcele", "IDCON = ?", {c.idcon}) != 2)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
