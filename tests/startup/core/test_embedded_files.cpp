// Embedded templates and their deployment; the archive file type registration.

#include "print_qt.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvan;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EmbeddedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Moves the configuration home into the temporary folder before the folders are set up, so
        // nothing is written to the real user configuration.
        qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
        QString error;
        ASSERT_TRUE(initialiseFolders(dir.path() + "/prog", &error));
    }
    // The variable would otherwise outlive the temporary folder and leak into later tests.
    void TearDown() override { qunsetenv("TOLVAN_CONFIG_HOME"); }
    QTemporaryDir dir;
};

TEST_F(EmbeddedFilesTest, EveryTemplateIsCarried) {
    for (const char* type : {"Cen1", "TabNom", "Expirate", "Filtrare", "Filtrare1", "Filtrare2",
                             "Lista", "Contract", "Contract2", "DispPlata", "COf", "BordPLC", "Aviz",
                             "APIA", "Borderou", "BordPlati", "CenArend", "CenBloc", "CenPlati",
                             "CheckSup", "D112", "DetCon", "ListaPlati", "SitPlati", "Statistica",
                             "ImportProb"}) {
        const QString path = embeddedResourcePath(type, "Model");
        ASSERT_FALSE(path.isEmpty()) << type;
        // More than 100 bytes rules out an entry that is present but empty.
        EXPECT_GT(QFileInfo(path).size(), 100) << type;
    }
    EXPECT_FALSE(embeddedResourcePath("ICO", "poza").isEmpty());  // case-blind lookup
    EXPECT_TRUE(embeddedResourcePath("NoSuch", "Model").isEmpty());
}

TEST_F(EmbeddedFilesTest, DeployWritesOnlyMissingTemplates) {
    const QString data = appState().dataFolder;
    DeployEmbeddedFiles();
    for (const DeployedTemplate& t : deployedTemplates()) {
        const QString file = data + "/" + t.fileName;
        EXPECT_TRUE(QFileInfo::exists(file)) << t.fileName;
        // Each deployed template is byte-identical to its embedded resource.
        EXPECT_EQ(readAll(file), readAll(embeddedResourcePath(t.resourceType, "Model"))) << t.fileName;
    }
    EXPECT_TRUE(QFileInfo::exists(appState().programFolder + "/ico1.ico"));
    // Expirate2.xls is deployed with the same contents as Expirate.xls.
    EXPECT_EQ(readAll(data + "/Expirate2.xls"), readAll(data + "/Expirate.xls"));

    // An edited template survives; a deleted one comes back.
    {
        QFile edited(data + "/ModCon3.rtf");
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
        edited.write("{\\rtf1 edited by the user\\par}");
    }
    ASSERT_TRUE(QFile::remove(data + "/TabNom.xls"));
    // The second deployment writes only TabNom.xls again; the edited ModCon3.rtf keeps the user's
    // text.
    DeployEmbeddedFiles();
    EXPECT_EQ(readAll(data + "/ModCon3.rtf"), QByteArray("{\\rtf1 edited by the user\\par}"));
    EXPECT_EQ(readAll(data + "/TabNom.xls"), readAll(embeddedResourcePath("TabNom", "Model")));
}

