#pragma once
// "Sume de plata pe an": the year, the date and the prices of a billing run; "Previzualizare"
// shows per unit what the run adds and every lease left out with its reason; "Adauga sumele"
// writes it in one transaction under a progress bar, "Opreste" stops it with nothing written.

#include "payments/core/billing.h"
#include "platform/dbase/database.h"

#include <QDialog>
#include <QMap>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tolvan {

class DateField;
class NumericField;

class YearBillingWindow : public QDialog {
    Q_OBJECT
public:
    explicit YearBillingWindow(std::unique_ptr<dbase::Database> db, QWidget* parent = nullptr);
    ~YearBillingWindow() override;

    // The run's fields as the user left them; nullopt after the balloon at a wrong price.
    std::optional<BillingRequest> request();

    void showPreview();  // "&Previzualizare"
    void addAmounts();   // "&Adauga sumele"
    void stopRun() { m_stopAsked = true; }  // "&Opreste"
    // Not while the amounts are written: "Opreste" ends a run.
    void reject() override;

    QTableWidget* totalsTable() const { return m_totals; }
    QTableWidget* leftOutTable() const { return m_leftOut; }
    QProgressBar* progressBar() const { return m_bar; }

private:
    void yearChanged();
    void setRunning(bool running);
    void fillTables(const BillingPlan& plan);

    std::unique_ptr<dbase::Database> m_db;
    QSpinBox* m_year = nullptr;
    DateField* m_date = nullptr;
    QMap<DueUnit, NumericField*> m_prices;
    QLabel* m_summary = nullptr;
    QTableWidget* m_totals = nullptr;
    QTableWidget* m_leftOut = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    std::optional<BillingPlan> m_plan;
    bool m_stopAsked = false;
    bool m_running = false;
};

// Opens the window over `owner` on a session of the data folder; a message when the folder
// cannot be opened.
void ShowYearBilling(QWidget* owner);

}  // namespace tolvan
