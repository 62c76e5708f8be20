#pragma once
// "Trimitere sugestie": a suggestion with the sender's name, locality, telephone and e-mail,
// sent to the maker's page as one request. The window is kept for the run, so a suggestion
// that could not be sent is there again at the next opening.

#include "remote/core/suggestions.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tolvan {

class SuggestionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuggestionsDialog(QWidget* parent = nullptr);

    // Shows the window; true when the server confirmed a suggestion. The messages after it
    // closes tell the user either way.
    bool Run();

    // "&Trimite sugestia": checks the fields, sends, closes.
    void sendSuggestion();

    // Seam for tests: how the request is made (SendSuggestion by default).
    void setSender(std::function<bool(const QUrl&)> sender) { m_sender = std::move(sender); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Suggestion fields() const;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_locality = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_sent = false;
    bool m_confirmed = false;
    std::function<bool(const QUrl&)> m_sender;
};

}  // namespace tolvan
