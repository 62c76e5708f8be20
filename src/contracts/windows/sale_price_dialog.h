#pragma once
// The sale price prompt of "Cerere si oferta pentru vanzare": one price field, accepted
// only from 1 leu up.
//
//   SalePriceDialog prompt(this);
//   if (prompt.AskPrice()) SaleRequestDocument(contract, parcel, prompt.priceText());

#include <QDialog>
#include <QString>

class QPushButton;

namespace tolvan {

struct Contract;
struct Parcel;
class NumericField;

class SalePriceDialog : public QDialog {
    Q_OBJECT
public:
    explicit SalePriceDialog(QWidget* parent = nullptr);

    // Clears the accepted flag, puts the focus on the price and shows the dialog modally;
    // answers whether the price was accepted.
    bool AskPrice();
    bool Accepted() const { return m_accepted; }
    // The price as typed.
    QString priceText() const;

    NumericField* priceField() const { return m_price; }
    QPushButton* continueButton() const { return m_continuare; }
    QPushButton* cancelButton() const { return m_renunt; }

    // "&Continuare": accepts a price of at least 1; otherwise the balloon "Lipseste
    // Pretul!" at the field, and the dialog stays.
    void acceptPrice();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NumericField* m_price = nullptr;
    QPushButton* m_continuare = nullptr;
    QPushButton* m_renunt = nullptr;
    bool m_accepted = false;
};

// The register's "Cerere si oferta pentru vanzare": asks the price, fills the sale request
// and opens it; a failure is shown with Mesaj.
void askPriceAndOpenSaleRequest(QWidget* parent, const Contract& c, const Parcel& p);

}  // namespace tolvan
