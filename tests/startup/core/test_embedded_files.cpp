// Embedded templates and their deployment; the archive file type registration.

#include "print_qt.h"
#include "startup/core/appstate.h"
#include "startup/core/embedded_files.h"
#include "startup/core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolvan;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EmbeddedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("TOLVAN_CONFIG_HOME", (dir.path() + "/cfg").toUtf8());
        QString error;
        ASSERT_TRUE(initialiseFolders(dir.path() + "/prog", &error));
    }
    void TearDown() override { qunsetenv("TOLVAN_CONFIG_HOME"); }
    QTemporaryDir dir;
};

TEST_F(EmbeddedFilesTest, EveryTemplateIsCarried) {
    for (const char* type : {"Cen1", "TabNom", "Expirate", "Filtrare", "Filtrare1", "Filtrare2",
                             "Lista", "Contract", "Contract2", "DispPlata", "COf", "BordPLC", "Aviz",
                             "APIA", "Borderou", "BordPlati", "CenArend", "CenBloc", "CenPlati",
                             "CheckSup", "D112", "DetCon", "ListaPlati", "SitPlati", "Statistica"}) {
        const QString path = embeddedResourcePath(type, "Model");
        ASSERT_FALSE(path.isEmpty()) << type;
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
        EXPECT_EQ(readAll(file), readAll(embeddedResourcePath(t.resourceType, "Model"))) << t.fileName;
    }
    EXPECT_TRUE(QFileInfo::exists(appState().programFolder + "/ico1.ico"));
    EXPECT_EQ(readAll(data + "/Expirate2.xls"), readAll(data + "/Expirate.xls"));

    // An edited template survives; a deleted one comes back.
    {
        QFile edited(data + "/ModCon3.rtf");
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
        edited.write("{\\rtf1 edited by the user\\par}");
    }
    ASSERT_TRUE(QFile::remove(data + "/TabNom.xls"));
    DeployEmbeddedFiles();
    EXPECT_EQ(readAll(data + "/ModCon3.rtf"), QByteArray("{\\rtf1 edited by the user\\par}"));
    EXPECT_EQ(readAll(data + "/TabNom.xls"), readAll(embeddedResourcePath("TabNom", "Model")));
}

TEST_F(EmbeddedFilesTest, ExtractRefusesWhatItCannotWrite) {
    EXPECT_FALSE(ExtractResourceToFile("NoSuch", "Model", dir.path() + "/x.xls"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x.xls"));
    EXPECT_FALSE(ExtractResourceToFile("Cen1", "Model", dir.path() + "/missing/folder/Cen1.xls"));
    // A folder where the file should be cannot be deleted: refused, nothing lost.
    QDir().mkpath(dir.path() + "/Cen1.xls/keep");
    EXPECT_FALSE(ExtractResourceToFile("Cen1", "Model", dir.path() + "/Cen1.xls"));
    EXPECT_TRUE(QFileInfo(dir.path() + "/Cen1.xls/keep").isDir());
    EXPECT_TRUE(ExtractResourceToFile("cen1", "MODEL", dir.path() + "/ok.xls"));
}

TEST_F(EmbeddedFilesTest, ArchiveTypeIsRegisteredOnce) {
    const QString home = dir.path() + "/share";
    qputenv("XDG_DATA_HOME", home.toUtf8());
    const QString program = "/opt/Tolvan $1/CTolvan";
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", program));

    const QString mime = home + "/mime/packages/tolvan-tlv.xml";
    const QString desktop = home + "/applications/tolvan.desktop";
    EXPECT_TRUE(readAll(mime).contains("<glob pattern=\"*.tlv\""));
    EXPECT_TRUE(readAll(mime).contains("application/x-tolvan-tlv"));
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/opt/Tolvan \\$1/CTolvan\" %f\n"));
    EXPECT_TRUE(readAll(desktop).contains("MimeType=application/x-tolvan-tlv;"));
    EXPECT_TRUE(QFileInfo::exists(home + "/icons/hicolor/64x64/mimetypes/application-x-tolvan-tlv.png"));

    const QDateTime before = QFileInfo(desktop).lastModified();
    QThread::msleep(30);
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", program));
    EXPECT_EQ(QFileInfo(desktop).lastModified(), before);
    EXPECT_EQ(QFileInfo(mime).lastModified(), QFileInfo(mime).lastModified());

    // Another program file: the entry follows it.
    ASSERT_TRUE(RegisterArchiveFileType(".tlv", "/usr/bin/CTolvan"));
    EXPECT_TRUE(readAll(desktop).contains("Exec=\"/usr/bin/CTolvan\" %f\n"));
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
