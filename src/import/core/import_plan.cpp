/*
 * Turns a mapped spreadsheet into an ImportPlan without writing anything, then writes an accepted
 * plan in one transaction. Planner runs each row through the same ValidateContract and
 * ValidateParcel the editors use, with QuestionRecorder turning their questions into warnings. It
 * collects every problem with its sheet, row and heading instead of stopping at the first.
 * Contracts come either from one combined sheet, where consecutive rows with the same number, date
 * and lessor form one contract, or from a contracts sheet whose parcels sit on another sheet,
 * linked by IDCON or by number and date. CountImport and WriteImport then apply the choice between
 * skipping bad contracts and refusing the whole file.
 */
#include "import/core/import_plan.h"

#include "contracts/core/contract_operations.h"
#include "contracts/core/parcel_operations.h"
#include "datastore/core/changelog.h"
#include "datastore/core/ids.h"
#include "platform/text/collation.h"
#include "platform/text/dates.h"
#include "platform/text/numbers.h"
#include "startup/core/interaction.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

namespace tolvan {
namespace {

// Answers the editors' questions "Da" and keeps their texts, so a question becomes a
// warning of the row being checked; progress goes on to the installed window.
class QuestionRecorder : public SilentInteraction {
public:
    // Installs itself as the current interaction for its lifetime and puts the previous one back
    // when destroyed. Planner owns one, so the editors' prompts stay silent for the whole planning
    // run.
    QuestionRecorder() : m_previous(interaction()) { setInteraction(this); }
    ~QuestionRecorder() override { setInteraction(&m_previous); }
    // Every message text is recorded. A question offering Da is answered yes, so the editor goes
    // on as if the user had accepted; anything else is answered Ok.
    int message(const QString&, const QString& text, int buttons, int) override {
        m_questions << text.simplified();
        return (buttons & ButtonDa) ? ResultYes : ResultOk;
    }
    void progressShow(const QString& d, int m) override { m_previous.progressShow(d, m); }
    void progressStep() override { m_previous.progressStep(); }
    void progressSetPosition(int p) override { m_previous.progressSetPosition(p); }
    void progressHide() override { m_previous.progressHide(); }
    // Empties the list. Planner calls it before each validation to drop leftovers and after it to
    // turn the new texts into warnings.
    QStringList take() { return std::exchange(m_questions, {}); }

private:
    UserInteraction& m_previous;
    QStringList m_questions;
};

// Rounds to 4 decimals, for example 1.23456 -> 1.2346.
double round4(double v) { return std::round(v * 10000) / 10000; }

// One row of a mapped sheet.
struct RowView {
    const Sheet* sheet;
    const SheetLayout* layout;
    const SheetRow* row;

