#pragma once
// What the editors' checks and the register's operations answer, shared by contracts and
// parcels; the change-log row and the written contract, which both kinds of operation touch.

#include "platform/dbase/database.h"

#include <QString>

#include <optional>

namespace tolvan {

// Answer of an editor's "&Memoreaza" checks.
struct CheckResult {
    enum Outcome {
        Accepted,  // every check passed; the record is ready to write
        Refused,   // a balloon "Problema !" with `message` next to `field`
        Declined,  // a question was answered other than "&Da"; the editor stays open
        Failed,    // a statement failed; `message` is the engine's error
    };
    Outcome outcome = Accepted;
    QString field;    // the editor's field name ("NrCon", "Expira", "Supraf", ...)
    QString message;  // the balloon's text, or the error

    bool accepted() const { return outcome == Accepted; }
    static CheckResult refuse(const QString& field, const QString& message) {
        return {Refused, field, message};
    }
    static CheckResult decline() { return {Declined, {}, {}}; }
    static CheckResult fail(const QString& error) { return {Failed, {}, error}; }
};

// Answer of a register operation.
struct OperationResult {
    enum Outcome {
        Done,       // written; `id` is the new or changed row's id
        Cancelled,  // the user answered other than "&Da"; nothing changed
        Failed,     // nothing changed; `error` says why
    };
    Outcome outcome = Done;
    qint64 id = 0;
    QString error;

    bool done() const { return outcome == Done; }
    static OperationResult ok(qint64 id) { return {Done, id, {}}; }
    static OperationResult cancel() { return {Cancelled, 0, {}}; }
    static OperationResult fail(const QString& error) { return {Failed, 0, error}; }
};

// Appends one row to Log on `db` (so it joins the caller's transaction): id from counter
// IDLOG, today's date, the time "HH:mm:ss", the action text cut to 120 characters and the
// operator name cut to 16.
dbase::Status AppendLogRow(dbase::Database& db, const QString& action);

// The data folder's written contract of `idcon` ("C" + id + ".rtf", found without regard
// to case); the path is returned whether or not the file exists.
QString WrittenContractPath(qint64 idcon);

// The value of a number entry field: empty text is 0; nullopt when the text is not a
// number (read as typed numbers are, text::readNumber), is negative where no minus is
// allowed, or has more integer digits than the field.
std::optional<double> EntryNumber(const QString& text, int integerDigits, bool allowMinus = false);

// A new id from the counter of that name (IDCON, IDPARC, IDLOG, IDPLATA), above every id
// of its table as `db` sees it (NextId); an error when the settings file cannot be locked,
// read or written or the counter is not a whole number.
dbase::Result<qint64> NewId(dbase::Database& db, const QString& counter);

}  // namespace tolvan
