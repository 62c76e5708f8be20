// The four shipped templates filled with sample values the way the documents fill them:
// every placeholder gets its value, the output stays well-formed RTF, and the office suite
// reads it as the document it should be (checked through its PDF text).
//
// Set TOLVAN_KEEP_DOCUMENTS to a folder to keep the filled .rtf and .pdf files for a look.

#include "contracts/core/rtf_replace.h"
#include "contracts/core/rtf_rows.h"
#include "startup/core/helpers.h"

#include "contracts/rtf/rtf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvan {
namespace {

using test::readFile;

// Templates come from the source tree named by TOLVAN_SOURCE_DIR; when the variable is unset the
// path starts at "/src".
QString shippedTemplate(const QString& name) {
    return qEnvironmentVariable("TOLVAN_SOURCE_DIR") + "/src/resources/templates/" + name;
}

// A plain text row for the tests; a default Parcel has every field empty, which the unused rows
// rely on.
struct Parcel {
    QString tarlaDen, tarlaNr, parcNr, parcDet, categ, supraf, vecinN, vecinE, vecinS, vecinV;
};

// Letters outside Latin-1, so filling must produce RTF Unicode escapes; the well-formed test below
// expects one for the lessor's name.
const QString kLessor = QString::fromUtf8("POPESCU \u015eTEFAN");
const QString kLocality = QString::fromUtf8("T\u00e2rgu Frumos");

// Three parcels; the second has no detail part, so its number prints without a slash.
const QList<Parcel> kParcels = {
    {"La Lunca", "T12", "P5", "2", "A", "1.5", "DRUM", "IONESCU V.", "CANAL", "POP M."},
    {"Dealul Mare", "T13", "P41", "", "A", "2", "T13/P40", "T13/P42", "DE 120", "HCL 7"},
    {"Valea Seaca", "T14", "P7", "1", "F", "0.75", "PADURE", "T14/P8", "DRUM", "T14/P6"},
};

// The registration a written contract makes, for a lease or a use agreement.
void registerContract(RtfFiller& rtf, bool lease) {
    // Each name gets square brackets to form its placeholder, e.g. NRCON becomes [NRCON]. Empty
    // values check that a placeholder can be cleared. The braces in ADRESA2 are RTF group
    // characters and must come out as parentheses.
    const QList<std::pair<QString, QString>> contract = {
        {"IDCON", "17"},
        {"TIPCON", lease ? "ARENDA" : "UTILIZARE"},
        {"NRCON", "12"},
        {"DATACON", "01.03.2015"},
        {"NRCPER", ""},
        {"NRINREG", "345"},
        {"DATAINREG", "05.03.2015"},
        {"NRIPER", ""},
        {"EXPIRA", "01.03.2020"},
        {"NUME1", kLessor},
        {"CNP1", "1850312226665"},
        {"ADRESA1", "Str. Morii nr. 4"},
        {"LOC1", kLocality},
        {"JUD1", "IASI"},
        {"MAMA", "MARIA"},
        {"TATA", "ION"},
        {"CISERIA", "MX"},
        {"CINR", "123456"},
        {"CIPOL", "SPCLEP Targu Frumos"},
        {"ACTP", "titlul de proprietate nr. 1234/1995"},
        {"TELEFON", ""},
        {"EMAIL", ""},
        {"NOTIFICARI", ""},
        {"NUME2", "SC AGROSERV SRL"},
        {"CNP2", "RO1234567"},
        {"SUPRAFT", "4.25"},
        {"VALOARE", "1000"},
        {"TIPPLATA",
         "lei/ha sau in produse \u00een echivalentul acestei sume la pretul pietei, "
         "in functie de anul productiv"},
        {"OBS", ""},
        {"FISIER", ""},
        {"ADRESA2", "Str. Garii {bloc A} nr. 2"},
        {"LOC2", "Podu Iloaiei"},
        {"JUD2", "IASI"}};
    for (const auto& [name, value] : contract) rtf.AddReplacement('[' + name + ']', value);
    // Registers each parcel column with suffixes 1 to 80, e.g. [TARLANR1] to [TARLANR80]. The
    // first three suffixes get real values; the rest get a single space, so no placeholder text
    // survives and those rows print blank.
    for (int k = 1; k <= 80; ++k) {
        const bool real = k <= kParcels.size();
        const Parcel p = real ? kParcels[k - 1] : Parcel{};
        const QString n = QString::number(k);
        auto add = [&](const char* column, const QString& value) {
            rtf.AddReplacement('[' + QString::fromLatin1(column) + n + ']', real ? value : " ");
        };
        // Only real rows get a number such as "1."; unlike the other columns, no space is
        // registered for the unused ones.
        if (real)
            rtf.AddReplacement("[N" + n + ']', n + '.');
        add("IDCON", "17");
        add("IDPARC", QString::number(100 + k));
        add("TARLADEN", p.tarlaDen);
        add("TARLANR", p.tarlaNr);
        add("PARCNR", p.parcNr);
        // A detail of "2" becomes "/2", so the row reads "P5/2". An empty detail becomes a space,
        // giving "P41 A" in the PDF check.
        add("PARCDET", p.parcDet.isEmpty() ? " " : '/' + p.parcDet);
        add("CATEG", p.categ);
        add("SUPRAF", p.supraf);
        add("VECINN", p.vecinN);
        add("VECINE", p.vecinE);
        add("VECINS", p.vecinS);
        add("VECINV", p.vecinV);
        add("ACT", "TP 1234/1995");
        // NRCRT is registered only for unused rows, as a space.
        if (!real)
            add("NRCRT", " ");
    }
    rtf.AddReplacement("[DATAN1]", "12.03.1985");
    rtf.AddReplacement("[DL]", "Dl.");
    rtf.AddReplacement("[SUBSEMNAT]", "Subsemnatul");
    // The duration is written as the digit and, in parentheses, its words from NumberToWords; the
    // PDF check expects "5 (cinci) ani".
    rtf.AddReplacement("[DURATA]", "5 (" + NumberToWords("5", 1) + ") ani");
}

// Uses only the first parcel. NRPARC joins number and detail as "P5/2", and PRETL carries 25000 in
// words for the PDF check.
void registerSaleRequest(RtfFiller& rtf) {
    const Parcel& p = kParcels[0];
    const QList<std::pair<QString, QString>> values = {{"JUDET", "Iasi"},
                                                       {"LOCALIT", kLocality},
                                                       {"LOC1", kLocality},
                                                       {"JUD1", "IASI"},
                                                       {"ADRESA1", "Str. Morii nr. 4"},
                                                       {"PRIMARIA", "U.A.T. " + kLocality},
                                                       {"NUME1", kLessor},
                                                       {"CNP1", "1850312226665"},
                                                       {"CISERIA", "MX"},
                                                       {"CINR", "123456"},
                                                       {"CIPOL", "SPCLEP Targu Frumos"},
                                                       {"DATAN", "12.03.1985"},
                                                       {"NUME2", "SC AGROSERV SRL"},
                                                       {"SUPRAF", p.supraf},
                                                       {"NRCAD", "60123"},
                                                       {"NRCADOLD", ""},
                                                       {"DATAC", "16.12.2026"},
                                                       {"NRTARLA", p.tarlaNr},
                                                       {"NRPARC", p.parcNr + '/' + p.parcDet},
                                                       {"CATEG", p.categ},
                                                       {"TARLA", p.tarlaDen},
                                                       {"VECINN", p.vecinN},
                                                       {"VECINE", p.vecinE},
                                                       {"VECINS", p.vecinS},
                                                       {"VECINV", p.vecinV},
                                                       {"PRET", "25000"},
                                                       {"PRETL", AmountInWords("25000")}};
    for (const auto& [name, value] : values) rtf.AddReplacement('[' + name + ']', value);
}

// PLATA has a fractional part, 1234.5, so SUMALITERE must carry the bani in words, checked later
// as "cincizeci bani".
void registerPaymentOrder(RtfFiller& rtf) {
    const QList<std::pair<QString, QString>> values = {
        {"ARENDAS", "SC AGROSERV SRL"},
        {"NRP", "58"},
        {"DATAP", "15.11.2024"},
        {"ARENDATOR", kLessor},
        {"CNP", "1850312226665"},
        {"PLATA", "1234.5"},
        {"SCOP", "Arenda aferenta anului 2024, conform contract nr.12/01.03.2015"},
        {"SERIA", "MX"},
        {"NUMARA", "123456"},
        {"SUMALITERE", AmountInWords("1234.5")}};
    for (const auto& [name, value] : values) rtf.AddReplacement('[' + name + ']', value);
}

// Each test gets its own temporary folder for the row copy, the filled documents and the office
// suite profile.
class ShippedTemplates : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Fills one template; `parcels` > 0 first repeats the parcel row in a private copy.
    QString fill(const QString& templ, const QString& out, int parcels,
                 void (*registerAll)(RtfFiller&)) {
        // A name containing a slash is used as a full path, as the resaved template is; a bare
        // name is looked up among the shipped templates.
        QString source = templ.contains('/') ? templ : shippedTemplate(templ);
        if (parcels > 0) {
            // The copy always has the same name and is removed first, because QFile::copy does not
            // overwrite; each fill with parcels replaces the previous copy.
            const QString copy = dir.filePath("ModCon0.rtf");
            QFile::remove(copy);
            EXPECT_TRUE(QFile::copy(source, copy));
            RtfError error;
            // The row tagged [N*] is repeated parcels − 1 times, so three parcels add two rows to
            // the one the template already has.
            EXPECT_TRUE(ReplicateRtfRows(copy, "[N*]", parcels - 1, &error))
                << error.text().toStdString();
            source = copy;
        }
        RtfFiller rtf;
        // The filler is driven in this sequence: source and destination, BeginDocument, the
        // registrations, WriteBody, then FinishDocument.
        rtf.setRTFSursa(source);
        rtf.setRTFDest(dir.filePath(out + ".rtf"));
        EXPECT_TRUE(rtf.BeginDocument()) << rtf.lastError().text().toStdString();
        registerAll(rtf);
        EXPECT_TRUE(rtf.WriteBody());
        EXPECT_TRUE(rtf.FinishDocument());
        return rtf.RTFDest();
    }

