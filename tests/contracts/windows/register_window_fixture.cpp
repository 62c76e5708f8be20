/*
 * Builds a throwaway data folder with the program's tables, points the application state at it,
 * and puts contract and parcel rows in with plain INSERTs through the same database handle the
 * tests query. Modal dialogs are driven by timers that poll for the active modal widget, because
 * opening one blocks the caller. A generation counter lets the fixture's destructor drop polls
 * that have not fired yet. The remaining helpers click, submit and walk the keyboard focus through
 * a form, and keep the reason a submit left its editor open.
 */
#include "register_window_fixture.h"

#include "datastore/core/tables.h"
#include "platform/widgets/problemballoon.h"
#include "startup/core/appstate.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

namespace tolvan::test {

// The folders are filled in before CreateMissingTables, which is given no folder of its own. Any
// failure to create or open the tables ends the program through qFatal.
RegisterFolder::RegisterFolder() {
    QDir().mkpath(dataFolder());
    AppState& app = appState();
    app.programFolder = m_dir.path();
    app.dataFolder = dataFolder();
    app.localDataFolder = dataFolder();
    app.tempFolder = m_dir.path() + QStringLiteral("/Temp");
    app.windowsFolder = m_dir.path() + QStringLiteral("/Windows");
    app.operatorName = QStringLiteral("STATIA-3 - ana");
    app.readOnlySession = false;
    QDir().mkpath(app.windowsFolder);
    if (auto s = CreateMissingTables(); !s)
        qFatal("tables: %s", qPrintable(s.error().text()));
    auto db = dbase::Database::open(dataFolder());
    if (!db)
        qFatal("open: %s", qPrintable(db.error().text()));
    m_db = std::move(*db);
    user = std::make_unique<ScriptedInteraction>();
}

// Pending modal waits are dropped first so they cannot act on a dialog of a later test. The
// database is then closed before the scripted user goes.
RegisterFolder::~RegisterFolder() {
    cancelPendingModals();
    m_db.reset();
    user.reset();
}

namespace {
// One placeholder per column, e.g. 3 gives "?, ?, ?"; 0 gives an empty string.
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}
}  // namespace

// Defaults are applied first and `edit` then overrides them. The values are bound in the order of
// contractColumns(), and the id is returned as given, never generated.
qint64 RegisterFolder::putContract(qint64 idcon, const QString& nume1,
                                   const std::function<void(Contract&)>& edit) {
    Contract c;
    c.idcon = idcon;
    c.tipcon = QStringLiteral("ARENDA");
    c.nrcon = idcon;
    c.datacon = QDate(QDate::currentDate().year(), 3, 1);
    c.expira = QDate::currentDate().addYears(1);
    c.datainreg = c.datacon;
    c.nume1 = nume1;
    c.nume2 = QStringLiteral("AGROVEST SRL");
    c.jud2 = QStringLiteral("TIMIS");
    c.tipplata = QStringLiteral("LEI");
    c.valoare = 100;
    if (edit)
        edit(c);
    const QStringList cols = contractColumns();
    auto s = m_db->exec(QStringLiteral("INSERT INTO Contract (%1) VALUES (%2)")
                            .arg(cols.join(QStringLiteral(", ")), marks(int(cols.size()))),
                        contractValues(c));
    if (!s)
        qFatal("contract: %s", qPrintable(s.error().text()));
    return idcon;
}

void RegisterFolder::putSampleParcels() {
    putParcel(1, 10, 1.25, [](Parcel& p) {
        p.act = "TP 1234/1995";
        p.tarladen = "LUNCA";
        p.tarlanr = "T12";
        p.parcnr = 40;
        p.parcdet = "1";
        p.aparcnr = 15;
        p.acultnr = "2";
        p.blocf = 1044;
        p.nrcad = "401234";
        p.cultura = "GRAU";
        p.vecinn = "DRUM DE EXPLOATARE";
        p.localit = "SACALAZ";
        p.siruta = 157237;
    });
    putParcel(1, 11, 2.5033, [](Parcel& p) {
        p.tarladen = "DEALUL MARE";
        p.tarlanr = "T3";
        p.parcnr = 7;
        p.cultura = "PORUMB";
    });
}

// The used area starts equal to the area, and the parcel number defaults to the parcel id.
qint64 RegisterFolder::putParcel(qint64 idcon, qint64 idparc, double supraf,
                                 const std::function<void(Parcel&)>& edit) {
    Parcel p;
    p.idcon = idcon;
    p.idparc = idparc;
    p.supraf = supraf;
    p.supu = supraf;
    p.tarlanr = QStringLiteral("T1");
    p.parcnr = idparc;
    p.categ = QStringLiteral("Teren arabil");
    if (edit)
        edit(p);
    const QStringList cols = parcelColumns();
    auto s = m_db->exec(QStringLiteral("INSERT INTO Parcele (%1) VALUES (%2)")
                            .arg(cols.join(QStringLiteral(", ")), marks(int(cols.size()))),
                        parcelValues(p));
    if (!s)
        qFatal("parcel: %s", qPrintable(s.error().text()));
    return idparc;
}

