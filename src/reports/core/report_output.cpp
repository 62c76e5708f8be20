#include "reports/core/report_output.h"

#include "reports/core/detailrow.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/files.h"

#include <QFile>
#include <QFileInfo>

namespace tolvan {
namespace {

QString unreadableModel(const QString& path, const QString& reason) {
    // The spreadsheet program of the old register locked an open model; ours may still
    // lock one, so that case keeps its well-known advice.
    if (FileInUse(path))
        return QStringLiteral("Fisierul model %1/ este deschis!\nInchideti Excelul si "
                              "reincercati!")
            .arg(QFileInfo(path).absolutePath());
    return QStringLiteral("Fisierul model %1 nu poate fi folosit: %2").arg(path, reason);
}

QString missingDetailRow(const QString& path) {
    return QStringLiteral("Fisierul model %1 nu mai are randul marcat cu #DBF!\nRefaceti "
                          "modelul initial sau adaugati marcajul.")
        .arg(path);
}

}  // namespace

QString ExtractReportTemplate(const QString& type, const QString& stem, QString* error) {
    const QString file = FreeNumberedFileName(stem, QStringLiteral(".xls"));
    if (file.isEmpty()) {
        *error = QStringLiteral("Toate fisierele %1 din %2 sunt deschise in alte programe!")
                     .arg(stem, appState().programFolder);
        return {};
    }
    if (!ExtractResourceToFile(type, QStringLiteral("Model"), file)) {
        *error = QStringLiteral("Modelul %1 nu poate fi scris in %2!").arg(type, file);
        return {};
    }
    return file;
}

QString EditableTemplatePath(const QString& fileName) {
    const QString path = appState().dataFolder + QLatin1Char('/') + fileName;
    if (!QFileInfo::exists(path))
        DeployEmbeddedFiles();
    return path;
}

QString OpenReportModel(ModelFiller& filler, const QString& path) {
    if (!filler.OpenTemplate(path))
        return unreadableModel(path, filler.errorString());
    if (fill::detailRows(filler.XCell(), filler.activeSheet()).isEmpty()) {
        filler.Close();
        return missingDetailRow(path);
    }
    return {};
}

QString OpenReportModel(ExportFiller& filler, const QString& path, int sheet,
                        const QString& outputFile) {
    if (!filler.OpenTemplate(path, outputFile))
        return unreadableModel(path, filler.errorString());
    filler.SelectSheet(sheet);
    if (filler.activeSheet() != sheet - 1 ||
        fill::detailRows(filler.XCell(), filler.activeSheet()).isEmpty()) {
        filler.Close();
        return missingDetailRow(path);
    }
    return {};
}

QString OpenPlainModel(ModelFiller& filler, const QString& path) {
    if (!filler.OpenTemplate(path))
        return unreadableModel(path, filler.errorString());
    return {};
}

DocumentResult FinishModel(ModelFiller& filler, const QString& out) {
    DocumentResult r;
    if (out.isEmpty()) {
        r.opened = filler.SaveAndShow();
        r.path = filler.OutputFile();
        // A report saved but not shown is still made; only a missing file is a failure.
        if (r.path.isEmpty() || !QFileInfo::exists(r.path))
            r = DocumentResult::fail(filler.errorString());
    } else if (filler.SaveAs(out)) {
        r.path = out;
    } else {
        r = DocumentResult::fail(filler.errorString());
    }
    filler.Close();
    if (r.error.isEmpty() && r.path.isEmpty())
        r.error = QStringLiteral("Raportul nu a putut fi salvat.");
    return r;
}

DocumentResult FinishExport(ExportFiller& filler, bool show) {
    DocumentResult r;
    const QString path = filler.OutputFile();
    if (!filler.Finish(show)) {
        r = DocumentResult::fail(filler.errorString());
        filler.Close();
        return r;
    }
    r.path = path;
    r.opened = show;
    return r;
}

void KeepWindowsAlive() {
    fill::processPendingEvents();
}

}  // namespace tolvan
