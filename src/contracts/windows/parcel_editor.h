#pragma once
// The parcel editor: one parcel of a contract typed or changed in a modal dialog.
// "&Memoreaza" runs the core's checks (a balloon for a zero area, the questions about a
// missing parcel number and an overlapping lease) and accepts; the caller writes.
//
//   editor.ClearParcelEditor();
//   editor.setContract(contract);
//   if (editor.EditParcel("-1", contract.datacon, contract.expira)) AddParcel(db, id, editor.record());

#include "contracts/core/parcel_operations.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvan {

class NumericField;

class ParcelEditor : public QDialog {
    Q_OBJECT
public:
    explicit ParcelEditor(QWidget* parent = nullptr);

    void setDatabase(dbase::Database* db) { m_db = db; }

    // Refills the lists from Parcele and puts every field into its empty state.
    void ClearParcelEditor();
    // The read-only lines naming the contract the parcel belongs to.
    void setContract(qint64 nrcon, const QString& nrcper, const QDate& datacon,
                     const QString& nume1, const QString& nume2);
    void loadForm(const ParcelForm& form);
    ParcelForm form() const;

    // "-1" for a new parcel; the contract's period feeds the overlap check.
    bool EditParcel(const QString& id, const QDate& contractDate, const QDate& contractExpiry);
    const Parcel& record() const { return m_record; }

    void saveParcel();
    void SuprafChange(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* addLine(const QString& name, int limit);

    dbase::Database* m_db = nullptr;
    QString m_id = QStringLiteral("-1");
    QDate m_contractDate;
    QDate m_contractExpiry;
    bool m_accepted = false;
    Parcel m_record;

    QLabel* m_contractLine = nullptr;
    QLabel* m_arendator = nullptr;
    QLabel* m_arendas = nullptr;
    QLineEdit* m_act = nullptr;
    QComboBox* m_tarlaDen = nullptr;
    QLineEdit* m_tarlaNr = nullptr;
    NumericField* m_parcNr = nullptr;
    QLineEdit* m_parcDet = nullptr;
    NumericField* m_supraf = nullptr;
    NumericField* m_supu = nullptr;
    NumericField* m_blocF = nullptr;
    QComboBox* m_categ = nullptr;
    QComboBox* m_cultura = nullptr;
    QLineEdit* m_vecinN = nullptr;
    QLineEdit* m_vecinE = nullptr;
    QLineEdit* m_vecinS = nullptr;
    QLineEdit* m_vecinV = nullptr;
    NumericField* m_aparcNr = nullptr;
    QComboBox* m_acultNr = nullptr;
    QLineEdit* m_nrCad = nullptr;
    QLineEdit* m_nrCadOld = nullptr;
    QComboBox* m_localit = nullptr;
    QComboBox* m_siruta = nullptr;
    QPushButton* m_memo = nullptr;
    QPushButton* m_renunt = nullptr;
};

}  // namespace tolvan
