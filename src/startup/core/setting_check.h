#pragma once
// What may be written into the settings file from outside the program's own windows
// (`tolvan-cli setting set`): the keys the program reads, each with the kind of value it
// expects, so a mistyped key or a number the program would read as 0 is refused before it
// is stored instead of being found wrong months later.
//
//   const SettingCheck c = CheckSetting("CONST", "SALARMIN", "3.700", false);
//   if (!c.ok()) print(c.error); else WriteSetting("CONST", "SALARMIN", c.value);

#include <QString>

namespace tolvan {

struct SettingCheck {
    QString value;  // the text to store: a number in the program's own form ("0.95", "3700")
    QString error;  // why it is refused, in Romanian, naming the section and the key
    bool ok() const { return error.isEmpty(); }
};

// Known sections: CONST and CONST<year> (the same keys), INIT, INDEX, TEMP, Server, 47 and
// the product sections already in the file (UM, PRETU, EXISTA). A number is read as typed
// numbers are ("0,95" is 0.95) and held to the size of its entry field; "DA"/"NU" keys take
// only those; dates are dd.mm.yyyy. An unknown section or key is refused unless `allowNew`,
// and then stored as given.
SettingCheck CheckSetting(const QString& section, const QString& key, const QString& value,
                          bool allowNew);

}  // namespace tolvan
