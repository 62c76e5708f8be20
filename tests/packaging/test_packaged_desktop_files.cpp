// The desktop files the package installs against what the program registers per user at
// start-up: they share a desktop id and a MIME package name, so whichever a desktop reads must
// say the same thing.

#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace tolvan;

namespace {

std::string readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// key -> value of a desktop entry's lines, each group's keys together.
std::map<std::string, std::string> desktopKeys(const std::string& entry) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

std::string take(std::map<std::string, std::string>& keys, const std::string& key) {
    auto node = keys.extract(key);
    return node ? node.mapped() : "(missing)";
}

TEST(PackagedDesktopFiles, SayWhatTheProgramRegisters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/share";
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (dir.path() + "/no-tools").toUtf8());  // no desktop database rebuilt here
    qputenv("XDG_DATA_HOME", home.toUtf8());
    const bool registered = RegisterArchiveFileType(kArchiveExtension, "/usr/bin/CTolvan");
    qputenv("PATH", path);
    qunsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(registered);

    const QString source = qEnvironmentVariable("TOLVAN_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    const QString packaging = source + "/packaging";
    const std::string packagedMime = readAll(packaging + "/tolvan-tlv.xml");
    ASSERT_FALSE(packagedMime.empty());
    EXPECT_EQ(packagedMime, readAll(home + "/mime/packages/tolvan-tlv.xml"));

    auto packaged = desktopKeys(readAll(packaging + "/tolvan.desktop"));
    auto own = desktopKeys(readAll(home + "/applications/tolvan.desktop"));
    ASSERT_FALSE(own.empty());
    // Only where a system install differs: the program found on PATH, and an application icon
    // of its own beside the archive icon.
    EXPECT_EQ(take(packaged, "Exec"), "CTolvan %f");
    EXPECT_EQ(take(own, "Exec"), "\"/usr/bin/CTolvan\" %f");
    EXPECT_EQ(take(packaged, "Icon"), "tolvan");
    EXPECT_EQ(take(own, "Icon"), "application-x-tolvan-tlv");
    EXPECT_EQ(packaged, own);
}

}  // namespace
