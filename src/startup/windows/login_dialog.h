#pragma once
// The administrator password prompt "Autentificare".

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace tolvan {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    // Clears the box, asks modally; true when confirmed ("&Verifica" or Enter), with
    // `text` as typed (case kept). Closing ("&Inchide", Esc) gives false.
    bool askPassword(QString& text);

private:
    QLineEdit* m_password = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace tolvan
