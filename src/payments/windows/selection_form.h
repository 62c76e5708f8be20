#pragma once
// What the payment reports' selection dialogs share: the header band, a labelled row of
// the form, the two buttons, and Enter walking the fields.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tolvan {

class SelectionForm : public QDialog {
    Q_OBJECT
public:
    QPushButton* acceptButton() const { return m_amAles; }
    QPushButton* cancelButton() const { return m_renunt; }
    QLabel* header() const { return m_header; }

protected:
    explicit SelectionForm(const QString& objectName, QWidget* parent);

    // A list named `name`, not editable, under its label in the next row.
    QComboBox* addList(const QString& label, const QString& name);
    // A row holding any widget (or layout parts) under a label.
    void addRow(const QString& label, QWidget* field, QWidget* second = nullptr,
                const QString& secondLabel = {});
    // "* indiferent *" then `values`, the first entry selected.
    static void fillList(QComboBox* list, const QStringList& values, bool withAny = true);

    // Shows the dialog modally over the active window; answers whether it was accepted.
    bool runModal();
    void keyPressEvent(QKeyEvent* event) override;
    // "&Am ales": the dialog's checks, then accept().
    virtual void acceptChoice() = 0;

    QGridLayout* m_grid = nullptr;
    QLabel* m_header = nullptr;
    QPushButton* m_amAles = nullptr;
    QPushButton* m_renunt = nullptr;
    bool m_accepted = false;

private:
    int m_rows = 0;
};

}  // namespace tolvan
