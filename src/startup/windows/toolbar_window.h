#pragma once
// The main toolbar window: five large buttons, the report and utility menus and the
// status bar. The whole working session runs while it is shown modally.

#include <QDialog>
#include <QHash>
#include <QStyle>
#include <functional>

class QLabel;
class QMenu;
class QAction;
class QToolButton;

namespace tolvan {

class ToolbarWindow : public QDialog {
    Q_OBJECT
public:
    explicit ToolbarWindow(QWidget* parent = nullptr);

    // A menu item acts once its window exists; until then it is shown disabled.
    void setMenuHandler(const QString& caption, std::function<void()> handler);
    // "Salvare / Incarcare baza de date": the handler answers whether a restore completed.
    void setBackupHandler(std::function<bool()> handler);
    // "Contracte": the contracts register (after CheckUnitName).
    void setContractsHandler(std::function<void()> handler);
    // "Administrare" once logged in with full rights.
    void setAdministrationHandler(std::function<void()> handler);

    void setStatus(const QString& text);
    QString status() const;

    // Caption "Tolvan  ver.1.0151".
    void setToolbarCaption();

    void UnlockToolbar();
    bool isUnlocked() const;

    // Logs the start, shows the window modally, then runs the closing rules and the
    // automatic backup of the session.
    void RunMainWindow();

    QAction* menuAction(const QString& caption) const;
    QMenu* reportMenu() const { return m_reportMenu; }
    QMenu* utilityMenu() const { return m_utilityMenu; }
    bool backupRequested() const { return m_backupRequested; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& caption, const QString& hint,
                           QStyle::StandardPixmap icon);
    void buildMenus();
    QAction* addItem(QMenu* menu, const QString& caption);
    void dropDown(QToolButton* button, QMenu* menu);
    void contractsClicked();
    void administratorClicked();
    void backupClicked();
    void refreshItemStates();
    void placeAtTop();

    QToolButton* m_contracts = nullptr;
    QToolButton* m_reports = nullptr;
    QToolButton* m_utilities = nullptr;
    QToolButton* m_administrator = nullptr;
    QToolButton* m_exit = nullptr;
    QLabel* m_panel0 = nullptr;
    QLabel* m_panel1 = nullptr;
    QMenu* m_reportMenu = nullptr;
    QMenu* m_utilityMenu = nullptr;
    QHash<QString, QAction*> m_items;
    QHash<QString, std::function<void()>> m_handlers;
    std::function<bool()> m_backupHandler;
    std::function<void()> m_contractsHandler;
    std::function<void()> m_administrationHandler;
    bool m_backupRequested = false;
    bool m_closing = false;
};

}  // namespace tolvan
