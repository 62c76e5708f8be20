#include "contracts/windows/column_limit.h"

#include "datastore/core/tables.h"

#include <QLineEdit>

namespace tolvan {
namespace {

int columnWidth(const QString& table, const QString& column) {
    if (const TableLayout* layout = tableLayout(table))
        for (const dbase::Field& f : layout->fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0)
                return f.width;
    return 0;
}

}  // namespace

QString CharacterLimitText(int characters) {
    // Romanian puts "de" after 20 and more (and after whole hundreds), not after 1 to 19.
    const int rest = characters % 100;
    const bool de = characters >= 20 && (rest == 0 || rest >= 20);
    return QStringLiteral("Cel mult %1 %2caractere").arg(characters).arg(de ? "de " : "");
}

void LimitToColumn(QLineEdit* field, const QString& table, const QString& column, int shorter) {
    int width = columnWidth(table, column);
    if (shorter > 0 && (width == 0 || shorter < width))
        width = shorter;
    if (width <= 0)
        return;
    field->setMaxLength(width);
    field->setToolTip(CharacterLimitText(width));
}

void ShowColumnLimit(QWidget* widget, const QString& table, const QString& column) {
    if (const int width = columnWidth(table, column); width > 0)
        widget->setToolTip(CharacterLimitText(width));
}

}  // namespace tolvan