    // Writes C17 (lease) and C18 (use agreement), each with three parcel rows, then COF0 and DP0,
    // all into the same folder.
    QString fillAll() {
        fill("ModCon3.rtf", "C17", 3, [](RtfFiller& r) { registerContract(r, true); });
        fill("ModCon4.rtf", "C18", 3, [](RtfFiller& r) { registerContract(r, false); });
        fill("COf.rtf", "COF0", 0, registerSaleRequest);
        fill("DispPlata.rtf", "DP0", 0, registerPaymentOrder);
        return dir.path();
    }
};

// Base names of the fillAll outputs that both tests check.
const QStringList kOutputs = {"C17", "C18", "COF0", "DP0"};

// Runs the suite headless with its user profile inside the temporary folder. The exit code is
// ignored: it returns stderr for failure messages, or a fixed text on timeout, and callers check
// for the output files instead.
QString runSoffice(const QString& profile, const QString& format, const QString& outDir,
                   const QStringList& files) {
    QProcess soffice;
    soffice.start("soffice", QStringList{"-env:UserInstallation=file://" + profile, "--headless",
                                         "--convert-to", format, "--outdir", outDir} +
                                 files);
    // 240000 ms, four minutes, covers the whole batch of files in one call.
    if (!soffice.waitForFinished(240000))
        return "soffice did not finish";
    return QString::fromLocal8Bit(soffice.readAllStandardError());
}

