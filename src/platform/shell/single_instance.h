#pragma once
// One running program per user and program folder. The first instance listens on a
// local socket; a second one asks it to come forward and ends without touching any
// file of the register.

#include <QObject>
#include <QString>

class QLocalServer;

namespace tolvan {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the instance (user and program folder).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered; it has been asked to come forward.
    bool askRunningInstanceToShow();

    // Starts listening; false when the socket could not be made (the program still runs).
    bool listen();

    static QString keyFor(const QString& userName, const QString& programFolder);

signals:
    void showRequested();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};

}  // namespace tolvan
