// Feeds arbitrary bytes to the dBase engine as a table: parsed from memory and decoded field by
// field, then written to a file and read, appended to and joined through the SQL module.
// Errors are expected; crashes, hangs, leaks and undefined behaviour are not.

#include "platform/dbase/database.h"
#include "platform/dbase/format.h"
#include "platform/dbase/table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace tolvan::dbase;

namespace {

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QStringLiteral("F.dbf");
    auto img = parseTable(bytes, name);
    if (img) {
        for (quint32 i = 0; i < img->header.recordCount && i < 2000; ++i)
            for (const Field& f : img->header.fields)
                (void)decodeField(f, img->record(i), name, img->header.recordOffset(i));
    }

    const QString path = QDir(workDir().path()).filePath(name);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    if (auto t = Table::open(path, Table::ReadWrite)) {
        (*t)->setSyncWrites(false);
        (void)(*t)->snapshot();
        Table::Row row;
        for (int i = 0; i < (*t)->fields().size(); ++i)
            row.append(i % 2 ? QVariant(qint64(i)) : QVariant(QStringLiteral("Ş%1").arg(i)));
        (void)(*t)->append({row});
        if (auto n = (*t)->recordCount(); n && *n > 0) {
            (void)(*t)->updateField(0, 0, QVariant());
            (void)(*t)->setDeleted(*n - 1, true);
        }
    }
    if (img) {
        if (auto db = Database::open(workDir().path())) {
            (void)(*db)->query(QStringLiteral("SELECT * FROM F"));
            (void)(*db)->query(QStringLiteral("SELECT count(*) FROM F a JOIN F b ON a.rowid = b.rowid"));
            const auto fields = (*db)->fields(QStringLiteral("F"));
            if (fields && !fields->isEmpty()) {
                const QString col = fields->first().name;
                (void)(*db)->query(QStringLiteral("SELECT count(*) FROM F a JOIN F b ON a.\"%1\" = b.\"%1\"").arg(col));
            }
        }
    }
    QFile::remove(path);
    return 0;
}