TEST_F(ShippedTemplates, EveryPlaceholderFilledAndTheRtfWellFormed) {
    fillAll();
    // Anything still shaped like [NAME] or [N*] after filling is a placeholder that was missed;
    // the first leftover is printed.
    static const QRegularExpression placeholder(R"(\[[A-Za-z][A-Za-z0-9*]*\])");
    for (const QString& name : kOutputs) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray rtf = readFile(dir.filePath(name + ".rtf"));
        ASSERT_FALSE(rtf.isEmpty());
        EXPECT_TRUE(RtfTemplate::parse(rtf, name));
        // fromLatin1 maps each byte to one character, so the regex runs over the raw RTF bytes.
        const auto left = placeholder.match(QString::fromLatin1(rtf));
        EXPECT_FALSE(left.hasMatch()) << left.captured(0).toStdString();
    }
    const QByteArray contract = readFile(dir.filePath("C17.rtf"));
    // Proves the braces of ADRESA2 were turned into parentheses rather than left as RTF groups.
    EXPECT_TRUE(contract.contains("Str. Garii (bloc A) nr. 2"));
    EXPECT_TRUE(contract.contains("POPESCU {\\uc1\\u350\\'aa}TEFAN"));
}

// The text the office suite reads from each document, or a skip reason.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    // A timeout or a nonzero exit gives an empty string, which the caller fails on.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// True when every part occurs in `text`, each after the one before.
bool inOrder(const QString& text, const QStringList& parts) {
    // Each search starts where the previous match ended, so for parts "T12", "T13" the second must
    // begin after the first one ends.
    qsizetype at = 0;
    for (const QString& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

TEST_F(ShippedTemplates, OfficeSuiteReadsTheDocuments) {
    // Skips rather than fails when either external tool is absent.
    if (QStandardPaths::findExecutable("soffice").isEmpty() ||
        QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "soffice or pdftotext is not installed";
    fillAll();
    const QString profile = dir.filePath("profile");
    // The lease contract as the office suite saves it after a user's edit: its tables carry
    // no row tags, its fonts are declared Western.
    const QString saved = dir.filePath("saved");
    // Passes the shipped lease template through the suite into saved/, producing a version without
    // \irow tags; it is then filled as C19 to check that row repetition copes with it.
    const QString said =
        runSoffice(profile, "rtf:Rich Text Format", saved, {shippedTemplate("ModCon3.rtf")});
    ASSERT_TRUE(QFile::exists(saved + "/ModCon3.rtf")) << said.toStdString();
    ASSERT_FALSE(readFile(saved + "/ModCon3.rtf").contains("\\irow"));
    // A full path, so fill takes it as is instead of looking among the shipped templates.
    fill(saved + "/ModCon3.rtf", "C19", 3, [](RtfFiller& r) { registerContract(r, true); });

    const QStringList outputs = kOutputs + QStringList{"C19"};
    QStringList files;
    for (const QString& name : outputs) files << dir.filePath(name + ".rtf");
    // All five documents are converted in one call; a missing PDF is reported with this output.
    const QString converted = runSoffice(profile, "pdf", dir.path(), files);

    QHash<QString, QString> text;
    for (const QString& name : outputs) {
        const QString pdf = dir.filePath(name + ".pdf");
        ASSERT_TRUE(QFile::exists(pdf))
            << name.toStdString() << ": no PDF; soffice said " << converted.toStdString();
        // simplified collapses the layout's runs of spaces and line breaks into single spaces, so
        // the checks can use single-spaced phrases.
        text[name] = pdfText(pdf).simplified();
        ASSERT_FALSE(text[name].isEmpty()) << name.toStdString();
    }
    // Old copies are removed first, since QFile::copy does not overwrite.
    if (const QString keep = qEnvironmentVariable("TOLVAN_KEEP_DOCUMENTS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& name : outputs)
            for (const char* ext : {".rtf", ".pdf"}) {
                QFile::remove(keep + '/' + name + ext);
                QFile::copy(dir.filePath(name + ext), keep + '/' + name + ext);
            }
    }

    const QString lessor = QString::fromUtf8("POPESCU \u015eTEFAN");
    const QString& c = text["C17"];
    EXPECT_TRUE(inOrder(c, {"CONTRACT DE ARENDARE", "Nr. 12 din 01.03.2015"})) << c.toStdString();
    EXPECT_TRUE(c.contains("sub nr. 345 din data 05.03.2015"));
    EXPECT_TRUE(c.contains("Dl. " + lessor + ", nascut(a) la data de 12.03.1985"));
    EXPECT_TRUE(c.contains(QString::fromUtf8("domiciliat(a) in T\u00e2rgu Frumos, Str. Morii")));
    EXPECT_TRUE(c.contains("Str. Garii (bloc A) nr. 2"));
    // Three numbered parcel rows in order, then the total.
    EXPECT_TRUE(inOrder(c, {"1. T12 P5/2 A 1.5 TP 1234/1995", "2. T13 P41 A 2 TP 1234/1995",
                            "3. T14 P7/1 F 0.75 TP 1234/1995", "TOTAL 4.25"}))
        << c.toStdString();
    // The neighbours of the first parcel, in the N, E, S order they were registered.
    EXPECT_TRUE(c.contains("N:DRUM; E:IONESCU V.; S:CANAL;"));
    EXPECT_TRUE(
        c.contains("pe o durata de 5 (cinci) ani, incepand cu data de 01.03.2015 pana "
                   "la data de 01.03.2020"));
    EXPECT_TRUE(
        c.contains(QString::fromUtf8("Arenda se stabileste la 1000 lei/ha sau in "
                                     "produse \u00een echivalentul acestei sume")));
    // The signature block: both role headings, then the lessee, then the lessor.
    EXPECT_TRUE(inOrder(c, {"ARENDAS,", "ARENDATOR,", "SC AGROSERV SRL", lessor}));

    const QString& e = text["C19"];
    // The resaved template must fill the same as the shipped one, rows and total included.
    EXPECT_TRUE(e.contains("Dl. " + lessor + ", nascut(a)")) << e.toStdString();
    EXPECT_TRUE(inOrder(e, {"1. T12 P5/2 A 1.5 TP 1234/1995", "2. T13 P41 A 2 TP 1234/1995",
                            "3. T14 P7/1 F 0.75 TP 1234/1995", "TOTAL 4.25"}))
        << e.toStdString();

    const QString& u = text["C18"];
    EXPECT_TRUE(inOrder(u, {"ACORD DE UTILIZARE", "Nr. 12 din 01.03.2015", "Subsemnatul " + lessor,
                            "judetul IASI", "T12", "T13", "T14", "TOTAL", "4.25"}))
        << u.toStdString();

    const QString& s = text["COF0"];
    // The city appears in capitals in the PDF text although the registered value is mixed case.
    EXPECT_TRUE(inOrder(
        s, {QString::fromUtf8("PRIMARIA U.A.T. T\u00c2RGU FRUMOS"), "JUDETUL IASI", "CERERE"}))
        << s.toStdString();
    EXPECT_TRUE(s.contains("Subsemnatul/Subsemnata " + lessor + ", CNP 1850312226665"));
    EXPECT_TRUE(inOrder(s, {"La Lunca", "T12", "P5/2", "60123 (..........)", "A", "1.5", "25000"}));
    // The price must be followed by its words from AmountInWords, in parentheses.
    EXPECT_TRUE(s.contains("25000 lei (douazecisicincimii lei si zero bani)"));
    EXPECT_TRUE(s.contains("Data: 16.12.2026"));

    const QString& d = text["DP0"];
    // The payment order's fields in page order, the fractional amount both in digits and in words.
    EXPECT_TRUE(inOrder(d, {"Unitatea: SC AGROSERV SRL", "DISPOZITIE DE PLATA",
                            "Nr. 58 din data 15.11.2024", "Numele si prenumele", lessor,
                            "Cod numeric personal 1850312226665", "seria MX nr. 123456",
                            "1234.5 lei", "unamiidouasutetreizecisipatru lei si cincizeci bani",
                            "Arenda aferenta anului 2024, conform contract nr.12/01.03.2015"}))
        << d.toStdString();
}

}  // namespace
}  // namespace tolvan
