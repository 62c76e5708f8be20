#pragma once
// "Arendator": a lessor found by name or CNP (without regard to diacritics), his contracts
// with what each is due, was paid and has left by year, in lei and kilograms, and
// "Plateste tot": one payment per contract with something left for the chosen year, the
// documents printed into one file and opened once.

#include "payments/core/lessor_desk.h"
#include "platform/dbase/database.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tolvan {

class NumericField;

class LessorDeskWindow : public QDialog {
    Q_OBJECT
public:
    explicit LessorDeskWindow(std::unique_ptr<dbase::Database> db, QWidget* parent = nullptr);
    ~LessorDeskWindow() override;

    // Shows the lessor of contract `idcon`.
    void showLessorOf(qint64 idcon);
    void searchLessors();  // "&Cauta"
    void payEverything();  // "&Plateste tot"

    QTableWidget* statementTable() const { return m_table; }
    QListWidget* lessorList() const { return m_found; }

private:
    void showLessor(const Lessor& lessor);
    void fillStatement();
    void documentChanged();

    std::unique_ptr<dbase::Database> m_db;
    QLineEdit* m_search = nullptr;
    QListWidget* m_found = nullptr;
    QLabel* m_header = nullptr;
    QTableWidget* m_table = nullptr;
    QSpinBox* m_year = nullptr;
    QComboBox* m_document = nullptr;
    QLineEdit* m_product = nullptr;
    QLineEdit* m_unit = nullptr;
    NumericField* m_price = nullptr;
    QPushButton* m_find = nullptr;
    QPushButton* m_pay = nullptr;
    QPushButton* m_close = nullptr;
    QList<Lessor> m_lessors;
    std::optional<LessorStatement> m_statement;
};

// Opens the desk over `owner` on the lessor of `idcon` (none: an empty search), on a
// session of its own; a message when the data folder cannot be opened.
void ShowLessorDesk(QWidget* owner, qint64 idcon = 0);

}  // namespace tolvan
