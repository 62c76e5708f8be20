#pragma once
// A fresh data folder per test for the register windows: the tables made by the data
// store, a scripted user, rows put in directly, and helpers that drive modal dialogs.

#include "contracts/core/records.h"
#include "platform/dbase/database.h"
#include "support/scripted_interaction.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tolvan::test {

class RegisterFolder {
public:
    RegisterFolder();
    ~RegisterFolder();

    QString dataFolder() const { return m_dir.path() + QStringLiteral("/Data"); }
    dbase::Database& db() { return *m_db; }

    // A contract with usable defaults (active for a year from 01.03 this year); the fields
    // a test cares about are set by `edit`.
    qint64 putContract(qint64 idcon, const QString& nume1,
                       const std::function<void(Contract&)>& edit = {});
    qint64 putParcel(qint64 idcon, qint64 idparc, double supraf,
                     const std::function<void(Parcel&)>& edit = {});
    // Two parcels of contract 1 with most columns filled, for the picture programs.
    void putSampleParcels();
    qint64 count(const QString& table, const QString& where = {}, const QVariantList& params = {});
    QStringList logTexts();
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // The answers to the next questions, in order.
    void answer(std::initializer_list<int> answers) {
        user->messageAnswers.clear();
        for (int a : answers)
            user->messageAnswers.enqueue(a);
    }

    std::unique_ptr<ScriptedInteraction> user;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<dbase::Database> m_db;
};

// Runs `act` on the next modal dialog once it is showing (from inside its event loop).
void onNextModal(std::function<void(QDialog*)> act);

// A double-click on a cell as a user makes it: press and release, then the double-click.
void doubleClickCell(QAbstractItemView* view, const QModelIndex& index);

// Presses "&Memoreaza"; when the editor stays open (a check refused), notes the balloon's
// text in stuckReason() and closes the editor so the test goes on and fails visibly.
void submit(QDialog* editor);
QString stuckReason();

// Drops the waits of onNextModal that have not acted yet.
void cancelPendingModals();

// A button of `w` by object name, failing the test when absent.
QPushButton* buttonOf(QWidget* w, const char* name);

// The entry fields of `form` the keyboard does not reach: the focus walked with `key` (Tab or
// Enter) from the first field of its focus chain around to where it started; the object names
// of the shown, enabled, editable fields it never stood on. The walk steps over a button with
// Tab (Enter would press it) and leaves a memo with Tab (it keeps Enter for its line breaks).
QStringList fieldsMissedBy(QDialog* form, Qt::Key key);

}  // namespace tolvan::test
