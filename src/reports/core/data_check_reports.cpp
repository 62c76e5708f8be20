/*
 * Builds the area-check workbook. AreaCheckReport runs AreaCheckQuery and writes the embedded
 * "CheckSup" model to a free numbered "VerSup" file. It fills that file's detail row through a
 * ModelFiller, then either shows the result or saves it to `out`, and finally deletes the template
 * copy. AreaCheck opens its own database session for the menu command and shows any error in a
 * message box.
 */
#include "reports/core/data_check_reports.h"

#include "contracts/core/data_checks.h"
#include "reports/core/model_filler.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/helpers.h"
#include "startup/core/interaction.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan {

DocumentResult AreaCheckReport(dbase::Database& db, const QString& out) {
    auto result = AreaCheckQuery(db);
    if (!result)
        return DocumentResult::fail(result.error().text());
    // An empty name means every numbered VerSup file is taken, so the run stops before anything is
    // extracted or written.
    const QString templ = FreeNumberedFileName(QStringLiteral("VerSup"), QStringLiteral(".xls"));
    if (templ.isEmpty())
        return DocumentResult::fail(
            QStringLiteral("Toate fisierele VerSup din %1 sunt deschise in alte programe!")
                .arg(appState().programFolder));
    if (!ExtractResourceToFile(QStringLiteral("CheckSup"), QStringLiteral("Model"), templ))
        return DocumentResult::fail(
            QStringLiteral("Modelul CheckSup nu poate fi scris in %1!").arg(templ));

    ModelFiller model;
    DocumentResult r;
    if (!model.OpenTemplate(templ)) {
        r = DocumentResult::fail(model.errorString());
    } else if (!model.FillRows(QueryRows(*result))) {
        r = DocumentResult::fail(model.errorString());
        model.Close();
    } else if (out.isEmpty()) {
        r.opened = model.SaveAndShow();
        r.path = model.OutputFile();
        // SaveAndShow's return only says whether the file was opened; the output must also exist
        // on disk for the run to count as done.
        if (r.path.isEmpty() || !QFileInfo::exists(r.path))
            r = DocumentResult::fail(model.errorString());
    } else if (model.SaveAs(out)) {
        r.path = out;
    } else {
        r = DocumentResult::fail(model.errorString());
        model.Close();
    }
    // The template copy is removed whichever branch ran, success or failure.
    QFile::remove(templ);
    return r;
}

void AreaCheck() {
    auto db = dbase::Database::open(appState().dataFolder);
    const DocumentResult r = db ? AreaCheckReport(**db) : DocumentResult::fail(db.error().text());
    if (!r.ok())
        Mesaj(QStringLiteral("Verificare Suprafata"), r.error, ButtonOk, KindError);
}

}  // namespace tolvan
