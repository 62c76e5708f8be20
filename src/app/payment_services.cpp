/*
 * Connects the register's payments handler so that each request opens the payments window for the
 * register, showing the given contract id under the given header text.
 */
#include "app/payment_services.h"

#include "contracts/windows/register_window.h"
#include "payments/windows/payments_window.h"

namespace tolvan {

void connectPayments(RegisterWindow& reg) {
    reg.setPaymentsHandler([&reg](qint64 idcon, const QString& header) {
        paymentsWindow(&reg).ShowContractPayments(header, idcon);
    });
}

}  // namespace tolvan
