// libFuzzer target over the workbook reader. The first input byte chooses how the rest is
// used: odd -> a whole file (OLE2 container and all), even -> the Workbook stream alone,
// wrapped in a sound container so the fuzzer spends its time in the record parsers.
// A workbook that opens is edited, dumped and saved, and the saved bytes must open again.

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace tolvan::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        Container c;
        c.entries.push_back({QByteArray("Workbook"), bytes, nullptr});
        QString error;
        if (!writeContainer(c, &bytes, &error))
            return 0;
    }
    Workbook book;
    if (!book.openFromBytes(bytes))
        return 0;
    dumpWorkbook(book);
    book.insertRowCopies(0, 1, 2, 1, 3);
    book.deleteRows(0, 0, 2);
    book.insertColumnCopies(0, 0, 1, 1, 2);
    book.deleteColumns(0, 2, 1);
    book.setText(0, 3, 3, QStringLiteral("fuzz"));
    book.setActiveSheet(book.sheetCount() - 1);
    const QByteArray saved = book.saveToBytes();
    if (saved.isEmpty())
        abort();  // an open workbook must always save
    Workbook again;
    if (!again.openFromBytes(saved))
        abort();  // and what we save must read back
    return 0;
}
