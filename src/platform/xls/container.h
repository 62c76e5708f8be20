#pragma once
// The OLE2 compound file around a workbook, through libgsf. Every stream is read into
// memory; storages (macro projects, pivot caches) are carried as opaque blobs.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace tolvan::xls {

struct ContainerEntry {
    QByteArray name;           // byte-exact, names may begin with control characters
    QByteArray data;           // stream contents; empty for a storage
    std::shared_ptr<void> storage;  // a GsfStructuredBlob for a storage, else null
};

struct Container {
    std::vector<ContainerEntry> entries;
    QByteArray classId;  // 16 bytes, or empty
};

// Returns false with *error set when the bytes are not a readable OLE2 container.
bool readContainer(const QByteArray& bytes, Container* out, QString* error);
// Serialises the container; false with *error on failure.
bool writeContainer(const Container& container, QByteArray* out, QString* error);

}  // namespace tolvan::xls
