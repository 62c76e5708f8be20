#pragma once
// A data folder for the reports' window tests and pictures: the tables, the templates and a
// few contracts and parcels, made in `folder` (program folder; data in folder/Data).

#include <QString>

namespace tolvan::test {

// False with `error` when the folder could not be made.
bool makeWindowRegister(const QString& folder, QString* error);

}  // namespace tolvan::test
