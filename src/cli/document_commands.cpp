// print contract, export nominal|contracts|parcels|areacheck: the register's documents and
// workbooks written to files for scripts. Nothing is opened.

#include "admin/core/administration.h"
#include "cli/command.h"
#include "contracts/core/contract_documents.h"
#include "contracts/core/register.h"
#include "platform/dbase/database.h"
#include "platform/xls/workbook.h"
#include "reports/core/contract_exports.h"
#include "reports/core/data_check_reports.h"
#include "reports/core/detailrow.h"
#include "startup/core/appstate.h"

#include <memory>

namespace tolvan::cli {
namespace {

// Same as openRegister but for the three tables the documents read; Plati2 is not required here.
std::unique_ptr<dbase::Database> openDataFolder() {
    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        err() << db.error().text() << Qt::endl;
        return nullptr;
    }
    for (const char* table : {"Contract", "Parcele", "Log"}) {
        if (!(*db)->hasTable(QLatin1String(table))) {
            err() << appState().dataFolder << ": lipseste tabela " << table << Qt::endl;
            return nullptr;
        }
    }
    return std::move(*db);
}

bool parseId(const QString& text, qint64& id) {
    bool ok = false;
    id = text.toLongLong(&ok);
    // Accepts only a whole number of zero or more; "abc" and "-3" both fail.
    return ok && id >= 0;
}

int report(const DocumentResult& r) {
    if (!r.ok()) {
        err() << r.error << Qt::endl;
        return ExitRefused;
    }
    // Prints the written file's path so a script can pick it up.
    out() << r.path << "\n";
    return ExitOk;
}

int print(const QStringList& a) {
    // A subject added by another file, such as "print payment", gets the words after it; otherwise
    // only "print contract ID" is accepted.
    if (!a.isEmpty())
        if (const Subcommand* s = findSubcommand(QStringLiteral("print"), a[0]))
            return s->run(a.mid(1));
    qint64 id = 0;
    if (a.size() != 2 || a[0] != QLatin1String("contract") || !parseId(a[1], id))
        return usageError(QStringLiteral("print"));
    auto db = openDataFolder();
    if (!db)
        return ExitRefused;
    return report(WriteContractDocument(*db, id));
}

int exportCommand(const QStringList& args) {
    QStringList a = args;
    QString outFile;
    // --out FILE may stand anywhere and is removed with its value before the rest is parsed; an
    // empty outFile is passed on as is.
    if (const int at = int(a.indexOf(QStringLiteral("--out"))); at >= 0) {
        if (at + 1 >= a.size())
            return usageError(QStringLiteral("export"));
        outFile = a.at(at + 1);
        a.remove(at, 2);
    }
    if (a.isEmpty())
        return usageError(QStringLiteral("export"));
    const QString what = a.takeFirst();
    qint64 id = -1;
    // parcels needs exactly one ID; every other export takes no further words, e.g. "export
    // areacheck 5" is a usage error.
    if (what == QLatin1String("parcels") ? (a.size() != 1 || !parseId(a[0], id)) : !a.isEmpty())
        return usageError(QStringLiteral("export"));
    auto db = openDataFolder();
    if (!db)
        return ExitRefused;

    if (what == QLatin1String("areacheck"))
        return report(AreaCheckReport(*db, outFile));
    if (what == QLatin1String("parcels")) {
        auto contract = ReadContract(*db, id);
        if (!contract) {
            err() << contract.error().text() << Qt::endl;
            return ExitRefused;
        }
        auto parcels = ReadParcels(*db, id);
        if (!parcels) {
            err() << parcels.error().text() << Qt::endl;
            return ExitRefused;
        }
        return report(ParcelListReport(*contract, *parcels, outFile));
    }
    if (what != QLatin1String("nominal") && what != QLatin1String("contracts"))
        return usageError(QStringLiteral("export"));
    // Counted before anything is read: a register larger than a sheet is refused at once,
    // not after every contract has been read into memory.
    auto count = CountContracts(*db);
    if (!count) {
        err() << count.error().text() << Qt::endl;
        return ExitRefused;
    }
    // A count equal to the sheet's row limit is refused as well as a larger one.
    if (*count >= xls::Workbook::kMaxRows) {
        err() << fill::tooManyRowsText(int(*count)) << Qt::endl;
        return ExitRefused;
    }
    // Every contract, in the register's own order.
    auto contracts = ReadContracts(*db);
    if (!contracts) {
        err() << contracts.error().text() << Qt::endl;
        return ExitRefused;
    }
    if (what == QLatin1String("nominal"))
        return report(NominalTableReport(*db, *contracts, outFile));
    // The administration settings are loaded so the contract list carries the comuna's name.
    LoadAdministrationSettings(administration());
    return report(
        ContractListReport(*contracts, administration().comuna, kAnyContractType, outFile));
}

const Registration registration{
    {QStringLiteral("print"), QStringLiteral("print contract IDCON"), print},
    {QStringLiteral("export"),
     QStringLiteral("export nominal|contracts|parcels IDCON|areacheck [--out FILE]"),
     exportCommand},
};

}  // namespace
}  // namespace tolvan::cli