    // nullptr when the sheet has no such column or the row has no cell in it.
    const SheetCell* cell(const QString& column) const {
        const auto it = layout->columns.find(column);
        return it == layout->columns.end() ? nullptr : row->cell(*it);
    }
    QString text(const QString& column) const {
        const SheetCell* c = cell(column);
        return c ? c->text.trimmed() : QString();
    }
    bool has(const QString& column) const { return !text(column).isEmpty(); }
    // The sheet's heading as written, so problems name the column the user sees. Without a heading
    // it falls back to the register column name.
    QString heading(const QString& column) const {
        const auto it = layout->columns.find(column);
        return it == layout->columns.end() ? column : layout->headings.value(*it, column);
    }
    // The 1-based row number, as a spreadsheet shows it.
    int number() const { return row->row + 1; }
};

// A date cell: a date the program wrote, "dd.mm.yyyy", ISO "yyyy-mm-dd" or a day number.
// nullopt for a value that is none of these; an invalid date for an empty cell.
std::optional<QDate> cellDate(const SheetCell* c) {
    // The formats are tried in order: a date the spreadsheet already typed, then dd.mm.yyyy, then
    // ISO. ISO is accepted only when the first 10 characters are followed by nothing, "T" or a
    // space, so "yyyy-mm-dd hh:mm" passes.
    if (!c || c->text.trimmed().isEmpty())
        return QDate();
    if (c->date.isValid())
        return c->date;
    const QString t = c->text.trimmed();
    if (auto d = text::readDate(t))
        return *d;
    const QDate iso = QDate::fromString(t.left(10), Qt::ISODate);
    if (iso.isValid() && (t.size() == 10 || t[10] == QLatin1Char('T') || t[10] == QLatin1Char(' ')))
        return iso;
    // A numeric cell's own value is preferred; otherwise the text is parsed as a number and
    // converted with dateFromSerial.
    const auto serial = c->number ? c->number : text::parseNumber(t);
    if (serial) {
        const QDate d = dateFromSerial(*serial);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// A category as the file writes it ("arabil", "TEREN ARABIL") as the editor's list item.
QString categoryItem(const QString& typed) {
    // An exact folded match wins at once; otherwise a single list item that contains the typed
    // text is taken. If two items contain it, the text is returned unchanged, so the editor
    // refuses it and the problem lists the allowed values.
    const QString folded = text::foldForSearch(typed.simplified());
    if (folded.isEmpty())
        return typed;
    QString found;
    for (const QString& item : landCategories()) {
        const QString f = text::foldForSearch(item);
        if (f == folded)
            return item;
        if (f.contains(folded)) {
            if (!found.isEmpty())
                return typed;  // more than one: the check lists the allowed values
            found = item;
        }
    }
    return found.isEmpty() ? typed : found;
}

class Planner {
public:
    Planner(dbase::Database& db, const Spreadsheet& book, const QList<SheetLayout>& layouts,
            const QDate& today)
        : m_db(db), m_book(book), m_layouts(layouts), m_today(today) {}

    std::optional<dbase::Error> run(ImportPlan* plan);

private:
    void problem(const RowView& r, const QString& column, const QString& message,
                 ImportProblem::Severity severity = ImportProblem::Error) {
        // Records the heading as written and the cell's text, so the user can find the cell.
        m_plan->problems.append({severity, r.sheet->name, r.number(), r.heading(column),
                                 r.text(column), message});
    }
    void fileProblem(const QString& sheet, int row, const QString& message) {
        m_plan->problems.append({ImportProblem::Error, sheet, row, QString(), QString(), message});
    }
    void warnQuestions(const RowView& r, const QString& column) {
        for (const QString& q : m_questions.take())
            problem(r, column, q, ImportProblem::Warning);
    }
    // An editor's refusal as a problem of its column; a column of a fixed list also names the
    // values it allows.
    void refused(const RowView& r, const CheckResult& check, const QString& listColumn,
                 const QStringList& allowed) {
        // The refused field is matched upper-cased against the list column. For example, a refusal
        // on tipPlata becomes TIPPLATA and gets the list of payment units appended.
        const QString column = check.field.toUpper();
        QString message = check.message;
        if (column == listColumn)
            message += QStringLiteral(" Valori permise: ") + allowed.join(QStringLiteral(", ")) +
                       QLatin1Char('.');
        problem(r, column, message);
    }
    bool inMergedArea(const RowView& r) const;
    // The contract of row r, checked; false when it has a problem (listed).
    std::optional<dbase::Error> contract(const RowView& r, ImportedContract* out);
    std::optional<dbase::Error> parcel(const RowView& r, const ImportedContract& c, Parcel* out, bool* ok);
    QString contractKey(const RowView& r) const;
    std::optional<dbase::Error> finishContract(ImportedContract& c, const RowView& first);
    std::optional<dbase::Error> finishAll(const QList<RowView>& firstRows) {
        for (int i = 0; i < firstRows.size(); ++i)
            if (auto e = finishContract(m_plan->contracts[i], firstRows[i]))
                return e;
        return std::nullopt;
    }

    dbase::Database& m_db;
    const Spreadsheet& m_book;
    const QList<SheetLayout>& m_layouts;
    QDate m_today;
    ImportPlan* m_plan = nullptr;
    QuestionRecorder m_questions;
    ContractForm m_contractDefaults;
    ParcelForm m_parcelDefaults;
    QSet<QString> m_inRegister;           // number|date|lessor of the register's contracts
    QHash<QString, int> m_inFile;         // the same of the file's, with their row
    QHash<const ImportedContract*, std::optional<double>> m_declaredArea;
};

// True when the row lies within the row span of any merged area. Such rows are marked bad without
// validation, and run reports the merged areas themselves as file problems.
bool Planner::inMergedArea(const RowView& r) const {
    for (const MergedArea& m : r.sheet->merged)
        if (r.row->row >= m.firstRow && r.row->row <= m.lastRow)
            return true;
    return false;
}

// Number, date and folded lessor as the cells read. It is used only to group consecutive rows of a
// combined sheet; the duplicate check builds its own key from the validated record.
QString Planner::contractKey(const RowView& r) const {
    return r.text(QStringLiteral("NRCON")) + QLatin1Char('|') + r.text(QStringLiteral("DATACON")) +
           QLatin1Char('|') + text::foldForSearch(r.text(QStringLiteral("NUME1")).simplified());
}

std::optional<dbase::Error> Planner::contract(const RowView& r, ImportedContract* out) {
    out->sheet = r.sheet->name;
    out->row = r.number();
    ContractForm f = m_contractDefaults;
    const auto set = [&](QString& field, const char* column) {
        const QString t = r.text(QLatin1String(column));
        if (!t.isEmpty())
            field = t;
    };
    // ARENDA is the type unless the file has TIPCON. Every other field keeps the new-contract
    // default unless its cell is non-empty.
    f.tipCon = QStringLiteral("ARENDA");
    set(f.tipCon, "TIPCON");
    set(f.nrCon, "NRCON");
    set(f.nrcPer, "NRCPER");
    set(f.nrInreg, "NRINREG");
    set(f.nriPer, "NRIPER");
    set(f.nume1, "NUME1");
    set(f.cnp1, "CNP1");
    set(f.adresa1, "ADRESA1");
    set(f.loc1, "LOC1");
    set(f.jud1, "JUD1");
    set(f.mama, "MAMA");
    set(f.tata, "TATA");
    set(f.ciSeria, "CISERIA");
    set(f.ciNr, "CINR");
    set(f.ciPol, "CIPOL");
    set(f.actP, "ACTP");
    set(f.telefon, "TELEFON");
    set(f.email, "EMAIL");
    set(f.nume2, "NUME2");
    set(f.cnp2, "CNP2");
    set(f.adresa2, "ADRESA2");
    set(f.loc2, "LOC2");
    set(f.jud2, "JUD2");
    set(f.valoare, "VALOARE");
    set(f.tipPlata, "TIPPLATA");
    set(f.obs, "OBS");
    set(f.notificari, "NOTIFICARI");
    // Upper-casing the county and the payment unit before validation makes lower-case and capital
    // spellings give the same value.
    f.jud1 = f.jud1.toUpper();
    f.jud2 = f.jud2.toUpper();
    f.tipPlata = f.tipPlata.toUpper();
    bool ok = true;
    // All three dates are checked before giving up, so one row can report several bad dates.
    for (const char* column : {"DATACON", "EXPIRA", "DATAINREG"}) {
        const auto d = cellDate(r.cell(QLatin1String(column)));
        if (!d) {
            problem(r, QLatin1String(column),
                    QStringLiteral("Data incorecta: se asteapta zz.ll.aaaa, aaaa-ll-zz sau o data "
                                   "din foaia de calcul."));
            ok = false;
            continue;
        }
        // Picks the target from the column name: DATACON has "C" at index 4, EXPIRA starts with
        // "E", and DATAINREG is the remaining case.
        QDate& target = column[4] == 'C' ? f.dataCon : column[0] == 'E' ? f.expira : f.dataInreg;
        target = *d;
    }
    // A missing registration date takes the contract date.
    if (!f.dataInreg.isValid())
        f.dataInreg = f.dataCon;
    if (!r.has(QStringLiteral("NRCON"))) {
        problem(r, QStringLiteral("NRCON"), QStringLiteral("Lipseste numarul contractului."));
        ok = false;
    }
    // A row with bad cells, or one inside a merged area, is not validated, so no editor question
    // or refusal is added to its problems.
    if (!ok || inMergedArea(r)) {
        out->bad = true;
        return std::nullopt;
    }
    // Drops questions left from earlier rows, so only this validation's questions become warnings.
    m_questions.take();
    const ContractValidation v = ValidateContract(m_db, -1, f, m_today);
    // A Failed outcome aborts the whole plan with the check's message as its error. A refusal only
    // marks this row bad.
    if (v.check.outcome == CheckResult::Failed)
        return dbase::Error{QString(), -1, v.check.message};
    warnQuestions(r, QStringLiteral("NUME1"));
    if (!v.check.accepted()) {
        refused(r, v.check, QStringLiteral("TIPPLATA"), paymentUnits());
        out->bad = true;
        return std::nullopt;
    }
    out->record = v.record;
    // Built the same way as the m_inRegister keys in run, from the validated record rather than
    // from the raw cells.
    const QString key = QString::number(v.record.nrcon) + QLatin1Char('|') + dateText(v.record.datacon) +
                        QLatin1Char('|') + v.record.nume1;
    // A contract already in the register, or met earlier in the file, is marked bad. Only the
    // first occurrence in the file is remembered, so every later copy names that first row.
    if (m_inRegister.contains(key)) {
        problem(r, QStringLiteral("NRCON"),
                QStringLiteral("Contractul exista deja in registru (acelasi arendator, numar si data)."));
        out->bad = true;
    } else if (m_inFile.contains(key)) {
        problem(r, QStringLiteral("NRCON"),
                QStringLiteral("Contractul apare de doua ori in fisier (si pe randul %1).")
                    .arg(m_inFile.value(key)));
        out->bad = true;
    } else {
        m_inFile.insert(key, r.number());
    }
    return std::nullopt;
}

std::optional<dbase::Error> Planner::parcel(const RowView& r, const ImportedContract& c,
                                            Parcel* out, bool* ok) {
    ParcelForm f = m_parcelDefaults;
    const auto set = [&](QString& field, const char* column) {
        const QString t = r.text(QLatin1String(column));
        if (!t.isEmpty())
            field = t;
    };
    set(f.act, "ACT");
    set(f.tarlaDen, "TARLADEN");
    set(f.tarlaNr, "TARLANR");
    set(f.parcNr, "PARCNR");
    set(f.parcDet, "PARCDET");
    set(f.supraf, "SUPRAF");
    // The editor copies the area into the usable area; an area that is no number is the
    // area's problem, not the usable area's.
    if (text::readNumber(f.supraf))
        f.supu = f.supraf;
    set(f.supu, "SUPU");
    set(f.blocF, "BLOCF");
    set(f.cultura, "CULTURA");
    set(f.vecinN, "VECINN");
    set(f.vecinE, "VECINE");
    set(f.vecinS, "VECINS");
    set(f.vecinV, "VECINV");
    set(f.aparcNr, "APARCNR");
    set(f.acultNr, "ACULTNR");
    set(f.nrCad, "NRCAD");
    set(f.nrCadOld, "NRCADOLD");
    set(f.localit, "LOCALIT");
    set(f.siruta, "SIRUTA");
    // The category goes through categoryItem, so the file's spelling is mapped to the list item.
    if (r.has(QStringLiteral("CATEG")))
        f.categ = categoryItem(r.text(QStringLiteral("CATEG")));
    *ok = false;
    if (inMergedArea(r))
        return std::nullopt;
    m_questions.take();
    // The parcel is validated with its contract's contract date and expiry date.
    const ParcelValidation v = ValidateParcel(m_db, -1, f, c.record.datacon, c.record.expira);
    if (v.check.outcome == CheckResult::Failed)
        return dbase::Error{QString(), -1, v.check.message};
    // Questions are reported under PARCNR.
    warnQuestions(r, QStringLiteral("PARCNR"));
    if (!v.check.accepted()) {
        refused(r, v.check, QStringLiteral("CATEG"), landCategories());
        return std::nullopt;
    }
    *out = v.record;
    *ok = true;
    return std::nullopt;
}

// The contract's area column, when the file has one, against the sum of its parcels.
std::optional<dbase::Error> Planner::finishContract(ImportedContract& c, const RowView& first) {
    // Nothing is compared when the file has no SUPRAFT or the contract is bad. An unreadable value
    // is an error, while a difference after rounding both sides to 4 decimals is only a warning;
    // WriteImport stores the parcel sum as SUPRAFT in any case. Example: declared 2.5 against
    // parcels 1.2 + 1.25 warns and names 2.45.
    if (!first.has(QStringLiteral("SUPRAFT")) || c.bad)
        return std::nullopt;
    const auto declared = text::readNumber(first.text(QStringLiteral("SUPRAFT")));
    double sum = 0;
    for (const Parcel& p : c.parcels)
        sum += p.supraf;
    if (!declared)
        problem(first, QStringLiteral("SUPRAFT"), QStringLiteral("Valoare incorecta!"));
    else if (std::abs(round4(*declared) - round4(sum)) > 0.00005)
        problem(first, QStringLiteral("SUPRAFT"),
                QStringLiteral("Suprafata contractului difera de suma parcelelor (%1 ha).")
                    .arg(text::formatShortest(round4(sum), 4)),
                ImportProblem::Warning);
    return std::nullopt;
}

std::optional<dbase::Error> Planner::run(ImportPlan* plan) {
    m_plan = plan;
    auto contractDefaults = NewContractForm(m_db, m_today, false);
    if (!contractDefaults)
        return contractDefaults.error();
    m_contractDefaults = *contractDefaults;
    // The lessee is most often the importing business itself: its county is the one of the
    // administration settings unless the file says another.
    m_contractDefaults.jud2 = m_contractDefaults.jud1;
    m_contractDefaults.dataCon = m_contractDefaults.expira = m_contractDefaults.dataInreg = QDate();
    auto parcelDefaults = NewParcelForm(m_db);
    if (!parcelDefaults)
        return parcelDefaults.error();
    m_parcelDefaults = *parcelDefaults;
    // Collects every register contract's number, date and lessor for the duplicate check in
    // contract().
    auto existing = m_db.query(QStringLiteral("SELECT NRCON, DATACON, NUME1 FROM Contract"));
    if (!existing)
        return existing.error();
    for (int i = 0; i < existing->rowCount(); ++i)
        m_inRegister.insert(QString::number(existing->value(i, 0).toLongLong()) + QLatin1Char('|') +
                            dateText(existing->value(i, 1).toDate()) + QLatin1Char('|') +
                            existing->value(i, 2).toString());

    const SheetLayout* contracts = nullptr;
    const SheetLayout* parcels = nullptr;
    // Only the first contracts or combined sheet and the first parcels sheet are used. A hidden
    // sheet with rows gets a warning saying it is not imported.
    for (const SheetLayout& l : m_layouts) {
        const Sheet& s = m_book.sheets[l.sheet];
        if (s.hidden && !s.rows.isEmpty())
            m_plan->problems.append({ImportProblem::Warning, s.name, 0, {}, {},
                                     QStringLiteral("Foaia este ascunsa: nu se importa.")});
        if ((l.kind == SheetLayout::Contracts || l.kind == SheetLayout::Combined) && !contracts)
            contracts = &l;
        else if (l.kind == SheetLayout::Parcels && !parcels)
            parcels = &l;
    }
    // With no contracts sheet the plan holds one file problem and no contracts. This is returned
    // as a plan, not as an error.
    if (!contracts) {
        fileProblem(QString(), 0,
                    QStringLiteral("Nu am gasit o foaie vizibila cu titluri de coloane cunoscute "
                                   "(de exemplu \"Nume arendator\", \"Nr. contract\")."));
        return std::nullopt;
    }
    // Each merged area that ends below the heading row is reported with its cell range. The rows
    // inside it are also skipped through inMergedArea.
    const auto mergedProblems = [&](const SheetLayout& l) {
        const Sheet& s = m_book.sheets[l.sheet];
        for (const MergedArea& m : s.merged)
            if (m.lastRow > s.rows[l.headingRow].row)
                fileProblem(s.name, m.firstRow + 1,
                            QStringLiteral("Celule unite %1:%2: valoarea ar intra doar in prima "
                                           "celula; desfaceti-le inainte de import.")
                                .arg(cellReference(m.firstRow, m.firstColumn),
                                     cellReference(m.lastRow, m.lastColumn)));
    };
    mergedProblems(*contracts);
    // The parcels sheet is checked only when it will be read, that is, when the contracts sheet is
    // not combined.
    if (parcels && contracts->kind == SheetLayout::Contracts)
        mergedProblems(*parcels);

    const Sheet& cs = m_book.sheets[contracts->sheet];
    const int total = int(cs.rows.size());
    // One progress step per 100 rows: 250 rows give 250 / 100 + 1 = 3 steps.
    ProgressScope progress(QStringLiteral("Verific fisierul..."), total / 100 + 1);
    if (contracts->kind == SheetLayout::Combined) {
        // Consecutive rows with the same number, date and lessor are one contract.
        QString lastKey;
        std::optional<RowView> first;
        for (int i = contracts->headingRow + 1; i < total; ++i) {
            if (i % 100 == 0)
                progress.step();
            const RowView r{&cs, contracts, &cs.rows[i]};
            const QString key = contractKey(r);
            // A new key finishes the previous contract (its area check) and opens a new one from
            // this row, while a repeated key only counts another row. Repeats that are not
            // consecutive become separate contracts, and contract() reports them as duplicates in
            // the file.
            if (m_plan->contracts.isEmpty() || key != lastKey) {
                if (first)
                    if (auto e = finishContract(m_plan->contracts.last(), *first))
                        return e;
                m_plan->contracts.append(ImportedContract{});
                if (auto e = contract(r, &m_plan->contracts.last()))
                    return e;
                lastKey = key;
                first = r;
            } else {
                ++m_plan->contracts.last().rows;
            }
            ImportedContract& c = m_plan->contracts.last();
            // Once a contract is bad, its later rows are counted but not validated, and the first
            // refused parcel marks the whole contract bad.
            if (c.bad)
                continue;
            Parcel p;
            bool ok = false;
            if (auto e = parcel(r, c, &p, &ok))
                return e;
            if (ok)
                c.parcels.append(p);
            else
                c.bad = true;
        }
        // The last group has no following row to finish it, so it is finished here.
        if (first && !m_plan->contracts.isEmpty())
            if (auto e = finishContract(m_plan->contracts.last(), *first))
                return e;
        return std::nullopt;
    }

    // A contracts sheet, and its parcels on another sheet tied by the file's own contract
    // number column (IDCON) or by contract number and date.
    QList<RowView> firstRows;
    // Each row of a contracts sheet is one contract. firstRows stays index-aligned with
    // plan.contracts for the linking and for finishAll.
    for (int i = contracts->headingRow + 1; i < total; ++i) {
        if (i % 100 == 0)
            progress.step();
        const RowView r{&cs, contracts, &cs.rows[i]};
        m_plan->contracts.append(ImportedContract{});
        if (auto e = contract(r, &m_plan->contracts.last()))
            return e;
        firstRows.append(r);
    }
    // Without a parcels sheet the contracts keep no parcels, and only the area check runs.
    if (!parcels)
        return finishAll(firstRows);
    const Sheet& ps = m_book.sheets[parcels->sheet];
    // IDCON links the sheets only when both have it. Otherwise the link is number plus date, with
    // the date turned into dateText when it reads as a date, so a date cell and the same date
    // typed as text give the same key.
    const bool byId = contracts->columns.contains(QStringLiteral("IDCON")) &&
                      parcels->columns.contains(QStringLiteral("IDCON"));
    const auto linkKey = [&](const RowView& r) {
        if (byId)
            return r.text(QStringLiteral("IDCON"));
        const auto d = cellDate(r.cell(QStringLiteral("DATACON")));
        return r.text(QStringLiteral("NRCON")) + QLatin1Char('|') +
               (d && d->isValid() ? dateText(*d) : r.text(QStringLiteral("DATACON")));
    };
    QHash<QString, int> byKey;  // link key -> contract index; -1 when two contracts share it
    for (int i = 0; i < firstRows.size(); ++i) {
        const QString k = linkKey(firstRows[i]);
        // A key seen twice becomes -1, so parcels naming it are refused as ambiguous and given to
        // neither contract. Bad contracts still take part in the linking.
        byKey.insert(k, byKey.contains(k) ? -1 : i);
    }
    for (int i = parcels->headingRow + 1; i < ps.rows.size(); ++i) {
        const RowView r{&ps, parcels, &ps.rows[i]};
        // -2 means no contract has the key. Both negative results count as loose rows, which
        // CountImport adds to the skipped count.
        const int at = byKey.value(linkKey(r), -2);
        const QString column = byId ? QStringLiteral("IDCON") : QStringLiteral("NRCON");
        if (at < 0)
            ++m_plan->looseRows;
        if (at == -2) {
            problem(r, column, QStringLiteral("Parcela nu are contract in foaia \"%1\".").arg(cs.name));
            continue;
        }
        if (at == -1) {
            problem(r, column,
                    QStringLiteral("Mai multe contracte din foaia \"%1\" au acest numar si aceasta data.")
                        .arg(cs.name));
            continue;
        }
        ImportedContract& c = m_plan->contracts[at];
        // Every parcel row given to the contract is counted, including those after it turned bad,
        // so CountImport can report them as skipped.
        ++c.rows;
        if (c.bad)
            continue;
        Parcel p;
        bool ok = false;
        if (auto e = parcel(r, c, &p, &ok))
            return e;
        if (ok)
            c.parcels.append(p);
        else
            c.bad = true;
    }
    return finishAll(firstRows);
}

}  // namespace

int ImportPlan::errorCount() const {
    return int(std::count_if(problems.begin(), problems.end(),
                             [](const ImportProblem& p) { return p.severity == ImportProblem::Error; }));
}

// Every problem that is not an Error counts as a warning.
int ImportPlan::warningCount() const { return int(problems.size()) - errorCount(); }

dbase::Result<ImportPlan> PrepareImport(dbase::Database& db, const Spreadsheet& book,
                                        const QList<SheetLayout>& layouts, const QString& file,
                                        const QDate& today) {
    ImportPlan plan;
    plan.file = file;
    Planner planner(db, book, layouts, today);
    if (auto e = planner.run(&plan))
        return *e;
    return plan;
}

// When bad contracts are not skipped and any error exists, nothing is written and the rows of
// every contract count as skipped. Otherwise a bad contract adds its rows to the skipped count,
// and a good one adds one contract and its parcels. Example: good contracts with 2 and 3 parcels,
// a bad one with rows = 4 and 1 loose row give 2 contracts, 5 parcels and 5 skipped.
ImportCounts CountImport(const ImportPlan& plan, bool skipBad) {
    ImportCounts n;
    const bool stopped = !skipBad && plan.errorCount() > 0;
    for (const ImportedContract& c : plan.contracts) {
        if (c.bad || stopped) {
            n.skipped += c.rows;
            continue;
        }
        ++n.contracts;
        n.parcels += int(c.parcels.size());
    }
    n.skipped += plan.looseRows;
    return n;
}

dbase::Result<ImportCounts> WriteImport(dbase::Database& db, const ImportPlan& plan, bool skipBad) {
    const ImportCounts n = CountImport(plan, skipBad);
    // With errors and no skipping, nothing is written and the error count is returned in the
    // error.
    if (!skipBad && plan.errorCount() > 0)
        return dbase::Error{plan.file, -1,
                            QStringLiteral("Fisierul are %1 probleme: nu am importat nimic.")
                                .arg(plan.errorCount())};
    // With no good contract nothing is written, not even the log.
    if (n.contracts == 0)
        return n;
    // Ids come as one block per table for the counted totals and are handed out in file order,
    // contract by contract.
    auto contractId = NextId(db, QStringLiteral("Contract"), QStringLiteral("IDCON"), n.contracts);
    if (!contractId)
        return contractId.error();
    qint64 parcelId = 0;
    if (n.parcels > 0) {
        auto first = NextId(db, QStringLiteral("Parcele"), QStringLiteral("IDPARC"), n.parcels);
        if (!first)
            return first.error();
        parcelId = *first;
    }
    QStringList log;
    log.reserve(n.contracts + 1);
    ProgressScope progress(QStringLiteral("Import..."), n.contracts / 100 + 1);
    // The inserts and the log share one transaction; any failure returns before commit.
    dbase::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    qint64 id = *contractId;
    int written = 0;
    for (const ImportedContract& ic : plan.contracts) {
        if (ic.bad)
            continue;
        Contract c = ic.record;
        c.idcon = id++;
        double area = 0;
        for (const Parcel& p : ic.parcels)
            area += p.supraf;
        // SUPRAFT is stored as the parcels' sum rounded to 4 decimals, whatever the file declared,
        // and the file field is cleared.
        c.supraft = round4(area);
        c.fisier.clear();
        if (auto s = InsertContractRow(db, c); !s)
            return s.error();
        for (Parcel p : ic.parcels) {
            p.idcon = c.idcon;
            p.idparc = parcelId++;
            if (auto s = InsertParcelRow(db, p); !s)
                return s.error();
        }
        // One log line per contract, followed by a summary line naming the file and the totals.
        log << ContractLogText(QStringLiteral("Adaugare Contract Nr."), c);
        if (++written % 100 == 0)
            progress.step();
    }
    log << QStringLiteral("Import din %1: %2 contracte, %3 parcele.")
               .arg(QFileInfo(plan.file).fileName())
               .arg(n.contracts)
               .arg(n.parcels);
    if (auto s = LogActions(db, log); !s)
        return s.error();
    if (auto s = tx.commit(); !s)
        return s.error();
    return n;
}

}  // namespace tolvan
