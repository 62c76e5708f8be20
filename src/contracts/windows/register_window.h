#pragma once
// The contracts register: contracts above (`Cx`), the parcels of the selected contract
// below (`Dx`) with the lessor's details beside them, the search panel, the attachment
// line and the buttons that start every action on a contract. The window holds the
// behaviour of its controls; statements, checks and writes are the contracts core's.
//
//   openContractsRegister(toolbar);   // "Contracte": the register, the toolbar blocked
//   openParcelList(toolbar);          // "Lista Suprafete": shown unless already visible

#include "contracts/core/records.h"
#include "contracts/core/register.h"
#include "platform/dbase/database.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace tolvan {

class BandedHeader;
class ContractListModel;
class ParcelTableModel;
class ContractEditor;
class ParcelEditor;
class CnpField;
class ParcelListWindow;
class NumericField;

class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    explicit RegisterWindow(QWidget* parent = nullptr);
    ~RegisterWindow() override;

    // The parcel list window asked to reload after every change made here.
    void setParcelList(ParcelListWindow* list) { m_parcelList = list; }

    // Features built elsewhere enable their buttons by giving their handler; each receives
    // the selected contract. "Plati" gets the contract id and the payments window's header
    // (NUME1 + ": Contract " + 12/A/01.03.2015).
    void setPaymentsHandler(std::function<void(qint64 idcon, const QString& header)> handler);
    void setPrintContractHandler(std::function<void(const Contract&)> handler);
    void setNominalTableHandler(std::function<void(const Contract&)> handler);
    void setExportHandler(std::function<void(const Contract&)> handler);
    void setExportParcelsHandler(std::function<void(const Contract&)> handler);
    void setSaleRequestHandler(std::function<void(const Contract&, const Parcel&)> handler);

    // Refills the search lists, opens both lists on a session of the data folder, selects
    // the last contract, blocks the toolbar window (its parent) and shows this window.
    // False (with the engine's message shown) when the data folder cannot be opened.
    bool ShowRegister();
    // Only while shown: reopens both lists and selects the same contract again.
    void RefreshRegister();
    // SUPRAFT of a contract from its parcels.
    void RecalcContractArea(qint64 idcon);
    void FillSearchLists();

    // Handlers of the controls (named as the controls and events they serve).
    void Filtru();
    void CxAfterScroll();
    void DxAfterScroll();
    void sortContracts(int column);
    void sortParcels(int column);
    void addContract();
    void changeContract();
    void deleteContract();
    void duplicateContract();
    void addParcel();
    void changeParcel();
    void deleteParcel();
    void showAttachment();
    void attachFile();
    void detachFile();

    // What the lists show now.
    const ContractListModel& contracts() const { return *m_cxModel; }
    const ParcelTableModel& parcels() const { return *m_dxModel; }
    // The selected contract and parcel; nullptr when none.
    const Contract* currentContract() const;
    const Parcel* currentParcel() const;
    QString contractOrder() const { return m_contractOrder; }
    QString parcelOrder() const { return m_parcelOrder; }
    // The contract type chosen in the search panel ("* indiferent *" for any).
    QString typeBoxText() const;
    ContractEditor* contractEditor() const { return m_conEditor; }
    ParcelEditor* parcelEditor() const { return m_parcEditor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    RegisterSearch currentSearch() const;
    void applyFilter();
    // Reads the contracts (the search stays) and selects `idcon`, or the last one.
    bool reopenContracts(qint64 idcon);
    void selectContract(qint64 idcon);
    void selectParcel(qint64 idparc);
    void loadParcels(qint64 idcon);
    void showDetails(const Contract* c);
    void setCurrentRow(QTableView* grid, int row);
    void reloadParcelList();
    void showError(const QString& title, const QString& text);

    std::unique_ptr<dbase::Database> m_db;
    ParcelListWindow* m_parcelList = nullptr;
    QString m_contractOrder = kContractOrder;
    QString m_parcelOrder = kParcelOrder;
    int m_filterGuard = 0;
    bool m_selecting = false;

    ContractListModel* m_cxModel = nullptr;
    ParcelTableModel* m_dxModel = nullptr;
    QTableView* m_cx = nullptr;
    QTableView* m_dx = nullptr;
    BandedHeader* m_cxHeader = nullptr;
    BandedHeader* m_dxHeader = nullptr;
    QSplitter* m_splitter = nullptr;
    bool m_splitterSet = false;
    ContractEditor* m_conEditor = nullptr;
    ParcelEditor* m_parcEditor = nullptr;

    QComboBox* m_tipCon = nullptr;
    QComboBox* m_nume2F = nullptr;
    QComboBox* m_nume1F = nullptr;
    NumericField* m_nrCon = nullptr;
    QLineEdit* m_nrCPer = nullptr;
    NumericField* m_nrInreg = nullptr;
    QLineEdit* m_nrIPer = nullptr;
    QCheckBox* m_doarActive = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_fisier = nullptr;
    CnpField* m_cnp1F = nullptr;
    QList<std::pair<QLabel*, QString>> m_details;  // value label, column

    QPushButton* m_addCon = nullptr;
    QPushButton* m_modCon = nullptr;
    QPushButton* m_delCon = nullptr;
    QPushButton* m_printCon = nullptr;
    QPushButton* m_plati = nullptr;
    QPushButton* m_dublura = nullptr;
    QPushButton* m_tabel = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_addParc = nullptr;
    QPushButton* m_modParc = nullptr;
    QPushButton* m_delParc = nullptr;
    QPushButton* m_inchide = nullptr;
    QPushButton* m_exportParc = nullptr;
    QPushButton* m_cerere = nullptr;
    QPushButton* m_arata = nullptr;
    QPushButton* m_adaugaFis = nullptr;
    QPushButton* m_stergeFis = nullptr;

    std::function<void(qint64, const QString&)> m_payments;
    std::function<void(const Contract&)> m_printContract;
    std::function<void(const Contract&)> m_nominalTable;
    std::function<void(const Contract&)> m_export_;
    std::function<void(const Contract&)> m_exportParcels;
    std::function<void(const Contract&, const Parcel&)> m_saleRequest;
};

// The register and the parcel list of this run, created on first use as child windows of
// `toolbar` (so they work beside its modal loop) and linked to each other.
RegisterWindow& contractsRegister(QWidget* toolbar);
ParcelListWindow& parcelListWindow(QWidget* toolbar);
// "Contracte" of the toolbar.
void openContractsRegister(QWidget* toolbar);
// "Lista Suprafete" of the report menu: shown when not already visible.
void openParcelList(QWidget* toolbar);

}  // namespace tolvan
