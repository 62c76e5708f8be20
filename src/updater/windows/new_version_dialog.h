#pragma once
// "Tolvan": a newer version exists. Shows the running and the newest version and the changes;
// "&Actualizeaza programul" accepts, "&Nu ma intereseaza" and Esc decline.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace tolvan::updater {

class NewVersionDialog : public QDialog {
    Q_OBJECT
public:
    NewVersionDialog(qint64 current, qint64 newest, const QStringList& changes,
                     QWidget* parent = nullptr);

    QListWidget* changeList() const { return m_changes; }

private:
    QListWidget* m_changes;
};

}  // namespace tolvan::updater
