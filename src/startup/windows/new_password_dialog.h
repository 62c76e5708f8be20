#pragma once
// "Schimbare parola": asks a new password (upper case, at most 40 characters) for the
// remote backup service.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace tolvan {

class NewPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 40;

    explicit NewPasswordDialog(QWidget* parent = nullptr);

    // Clears the box and asks modally; true when a non-empty password was confirmed,
    // then read it with password().
    bool AskNewPassword();
    QString password() const;

    // "&Memoreaza": cleans the box; an empty result shows the balloon and keeps the
    // dialog open.
    void savePassword();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_password = nullptr;
    QPushButton* m_memo = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace tolvan
