/*
 * Tests WidgetInteraction through real dialogs. init installs m_interaction as the current
 * interaction, and cleanup removes it. onNextModal queues a callback that receives the next modal
 * widget, reads it and presses a button by object name, so each blocking call returns. The tests
 * cover the codes Mesaj returns, including for a message opened while another is still shown. They
 * also cover progress driven through ProgressScope and text and password prompts. Document opening
 * goes through a replaceable opener plus a handler told of each path. The file choosers must be
 * the toolkit's own dialog in Romanian.
 */
#include "startup/windows/widget_interaction.h"

#include "modal.h"
#include "platform/widgets/romanian_texts.h"
#include "startup/windows/progress_window.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

using namespace tolvan;
using tolvan::test::onNextModal;

class TstWidgetInteraction : public QObject {
    Q_OBJECT
private slots:
    // Mesaj and interaction() reach m_interaction only through setInteraction; clearing it in
    // cleanup leaves nothing pointing at the member between tests.
    void init() { setInteraction(&m_interaction); }
    void cleanup() { setInteraction(nullptr); }
    void mesajUsesTheMessageDialog();
    void messageWhileAnotherIsOpen();
    void progressThroughTheDoor();
    void inputBox();
    void administratorPassword();
    void documentThatOpensNowhere();
    void documentThatOpens();
    void openerFailures_data();
    void openerFailures();
    void messageGivesTheKeyboardBackToItsWindow();
    void fileChoosersSpeakRomanianAndAskNothing_data();
    void fileChoosersSpeakRomanianAndAskNothing();

private:
    WidgetInteraction m_interaction;
};

void TstWidgetInteraction::mesajUsesTheMessageDialog() {
    QString caption, text;
    onNextModal([&](QWidget* d) {
        caption = d->windowTitle();
        text = d->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE2")), Qt::LeftButton);
    });
    // With arguments 3, 3, the dialog is expected to carry the caption "Confirmare" instead of the
    // title passed, and its BE2 button must make Mesaj return 7.
    QCOMPARE(Mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti sa stergeti?"), 3, 3), 7);
    QCOMPARE(caption, QStringLiteral("Confirmare"));
    QCOMPARE(text, QStringLiteral("Doriti sa stergeti?"));
}

void TstWidgetInteraction::messageWhileAnotherIsOpen() {
    int inner = -1;
    QWidget* outerDialog = nullptr;
    // The outer callback runs while the first dialog is still modal. It queues a second watch,
    // opens a nested Mesaj whose BE1 must give 6, and only then presses the outer dialog's BE4,
    // which must give 1.
    onNextModal([&](QWidget* outer) {
        outerDialog = outer;
        onNextModal([&](QWidget* d) {
            if (d == outerDialog)
                return;  // the inner question never came up; the outer answer will show it
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE1")), Qt::LeftButton);
        });
        inner = Mesaj(QStringLiteral("A doua"), QStringLiteral("Continuati?"), 3, 3);
        QTest::mouseClick(outer->findChild<QPushButton*>(QStringLiteral("BE4")), Qt::LeftButton);
    });
    QCOMPARE(Mesaj(QStringLiteral("Prima"), QStringLiteral("Mesaj"), 4, 2), 1);
    QCOMPARE(inner, 6);
}

void TstWidgetInteraction::progressThroughTheDoor() {
    QWidget main;
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    {
        ProgressScope progress(QStringLiteral("Arhivare..."), 4);
        ProgressWindow& contor = m_interaction.progressWindow();
        QVERIFY(contor.isVisible());
        QCOMPARE(contor.Descr()->text(), QStringLiteral("Arhivare..."));
        QCOMPARE(contor.Bar()->maximum(), 4);
        QVERIFY(!main.isEnabled());
        // Six steps against a maximum of 4 stop at 4. A position of 99, beyond the maximum, leaves
        // 4, while a position of 1 is taken as given.
        for (int i = 0; i < 6; ++i)
            progress.step();
        QCOMPARE(contor.Bar()->value(), 4);
        progress.setPosition(99);
        QCOMPARE(contor.Bar()->value(), 4);
        progress.setPosition(1);
        QCOMPARE(contor.Bar()->value(), 1);
    }
    QVERIFY(!m_interaction.progressWindow().isVisible());
    QVERIFY(main.isEnabled());

    // No maximum given: the bar counts to 100.
    interaction().progressShow(QStringLiteral("Alt pas"), 0);
    QCOMPARE(m_interaction.progressWindow().Bar()->maximum(), 100);
    interaction().progressHide();
}

void TstWidgetInteraction::inputBox() {
    QString title, label, initial;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    onNextModal([&](QWidget* d) {
        title = d->windowTitle();
        label = d->findChild<QLabel*>()->text();
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        initial = edit->text();
        echo = edit->echoMode();
        QTest::keyClicks(edit, QStringLiteral("Alt nume"));  // replaces the selected initial
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("InputOk")), Qt::LeftButton);
    });
    // Passing false keeps the echo Normal; the second call passes true for Password echo, and
    // InputRenunt must give nullopt even after text was typed.
    const auto answer =
        interaction().inputText(QStringLiteral("Nume"), QStringLiteral("Numele:"), QStringLiteral("Vechi"), false);
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("Alt nume")));
    QCOMPARE(title, QStringLiteral("Nume"));
    QCOMPARE(label, QStringLiteral("Numele:"));
    QCOMPARE(initial, QStringLiteral("Vechi"));
    QCOMPARE(echo, QLineEdit::Normal);

    onNextModal([&](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("InputEdit"));
        echo = edit->echoMode();
        QTest::keyClicks(edit, QStringLiteral("secret"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("InputRenunt")), Qt::LeftButton);
    });
    QCOMPARE(interaction().inputText(QStringLiteral("Parola"), QStringLiteral("Parola:"), QString(), true),
             std::nullopt);
    QCOMPARE(echo, QLineEdit::Password);
}

