#pragma once
// The contract editor: one contract typed or changed in a modal dialog. "&Memoreaza" runs
// the core's checks (balloons at the field they name, the questions through Mesaj) and
// accepts; the caller writes the table with the accepted record.
//
//   editor.ClearContractEditor();
//   editor.setTypes(types);
//   editor.loadForm(ContractFormFrom(c));            // for a change
//   if (editor.EditContract(QString::number(c.idcon))) ChangeContract(db, c.idcon, editor.record());

#include "contracts/core/contract_operations.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvan {

class DateField;
class NumericField;

class ContractEditor : public QDialog {
    Q_OBJECT
public:
    explicit ContractEditor(QWidget* parent = nullptr);

    // The session the checks read; the register's own.
    void setDatabase(dbase::Database* db) { m_db = db; }

    // Every field to its empty state; the lessee list refilled from the table.
    void ClearContractEditor();
    // The contract types offered (without "* indiferent *").
    void setTypes(const QStringList& types);
    // Puts a contract's values into the fields (lists select by text, none when absent).
    void loadForm(const ContractForm& form);
    // The fields as typed.
    ContractForm form() const;

    // "-1" for a new contract (caption "Adaugare Contract", the remembered defaults),
    // otherwise the id of the contract loaded (caption "Modificare Contract"). True when the
    // user saved and every check passed.
    bool EditContract(const QString& id);
    // The normalised contract accepted by the last EditContract.
    const Contract& record() const { return m_record; }

    void saveContract();
    void Nume2Change(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* fieldWidget(const QString& name) const;
    QLineEdit* addLine(const QString& name, int limit, bool upper);

    dbase::Database* m_db = nullptr;
    QString m_id = QStringLiteral("-1");
    bool m_accepted = false;
    bool m_loading = false;
    Contract m_record;

    QComboBox* m_tipCon = nullptr;
    NumericField* m_nrCon = nullptr;
    QLineEdit* m_nrcPer = nullptr;
    DateField* m_dataCon = nullptr;
    DateField* m_expira = nullptr;
    NumericField* m_nrInreg = nullptr;
    QLineEdit* m_nriPer = nullptr;
    DateField* m_dataInreg = nullptr;
    QLineEdit* m_nume1 = nullptr;
    QLineEdit* m_cnp1 = nullptr;
    QLineEdit* m_adresa1 = nullptr;
    QLineEdit* m_loc1 = nullptr;
    QComboBox* m_jud1 = nullptr;
    QLineEdit* m_mama = nullptr;
    QLineEdit* m_tata = nullptr;
    QLineEdit* m_ciSeria = nullptr;
    QLineEdit* m_ciNr = nullptr;
    QLineEdit* m_ciPol = nullptr;
    QLineEdit* m_actP = nullptr;
    QLineEdit* m_telefon = nullptr;
    QLineEdit* m_email = nullptr;
    QComboBox* m_nume2 = nullptr;
    QLineEdit* m_cnp2 = nullptr;
    QLineEdit* m_adresa2 = nullptr;
    QLineEdit* m_loc2 = nullptr;
    QComboBox* m_jud2 = nullptr;
    NumericField* m_valoare = nullptr;
    QComboBox* m_tipPlata = nullptr;
    QPlainTextEdit* m_obs = nullptr;
    QPlainTextEdit* m_notificari = nullptr;
    QPushButton* m_memo = nullptr;
    QPushButton* m_renunt = nullptr;
};

// Shared by both editors: a combo box the user can type into, upper case, `limit` long.
QComboBox* makeTypingCombo(QWidget* parent, const QString& name, int limit, bool upper = true);
// A multi-line box that keeps at most `limit` characters.
void limitPlainText(QPlainTextEdit* edit, int limit);

}  // namespace tolvan