TEST_F(EmbeddedFilesTest, ExtractRefusesWhatItCannotWrite) {
    EXPECT_FALSE(ExtractResourceToFile("NoSuch", "Model", dir.path() + "/x.xls"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x.xls"));
    // A missing parent folder is not created, so extraction fails.
    EXPECT_FALSE(ExtractResourceToFile("Cen1", "Model", dir.path() + "/missing/folder/Cen1.xls"));
    // A folder where the file should be cannot be deleted: refused, nothing lost.
    QDir().mkpath(dir.path() + "/Cen1.xls/keep");
    EXPECT_FALSE(ExtractResourceToFile("Cen1", "Model", dir.path() + "/Cen1.xls"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/Cen1.xls/keep").isDir());
    // Type and kind are both matched regardless of case.
    EXPECT_TRUE(ExtractResourceToFile("cen1", "MODEL", dir.path() + "/ok.xls"));
}

// Stand-ins for the desktop's database tools: each run appends the tool's name to a log.
QString fakeDesktopTools(const QString& folder, const QString& log) {
    // Each script appends its own name to the log file when it runs. Only the owner may execute
    // it, and that is enough for a lookup through PATH.
    QDir().mkpath(folder);
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
        const QString path = folder + "/" + tool;
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\necho %1 >> '%2'\n").arg(tool, log).toUtf8());
        script.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }
    return folder;
}

// The identity of a file's contents on disk: a rewrite (a new file renamed over it) gives a
// new inode, and a write in place a new modification time (set far back first).
struct FileStamp {
    // Changes when a file is replaced by a new file renamed over it.
    ino_t inode = 0;
    QDateTime modified;
    bool operator==(const FileStamp&) const = default;
};

// A failing stat is reported with the path, and the stamp is then left with a zero inode.
FileStamp stamp(const QString& path) {
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return {st.st_ino, QFileInfo(path).lastModified()};
}

TEST_F(EmbeddedFilesTest, ArchiveTypeIsRegisteredOnce) {
    const QString home = dir.path() + "/share";
    const QString log = dir.path() + "/tools.log";
    const QByteArray path = qgetenv("PATH");
    // The fake tools come first on PATH so the registration runs them instead of the desktop's.
    // The old PATH is kept to be restored at the end.
    qputenv("PATH", (fakeDesktopTools(dir.path() + "/bin", log) + ":" + path).toUtf8());
    qputenv("XDG_DATA_HOME", home.toUtf8());
    // A space and a "$1" in the path check the quoting: the Exec line must hold the path in double
    // quotes with the dollar escaped.
    const QString program = "/opt/Tolvan $1/CTolvan";
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", program));

    const QString mime = home + "/mime/packages/tolvan-tlv.xml";
    const QString desktop = home + "/applications/tolvan.desktop";
    const QString icon = home + "/icons/hicolor/64x64/mimetypes/application-x-tolvan-tlv.png";
    EXPECT_TRUE(readAll(mime).contains("<glob pattern=\"*.tlv\""));
    EXPECT_TRUE(readAll(mime).contains("application/x-tolvan-tlv"));
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/opt/Tolvan \\$1/CTolvan\" %f\n"));
    EXPECT_TRUE(readAll(desktop).contains("MimeType=application/x-tolvan-tlv;"));
    EXPECT_TRUE(QFileInfo::exists(icon));
    // The first registration runs each tool once, the MIME database first.
    EXPECT_EQ(readAll(log), "update-mime-database\nupdate-desktop-database\n");

    // The same registration again writes nothing and runs no tool.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QString& f : {mime, desktop, icon}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Setting the time far back first means any write in place would show as a new
        // modification time.
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    const FileStamp before[] = {stamp(mime), stamp(desktop), stamp(icon)};
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", program));
    const FileStamp after[] = {stamp(mime), stamp(desktop), stamp(icon)};
    // The same inode and the old time together mean no file was rewritten or written in place.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].inode, before[i].inode) << i;
        EXPECT_EQ(after[i].modified, longAgo) << i;
    }
    EXPECT_EQ(readAll(log), "update-mime-database\nupdate-desktop-database\n");

    // Another program file: the entry follows it, and only the desktop database is rebuilt.
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", "/usr/bin/CTolvan"));
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/usr/bin/CTolvan\" %f\n"));
    // The MIME file keeps its stamp, and the log gains a single desktop database run.
    EXPECT_EQ(stamp(mime), before[0]);
    EXPECT_EQ(readAll(log),
              "update-mime-database\nupdate-desktop-database\nupdate-desktop-database\n");
    qunsetenv("XDG_DATA_HOME");
    qputenv("PATH", path);
}

}  // namespace