void TstWidgetInteraction::administratorPassword() {
    onNextModal([](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Parola"));
        QTest::keyClicks(edit, QStringLiteral("Secret1"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Return in the Parola field accepts the typed password; Escape on the dialog, below, must
    // give nullopt.
    QCOMPARE(interaction().askAdministratorPassword(), std::optional<QString>(QStringLiteral("Secret1")));
    onNextModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(interaction().askAdministratorPassword(), std::nullopt);
}

void TstWidgetInteraction::documentThatOpensNowhere() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Documente generate de program/Contracte"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Contract_1234_POPESCU ION.rtf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QStringList shown;
    m_interaction.setDocumentHandler([&](const QString& p) { shown.append(p); });
    m_interaction.setDocumentOpener([](const QUrl&) { return false; });
    QString caption, text;
    int lines = 0;
    bool fits = false;
    onNextModal([&](QWidget* d) {
        caption = d->windowTitle();
        auto* label = d->findChild<QLabel*>(QStringLiteral("MessageLabel"));
        // Zero-width spaces (U+200B) are removed before the check, so break points placed inside
        // the path do not stop the contains match.
        text = label->text().remove(QChar(0x200B));
        // The whole path is seen: the label's text needs no more room than it has.
        fits = label->heightForWidth(label->width()) <= label->height();
        // Counting newlines plus one gives the number of lines; at least two are expected for this
        // long path.
        lines = text.count(QLatin1Char('\n')) + 1;
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE4")), Qt::LeftButton);
    });
    // Asked with a relative name, as a document is written in the current folder.
    const QString before = QDir::currentPath();
    // The message and the handler must carry the absolute path built from the current folder; the
    // folder is changed only for this call and restored before any check can return early.
    QDir::setCurrent(folder);
    const bool opened = interaction().openDocument(QStringLiteral("Contract_1234_POPESCU ION.rtf"));
    QDir::setCurrent(before);
    // Cleared before the checks because a failing QVERIFY returns at once and would leave them set
    // on the shared member for later tests.
    m_interaction.setDocumentOpener({});
    m_interaction.setDocumentHandler({});

    QVERIFY(!opened);
    QCOMPARE(caption, QStringLiteral("Atentie !"));
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY(fits);
    QVERIFY(lines >= 2);
    QCOMPARE(shown, QStringList{path});
}

void TstWidgetInteraction::documentThatOpens() {
    QUrl asked;
    QString shown;
    m_interaction.setDocumentHandler([&](const QString& p) { shown = p; });
    m_interaction.setDocumentOpener([&](const QUrl& url) {
        asked = url;
        return true;
    });
    // No message: a modal dialog here would leave the test waiting.
    QVERIFY(interaction().openDocument(QStringLiteral("/tmp/Tabel nominal.xls")));
    m_interaction.setDocumentOpener({});
    m_interaction.setDocumentHandler({});
    // The opener must get a local-file URL for the path, with its space kept.
    QCOMPARE(asked, QUrl::fromLocalFile(QStringLiteral("/tmp/Tabel nominal.xls")));
    QCOMPARE(shown, QStringLiteral("/tmp/Tabel nominal.xls"));
}

// The desktop's opener (xdg-open) as the program finds it on PATH: missing, failing (nothing
// associated with the type, exit 3 or 4), or opening the file. Every failure names the file.
void TstWidgetInteraction::openerFailures_data() {
    QTest::addColumn<QString>("script");  // empty: no xdg-open at all
    QTest::addColumn<bool>("opens");
    QTest::newRow("missing") << QString() << false;
    QTest::newRow("nothing associated") << QStringLiteral("exit 3") << false;
    QTest::newRow("launcher failed") << QStringLiteral("exit 4") << false;
    QTest::newRow("opened") << QStringLiteral("exit 0") << true;
}

void TstWidgetInteraction::openerFailures() {
    QFETCH(QString, script);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // A script row becomes a /bin/sh xdg-open that only runs the row's command, executable by its
    // owner. The missing row writes nothing, so PATH holds a folder with no xdg-open.
    if (!script.isEmpty()) {
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString report = dir.filePath(QStringLiteral("Rap0.xls"));
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to the temporary bin folder, so only this opener can be found; the old
    // value is put back right after the call, before any check.
    qputenv("PATH", bin.toUtf8());
    QString text;
    // Only failing rows expect a message to answer; for the opening row no watch is queued, so an
    // unexpected dialog would block the test.
    if (!opens)
        onNextModal([&](QWidget* d) {
            text = d->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text().remove(QChar(0x200B));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BE4")), Qt::LeftButton);
        });
    const bool opened = interaction().openDocument(report);
    qputenv("PATH", path);
    QCOMPARE(opened, opens);
    if (!opens)
        QVERIFY2(text.contains(report), qPrintable(text));
}

void TstWidgetInteraction::messageGivesTheKeyboardBackToItsWindow() {
    QWidget behind;
    behind.setWindowTitle(QStringLiteral("behind"));
    behind.show();
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));

    // Both buttons are tried, since each answer must hand the keyboard back. The dialog's
    // transient parent must be the owner, and the active window must return to the owner, not to
    // behind, which is also shown.
    for (int button : {1, 2}) {
        QWidget* seenOwner = nullptr;
        onNextModal([&](QWidget* d) {
            if (d->windowHandle() && d->windowHandle()->transientParent() == owner.windowHandle())
                seenOwner = &owner;
            QTest::mouseClick(d->findChild<QPushButton*>(button == 1 ? QStringLiteral("BE1")
                                                                     : QStringLiteral("BE2")),
                              Qt::LeftButton);
        });
        Mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti sa stergeti?"), 3, 3);
        QCOMPARE(seenOwner, &owner);
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
    }
}

void TstWidgetInteraction::fileChoosersSpeakRomanianAndAskNothing_data() {
    QTest::addColumn<int>("kind");  // 0 open, 1 save, 2 folder
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("chosen");  // typed into the name field, in the temporary folder
    QTest::newRow("open") << 0 << "&Deschide"
                          << "copie.tlv";
    QTest::newRow("save over an archive that exists") << 1 << "&Salveaza"
                                                      << "copie.tlv";
    QTest::newRow("folder") << 2 << "&Alege"
                            << "Salvari";
}

// The toolkit's own dialog, in Romanian; choosing an archive that exists to save over it asks
// nothing more (the program asks its own question).
void TstWidgetInteraction::fileChoosersSpeakRomanianAndAskNothing() {
    QFETCH(int, kind);
    QFETCH(QString, accept);
    QFETCH(QString, chosen);
    // The static runs InstallRomanianTexts once per process, although this function runs once for
    // each data row.
    static const bool installed = (InstallRomanianTexts(), true);
    Q_UNUSED(installed);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Salvari")));
    QFile existing(dir.filePath(QStringLiteral("copie.tlv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    QStringList seen;
    int otherDialogs = 0;
    onNextModal([&](QWidget* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog);
        // "1" records that DontUseNativeDialog is set; the label and button texts that follow must
        // be the Romanian ones.
        seen << QString::number(dialog->testOption(QFileDialog::DontUseNativeDialog))
             << dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text();
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
        QPushButton* ok = box->button(kind == 1 ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        seen << ok->text() << cancel->text();
        // Anything shown after the choice is a question of the toolkit's own: counted, and
        // both closed so the test goes on.
        onNextModal(
            [&, dialog](QWidget* next) {
                // The file dialog itself may be handed to the watch again; only other widgets
                // count, and both are rejected so that the blocking choose call returns.
                if (next != dialog) {
                    ++otherDialogs;
                    static_cast<QDialog*>(next)->reject();
                    dialog->reject();
                }
            },
            5);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(chosen);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Saving starts at the existing copie.tlv, so choosing it means saving over a file that
    // exists; the other kinds start at the folder.
    const QString start = kind == 1 ? dir.filePath(QStringLiteral("copie.tlv")) : dir.path();
    std::optional<QString> result;
    if (kind == 0)
        result = interaction().chooseOpenFile(QStringLiteral("Indicati salvarea"), start,
                                              QStringLiteral("Salvare Tolvan (*.tlv)"));
    else if (kind == 1)
        result = interaction().chooseSaveFile(QStringLiteral("Unde salvam datele ?"), start,
                                              QStringLiteral("Arhiva Tolvan (*.tlv)"));
    else
        result = interaction().chooseFolder(QStringLiteral("Indicati folderul"), start);
    QCOMPARE(seen, (QStringList{"1", "Cauta in:", accept, "Renunt"}));
    QVERIFY(result);
    // Absolute paths are compared, so a result written in another form still matches the file
    // chosen in the temporary folder.
    QCOMPARE(QFileInfo(*result).absoluteFilePath(),
             QFileInfo(dir.filePath(chosen)).absoluteFilePath());
    QTest::qWait(150);  // the watch above has given up
    QCOMPARE(otherDialogs, 0);
}

QTEST_MAIN(TstWidgetInteraction)
#include "tst_widget_interaction.moc"
