/*
 * Checks IniFile, which reads and rewrites an INI file at a given path. Section and key names
 * match without regard to case, and values are trimmed. Lines it does not understand keep their
 * bytes, and the file's encoding and line ends are kept on write. Every slot works on config.ini
 * in a QTemporaryDir held by the test object, and init deletes that file first, so each slot
 * starts with no file unless put writes one. write returns false and can fill an error string; for
 * a refused value it leaves the file untouched, and the rewritten file becomes owner-only when it
 * holds a non-empty password.
 */
#include "domain/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// config.ini as the windows rely on it, and as other programs (and Windows) leave it.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("config.ini")); }
    // Truncate makes the given bytes the whole file, whatever an earlier call left there.
    void put(const QByteArray& bytes)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file gives an empty array, which the checks cannot tell apart from an empty file.
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // The folder outlives the slots, so the file is removed here to start every slot from a
    // missing config.ini.
    void init() { QFile::remove(path()); }

    void missingFileReadsDefaultsAndFirstWriteCreatesIt()
    {
        IniFile ini(path());
        // A missing key reads as the given default, or as an empty string when no default is
        // given, and reading never creates the file.
        QCOMPARE(ini.read(QStringLiteral("VARIABLES"), QStringLiteral("webservice")), QString());
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("autowin"), QStringLiteral(".F.")),
                 QStringLiteral(".F."));
        QVERIFY(!QFileInfo::exists(path()));
        QVERIFY(ini.write(QStringLiteral("VARIABLES"), QStringLiteral("webservice"), QStringLiteral(".F.")));
        // The first write creates both the section and the key, each on its own line ending in LF.
        QCOMPARE(bytes(), QByteArray("[VARIABLES]\nwebservice=.F.\n"));
        // It may hold the SQL login's password.
        QCOMPARE(QFileInfo(path()).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
    }

    // Each row's spelling is used both to read and to overwrite a key that was written as [Config]
    // and server.
    void namesMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("as written") << "CONFIG"
                                    << "SERVER";
        QTest::newRow("lower") << "config"
                               << "server";
        QTest::newRow("mixed") << "Config"
                               << "Server";
    }
    void namesMatchWithoutRegardToCase()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        IniFile ini(path());
        QVERIFY(ini.write(QStringLiteral("Config"), QStringLiteral("server"), QStringLiteral("  (local)  ")));
        // Reading trims the blanks that were written around (local).
        QCOMPARE(ini.read(section, key), QStringLiteral("(local)"));
        QVERIFY(ini.write(section, key, QStringLiteral("otro")));
        // The existing line is replaced in place, and the file keeps its first spelling of both
        // names rather than the caller's.
        QCOMPARE(bytes(), QByteArray("[Config]\nserver=otro\n"));
    }

    // What a window writes is what it reads back, whatever a person typed (a password may well begin
    // and end with a double quote); the blanks around a value are never kept.
    void valuesReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "sa";
        // A value wrapped in double quotes must keep them, so the reader strips no quotes.
        QTest::newRow("between double quotes") << "\"Clave#2025\"";
        QTest::newRow("one double quote") << "\"";
        QTest::newRow("two double quotes") << "\"\"";
        QTest::newRow("quotes inside") << "a\"b\"c";
        // '=', ';' and '#' inside a value start no separator or comment.
        QTest::newRow("equals and comment marks") << "=a;b#c";
        // A value that looks like a section header must not start a section.
        QTest::newRow("a section header") << "[CONFIG]";
        QTest::newRow("a statement") << "'; drop table usuarios; --";
        QTest::newRow("accents") << "Peña Núñez";
    }
    void valuesReadBackAsWritten()
    {
        QFETCH(QString, value);
        IniFile ini(path());
        QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("pwd"), value));
        // A second key after pwd shows that pwd's value did not spill into the next line.
        QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("BD"), QStringLiteral("EMPRESA")));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("pwd")), value);
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("BD")), QStringLiteral("EMPRESA"));
        // Written again unchanged, it stays the same.
        QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("pwd"),
                          ini.read(QStringLiteral("CONFIG"), QStringLiteral("pwd"))));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("pwd")), value);
    }

    void foreignLinesSurviveAWrite()
    {
        // The file mixes a comment, a line without '=', a duplicate SERVER, a blank line, another
        // section, a second [config] section and no final line end.
        put("; written by the payroll module\r\n"
            "garbage without equals\r\n"
            "[CONFIG]\r\n"
            "SERVER = srv1 \r\n"
            "SERVER=second\r\n"
            "Otro=de otro programa\r\n"
            "\r\n"
            "[NOMINA]\r\n"
            "Periodo=12\r\n"
            "[config]\r\n"
            "BD=duplicada"); // no final line end
        IniFile ini(path());
        // The first SERVER wins, with its blanks trimmed. BD in the second [config] section is not
        // seen, so only the first section with that name counts.
        QCOMPARE(ini.read(QStringLiteral("config"), QStringLiteral("server")), QStringLiteral("srv1"));
        QCOMPARE(ini.read(QStringLiteral("config"), QStringLiteral("bd"), QStringLiteral("none")),
                 QStringLiteral("none"));
        // The new key goes after the last key of the first [CONFIG] section, before its blank
        // line. Every other line keeps its bytes and CRLF end, and the last line gains a CRLF.
        QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("BD"), QStringLiteral("EMPRESA")));
        QCOMPARE(bytes(), QByteArray("; written by the payroll module\r\n"
                                     "garbage without equals\r\n"
                                     "[CONFIG]\r\n"
                                     "SERVER = srv1 \r\n"
                                     "SERVER=second\r\n"
                                     "Otro=de otro programa\r\n"
                                     "BD=EMPRESA\r\n"
                                     "\r\n"
                                     "[NOMINA]\r\n"
                                     "Periodo=12\r\n"
                                     "[config]\r\n"
                                     "BD=duplicada\r\n"));
    }

    void windowsEncodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("afterWrite");
        // A byte-order mark makes the file read as UTF-8, and the mark stays at the start on
        // write.
        QTest::newRow("utf-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[VARIABLES]\r\nUsuario=Peña\r\n") << QStringLiteral("Peña")
            << QByteArray("\xEF\xBB\xBF[VARIABLES]\r\nUsuario=Peña\r\nwebservice=.F.\r\n");
        // Without a mark, bytes that are not valid UTF-8 make the file read as Windows-1252, and
        // the appended key follows that encoding and the CRLF ends.
        QTest::newRow("windows-1252") << QByteArray("[VARIABLES]\r\nUsuario=Pe\xF1"
                                                    "a\r\n")
                                      << QStringLiteral("Peña")
                                      << QByteArray("[VARIABLES]\r\nUsuario=Pe\xF1"
                                                    "a\r\nwebservice=.F.\r\n");
    }
    void windowsEncodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QFETCH(QByteArray, afterWrite);
        put(content);
        IniFile ini(path());
        QCOMPARE(ini.read(QStringLiteral("variables"), QStringLiteral("usuario")), expected);
        QVERIFY(ini.write(QStringLiteral("VARIABLES"), QStringLiteral("webservice"), QStringLiteral(".F.")));
        QCOMPARE(bytes(), afterWrite);
    }

    // A write keeps every other key's text, also when it takes away the only bytes that showed the file
    // was Windows-1252 (the rest would then read as UTF-8).
    void otherKeysKeepTheirTextWhateverTheWriteRemoves_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("server");
        // SERVER's bytes would form one character in UTF-8, but BD's byte is not valid UTF-8, so
        // the whole file reads as Windows-1252 and SERVER reads as two characters.
        QTest::newRow("bytes that read as UTF-8 too")
            << QByteArray("[CONFIG]\r\nSERVER=\xC3\xA9quipo\r\nBD=Pe\xF1"
                          "a\r\n")
            << QStringLiteral("\u00C3\u00A9quipo");
        QTest::newRow("a no-break space after a capital A with circumflex")
            << QByteArray("[CONFIG]\r\nSERVER=srv\xC2\xA0"
                          "1\r\nBD=Pe\xF1"
                          "a\r\n")
            << QStringLiteral("srv\u00C2\u00A0"
                              "1");
        // Here SERVER holds no bytes that could pass as UTF-8, so only its Windows-1252 reading is
        // possible.
        QTest::newRow("plain Windows-1252") << QByteArray("[CONFIG]\r\nSERVER=Compa\xF1\xED"
                                                          "a\r\nBD=Pe\xF1"
                                                          "a\r\n")
                                            << QStringLiteral("Compañía");
    }
    void otherKeysKeepTheirTextWhateverTheWriteRemoves()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, server);
        put(content);
        IniFile ini(path());
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("SERVER")), server);
        // Perez is plain ASCII, so after this write only SERVER holds bytes outside ASCII.
        QVERIFY(ini.write(QStringLiteral("CONFIG"), QStringLiteral("BD"), QStringLiteral("Perez")));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("SERVER")), server);
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("BD")), QStringLiteral("Perez"));
    }

    // A value with a control character is refused whole, naming its key, and the file is left as it
    // was: a line break would have written keys of its own after BD (a database may be named so).
    void controlCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        // Written raw, each of these values would add keys, or a section, after BD.
        QTest::newRow("line feed") << "EMPRESA\nSERVER=otro\nBD=x";
        QTest::newRow("carriage return and line feed") << "EMPRESA\r\nSERVER=otro";
        QTest::newRow("carriage return") << "EMPRESA\rSERVER=otro";
        QTest::newRow("a section") << "EMPRESA\n[CONFIG]";
        // Tab, NUL, DEL, the C1 next line and the Unicode line and paragraph separators are
        // refused as well, not only line breaks.
        QTest::newRow("tab") << "EMP\tRESA";
        QTest::newRow("NUL") << QStringLiteral("EMP") + QChar(0) + QStringLiteral("RESA");
        QTest::newRow("delete") << "EMP\x7fRESA";
        QTest::newRow("next line (C1)") << "EMPRESA\u0085SERVER=otro";
        QTest::newRow("line separator") << "EMPRESA\u2028SERVER=otro";
        QTest::newRow("paragraph separator") << "EMPRESA\u2029SERVER=otro";
    }
    void controlCharactersAreRefused()
    {
        QFETCH(QString, value);
        const QByteArray before = "[CONFIG]\nSERVER=srv1\nBD=VIEJA\nID=sa\nPWD=x\n";
        put(before);
        QString error;
        QVERIFY(!IniFile(path()).write(QStringLiteral("CONFIG"), QStringLiteral("BD"), value, &error));
        QCOMPARE(error,
                 QStringLiteral("El valor de BD no se puede guardar en config.ini: contiene caracteres de "
                                "control (como un salto de línea o un tabulador)."));
        // Refusing a value leaves every byte of the file as it was.
        QCOMPARE(bytes(), before);
        // refusal gives the same message that write reported, so a caller can check a value before
        // writing. An empty result means the value is accepted, as it is for accents, Ñ and the
        // euro sign.
        QCOMPARE(IniFile::refusal(QStringLiteral("BD"), value), error);
        QCOMPARE(IniFile::refusal(QStringLiteral("BD"), QStringLiteral("EMPRESA Ñ €")), QString());
    }

    // The reader takes a line as one key: whatever another program left inside a line (a lone carriage
    // return, a form feed, a line separator) is part of that line's value and begins no key.
    void aLineIsOneKey_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("carriage return") << QByteArray("\r");
        QTest::newRow("vertical tab") << QByteArray("\v");
        QTest::newRow("form feed") << QByteArray("\f");
        QTest::newRow("next line") << QByteArray("\xC2\x85");
        QTest::newRow("line separator") << QByteArray("\xE2\x80\xA8");
    }
    void aLineIsOneKey()
    {
        QFETCH(QByteArray, separator);
        // The separator appears twice inside BD's line. Since the first SERVER and PWD win,
        // splitting there would let the copies inside BD replace srv1 and x.
        put("[CONFIG]\nBD=EMPRESA" + separator + "SERVER=otro" + separator +
            "PWD=otra\nSERVER=srv1\nPWD=x\n");
        const IniFile ini(path());
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("SERVER")), QStringLiteral("srv1"));
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("PWD")), QStringLiteral("x"));
        // BD keeps both separators and the text after them, exactly as stored.
        QCOMPARE(ini.read(QStringLiteral("CONFIG"), QStringLiteral("BD")),
                 QString::fromUtf8("EMPRESA" + separator + "SERVER=otro" + separator + "PWD=otra"));
    }

    // A file that holds a password becomes readable by its owner only when it is rewritten; another
    // file keeps the mode its owner gave it.
    void rewritingAPasswordMakesTheFilePrivate_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ownerOnly");
        // A non-empty PWD, whether already there, written now or in another case, makes the
        // rewrite owner-only, and so does Password in a section other than CONFIG. An empty PWD
        // does not.
        QTest::newRow("a password there") << QByteArray("[CONFIG]\nSERVER=srv1\nPWD=secreto\n") << "BD"
                                          << "EMPRESA" << true;
        QTest::newRow("a password written") << QByteArray("[CONFIG]\nSERVER=srv1\n") << "pwd"
                                            << "secreto" << true;
        QTest::newRow("a password in another case") << QByteArray("[config]\npwd = secreto\n") << "BD"
                                                    << "EMPRESA" << true;
        QTest::newRow("no password") << QByteArray("[CONFIG]\nSERVER=srv1\n") << "BD"
                                     << "EMPRESA" << false;
        QTest::newRow("an empty password") << QByteArray("[CONFIG]\nSERVER=srv1\nPWD=\n") << "BD"
                                           << "EMPRESA" << false;
        QTest::newRow("a password of another program") << QByteArray("[OTRO]\nPassword=ajena\n") << "BD"
                                                       << "EMPRESA" << true;
    }
    void rewritingAPasswordMakesTheFilePrivate()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, ownerOnly);
        put(content);
        // Group and others get read access, as a file set up by hand might have.
        const auto byHand = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path(), byHand));
        QVERIFY(IniFile(path()).write(QStringLiteral("CONFIG"), key, value));
        const auto others = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
        // Owner-only rows must end with no group or other bits. The rest must keep exactly the
        // bits set before the write.
        QCOMPARE(QFileInfo(path()).permissions() & others,
                 ownerOnly ? QFileDevice::Permissions() : byHand & others);
    }

    void unwritableFolderReportsFailure()
    {
        // The folder does not exist, so the write cannot create the file. The error starts with
        // the path, and the reason after it is not checked.
        IniFile ini(QStringLiteral("/nonexistent-folder/config.ini"));
        QString error;
        QVERIFY(!ini.write(QStringLiteral("CONFIG"), QStringLiteral("BD"), QStringLiteral("X"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("No se puede escribir /nonexistent-folder/config.ini: ")),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
