// xls dump, xls fill.

#include "cli/command.h"
#include "platform/dbase/database.h"
#include "platform/text/numbers.h"
#include "platform/xls/workbook.h"
#include "reports/core/rowsource.h"
#include "reports/core/model_filler.h"
#include "startup/core/appstate.h"

#include <sqlite3.h>

namespace tolvan::cli {
namespace {

// A report reads; a statement that would change the tables (DELETE, UPDATE, ...) is refused
// before it runs. Statements that do not compile are left to query() to report.
bool isReadOnly(dbase::Database& db, const QString& statement) {
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt* st = nullptr;
    bool readOnly = true;
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &st, nullptr) ==
            SQLITE_OK &&
        st)
        readOnly = sqlite3_stmt_readonly(st) != 0;
    sqlite3_finalize(st);
    return readOnly;
}

int dump(const QStringList& a) {
    if (a.size() != 1)
        return usageError(QStringLiteral("xls"));
    xls::Workbook book;
    if (!book.open(a[0])) {
        err() << book.errorString() << Qt::endl;
        return ExitRefused;
    }
    for (const QString& line : xls::dumpWorkbook(book)) out() << line << "\n";
    return ExitOk;
}

// xls fill TEMPLATE OUT "STATEMENT" [--zero TEXT]: the model filler over the data folder.
int fillReport(QStringList a) {
    QVariant zero = QStringLiteral("-");
    if (const int at = a.indexOf(QStringLiteral("--zero")); at >= 0) {
        if (at + 1 >= a.size())
            return usageError(QStringLiteral("xls"));
        // "--zero 0" writes zeros as the number 0, as reports do that set ZeroText to 0.
        const QString text = a[at + 1];
        const auto number = text::parseNumber(text);
        zero = number ? QVariant(*number) : QVariant(text);
        a.remove(at, 2);
    }
    if (a.size() != 3)
        return usageError(QStringLiteral("xls"));
    const QString& templatePath = a[0];
    const QString& output = a[1];
    const QString& statement = a[2];

    auto db = dbase::Database::open(appState().dataFolder);
    if (!db) {
        err() << db.error().text() << Qt::endl;
        return ExitRefused;
    }
    if (!isReadOnly(**db, statement)) {
        err() << "xls fill: instructiunea trebuie doar sa citeasca date (SELECT)." << Qt::endl;
        return ExitRefused;
    }
    auto result = (*db)->query(statement);
    if (!result) {
        err() << result.error().text() << Qt::endl;
        return ExitRefused;
    }

    ModelFiller filler;
    if (!filler.OpenTemplate(templatePath)) {
        err() << filler.errorString() << Qt::endl;
        return ExitRefused;
    }
    filler.ZeroText = zero;
    if (!filler.FillRows(QueryRows(*result)) || !filler.SaveAs(output)) {
        err() << filler.errorString() << Qt::endl;
        return ExitRefused;
    }
    out() << result->rowCount() << "\n";
    return ExitOk;
}

int xlsCommand(const QStringList& a) {
    if (a.value(0) == QLatin1String("dump"))
        return dump(a.mid(1));
    if (a.value(0) == QLatin1String("fill"))
        return fillReport(a.mid(1));
    return usageError(QStringLiteral("xls"));
}

const Registration registration{
    {QStringLiteral("xls"),
     QStringLiteral("xls dump FILE | xls fill TEMPLATE OUT \"STATEMENT\" [--zero TEXT]"),
     xlsCommand},
};

}  // namespace
}  // namespace tolvan::cli