QVariant RegisterFolder::scalar(const QString& sql, const QVariantList& params) {
    auto r = m_db->scalar(sql, params);
    if (!r)
        qFatal("scalar: %s", qPrintable(r.error().text()));
    return *r;
}

// The table and condition are pasted into the SQL text, and only the condition's placeholders are
// bound from `params`. An empty condition counts every row.
qint64 RegisterFolder::count(const QString& table, const QString& where, const QVariantList& params) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                  params)
        .toLongLong();
}

// Unlike the other readers, a failed query gives an empty list instead of ending the program.
QStringList RegisterFolder::logTexts() {
    QStringList texts;
    auto r = m_db->query(QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG"));
    if (r)
        for (int i = 0; i < r->rowCount(); ++i)
            texts << r->value(i, 0).toString();
    return texts;
}

namespace {
// A wait remembers the counter's value when scheduled and does nothing once cancelPendingModals
// has moved the counter on.
int g_generation = 0;  // a wait left from an earlier test never acts on a later dialog

// Polls every 5 ms while tries remain, then makes one last check at 0 ms and only warns. The timer
// fires from the modal dialog's event loop while the opening call is still blocked.
void waitForModal(std::function<void(QDialog*)> act, int triesLeft) {
    const int generation = g_generation;
    QTimer::singleShot(triesLeft > 0 ? 5 : 0, [act, triesLeft, generation] {
        if (generation != g_generation)
            return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            act(dialog);
        } else if (triesLeft > 0) {
            waitForModal(act, triesLeft - 1);
        } else {
            qWarning("no modal dialog appeared");
        }
    });
}
}  // namespace

// 400 tries means at least about two seconds of 5 ms polls before giving up.
void onNextModal(std::function<void(QDialog*)> act) { waitForModal(std::move(act), 400); }

void cancelPendingModals() { ++g_generation; }

QPushButton* buttonOf(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

}  // namespace tolvan::test

namespace tolvan::test {

namespace {
QString g_stuck;
}

// The reason is cleared first, so stuckReason() only reports this submit.
void submit(QDialog* editor) {
    g_stuck.clear();
    QTest::mouseClick(buttonOf(editor, "MemoBut"), Qt::LeftButton);
    if (editor->isVisible()) {
        g_stuck = QStringLiteral("editor stayed open: ") + ProblemBalloon::lastMessage();
        editor->reject();
    }
}

QString stuckReason() { return g_stuck; }

// The plain click comes first so the view sees a full press-release pair before the double-click,
// at the cell's centre.
void doubleClickCell(QAbstractItemView* view, const QModelIndex& index) {
    const QPoint p = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
}

// The walk stops when focus is lost, leaves the form, or returns to a widget already visited, and
// it is limited to 200 steps.
QStringList fieldsMissedBy(QDialog* form, Qt::Key key) {
    // A combo box's own line edit stands for the combo box.
    const auto nameOf = [form](QWidget* w) {
        while (w && w != form && w->objectName().isEmpty())
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    // If no child qualifies, the search wraps round to the form itself.
    QWidget* first = form->nextInFocusChain();
    while (first != form && !((first->focusPolicy() & Qt::TabFocus) && first->isEnabled() &&
                              first->isVisibleTo(form)))
        first = first->nextInFocusChain();
    // The keys go where the focus is: in the form's own window (offscreen, a modal dialog
    // opened over a window is not always made the active one by itself).
    QApplication::setActiveWindow(form);
    if (QApplication::activeWindow() != form)
        return {QStringLiteral("(the form is not the active window)")};
    first->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> visited;
    QSet<QString> reached;
    for (int step = 0; step < 200; ++step) {
        QWidget* f = QApplication::focusWidget();
        if (!f || visited.contains(f) || !form->isAncestorOf(f))
            break;
        visited.insert(f);
        reached.insert(nameOf(f));
        const bool tabOnly = qobject_cast<QPushButton*>(f) || qobject_cast<QPlainTextEdit*>(f);
        QTest::keyClick(f, tabOnly ? Qt::Key_Tab : key);
    }
    QStringList missed;
    // Fields are compared by object name, so an unnamed field never counts as reached. A line edit
    // inside a combo box is left out because the combo box stands for it.
    for (QWidget* w : form->findChildren<QWidget*>()) {
        auto* line = qobject_cast<QLineEdit*>(w);
        const bool field = qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           (line && !qobject_cast<QComboBox*>(w->parentWidget()));
        if (!field || !w->isVisibleTo(form) || !w->isEnabled() || (line && line->isReadOnly()))
            continue;
        if (!reached.contains(w->objectName()))
            missed << w->objectName();
    }
    return missed;
}

}  // namespace tolvan::test
